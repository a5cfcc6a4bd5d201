#pragma once

#include "protocol/connection.h"
#include "protocol/model/message.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace kest {

// The link to one tablet, one per connection attempt. Received bytes are cut
// into envelope lines and decoded on the connection's own thread; messages,
// foreign protocol versions and state changes reach the callbacks on the main
// thread, in the order in which they arose. A delivery that arrives after the
// Wire is gone does nothing, and a receive that completes after it is gone
// reads no further.
//
// A Wire lives on the application's main thread; the owner sets the callbacks
// there before start(). Releasing a Wire does not cancel its connection.
class Wire : public QObject {
public:
    static constexpr qsizetype maxReadBytes = 1024 * 1024;

    explicit Wire(std::shared_ptr<Connection> connection, QObject *parent = nullptr);
    ~Wire() override;

    Connection &conn() const { return *connection; }

    std::function<void(const Message &message)> onMessage;
    std::function<void(ConnectionState state, const QString &error)> onState;
    std::function<void(qint64 version)> onMismatch;
    // Set by the owner when the connection first becomes ready.
    bool wasReady = false;

    void start();
    // Writes one envelope line whether or not the connection is ready yet; a
    // message that cannot be encoded is not sent. The line is encoded on the
    // connection's own thread when the socket takes more, so the caller hands
    // over a shared copy and large replies never queue up encoded.
    void send(const Message &message);
    // The same for the message `make` gives, made there too: what it captures
    // lives until then, so the message may view bytes the capture holds.
    // `heldBytes` is about the payload the message will carry.
    void sendMade(qint64 heldBytes, std::function<Message()> make);
    // An envelope line already encoded, for a message that goes to several links.
    void sendLine(QByteArray line);
    void cancel();
    // Whether the connection is ready at this moment; kept by the connection's
    // thread, readable from any thread.
    bool isReadyNow() const;

private:
    struct Reader;

    std::shared_ptr<Connection> connection;
    std::shared_ptr<Reader> reader;
    bool started = false;
};

} // namespace kest
