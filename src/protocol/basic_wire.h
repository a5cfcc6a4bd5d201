#pragma once

#include "protocol/wire_base.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace kest {

template <class Message>
using MessageDecoder = std::function<std::optional<Message>(QByteArrayView versionOneEnvelopeLine)>;

template <class Message>
using MessageEncoder = std::function<std::optional<QByteArray>(const Message &message)>;

template <class Message>
struct MessageCodec {
    MessageDecoder<Message> decode;
    MessageEncoder<Message> encode;
};

// A link that carries Message values: decode runs on the connection's thread for
// every line with the current version; encode runs in send().
template <class Message>
class BasicWire : public WireBase {
public:
    BasicWire(std::shared_ptr<Connection> connection, MessageCodec<Message> codec, QObject *parent = nullptr)
        : WireBase(std::move(connection), parent), encode(std::move(codec.encode))
    {
        setVersionOneLineHandler([decode = std::move(codec.decode), self = QPointer<BasicWire>(this)](
                                     QByteArrayView line) {
            auto message = decode(line);
            if (!message)
                return;
            postToMainThread([self, message = std::move(*message)] {
                if (self)
                    call(self->onMessage, message);
            });
        });
    }

    std::function<void(const Message &message)> onMessage;

    // Writes one envelope line whether or not the connection is ready yet; a
    // message that cannot be encoded is not sent.
    void send(const Message &message)
    {
        if (auto json = encode(message))
            sendMessageJson(*json);
    }

private:
    MessageEncoder<Message> encode;
};

} // namespace kest
