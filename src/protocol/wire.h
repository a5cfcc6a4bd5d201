#pragma once

#include "protocol/basic_wire.h"

#include <QJsonObject>

namespace kest {

using WireMessage = QJsonObject;

MessageCodec<WireMessage> wireMessageCodec();

// The link to one tablet, one per connection attempt.
class Wire : public BasicWire<WireMessage> {
public:
    explicit Wire(std::shared_ptr<Connection> connection, QObject *parent = nullptr)
        : BasicWire(std::move(connection), wireMessageCodec(), parent)
    {
    }
};

} // namespace kest
