/*
 * Turns a message into one line of JSON and back. Decoding parses the line once and reads the
 * result twice, the full envelope only after the version matched.
 */
#include "protocol/model/envelope.h"

namespace kest {

Envelope::Decoded Envelope::decode(const QByteArray &line)
{
    json::ReadContext ctx;
    QJsonValue root;
    if (!json::parse(line, root, ctx))
        return {};
    const auto peek = json::fromJson<Peek>(root);
    if (!peek)
        return {};
    // Returned before msg is read, so a foreign message's shape cannot matter.
    if (peek->v != currentVersion)
        return {std::nullopt, peek->v};
    auto envelope = json::fromJson<Envelope>(root);
    if (!envelope)
        return {};
    return {std::move(envelope->msg), std::nullopt};
}

std::optional<QByteArray> encodeEnvelopeLine(const Message &message)
{
    // "v" goes first so the tablet can peek at the version cheaply.
    json::Writer w;
    w.beginObject();
    w.key("v");
    w.writeInt(Envelope::currentVersion);
    w.key("msg");
    json::Codec<Message>::write(w, message);
    w.endObject();
    // The writer carries on after a bad value, so one check at the end suffices.
    if (w.failed())
        return std::nullopt;
    QByteArray line = w.take();
    // Line feeds inside strings were escaped by the writer, so they cannot end the line early.
    line.append('\n');
    return line;
}

} // namespace kest
