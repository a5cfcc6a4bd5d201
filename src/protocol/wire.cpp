#include "protocol/wire.h"

#include <QJsonDocument>

namespace kest {

MessageCodec<WireMessage> wireMessageCodec()
{
    return {
        [](QByteArrayView line) -> std::optional<WireMessage> {
            const QJsonDocument document =
                QJsonDocument::fromJson(QByteArray::fromRawData(line.data(), line.size()));
            const QJsonValue message = document.object().value(QLatin1StringView("msg"));
            if (!message.isObject())
                return std::nullopt;
            return message.toObject();
        },
        [](const WireMessage &message) -> std::optional<QByteArray> {
            return QJsonDocument(message).toJson(QJsonDocument::Compact);
        },
    };
}

} // namespace kest
