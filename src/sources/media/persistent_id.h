#pragma once

#include "protocol/model/music_command.h"

#include <QList>
#include <QString>

#include <optional>

namespace kest {

// Music's name for a playlist or a track: 1 to 32 hexadecimal digits. Made only through
// parse, so a text the tablet sent reaches a script only once it passed the check.
class PersistentId {
public:
    static std::optional<PersistentId> parse(const QString &text)
    {
        if (!music::isPersistentID(text))
            return std::nullopt;
        return PersistentId(text);
    }

    const QString &text() const { return m_text; }
    // The identifier as a string literal of a script (hex digits need no escaping).
    QString quoted() const { return QStringLiteral("\"") + m_text + QStringLiteral("\""); }

    friend bool operator==(const PersistentId &, const PersistentId &) = default;

private:
    explicit PersistentId(QString text) : m_text(std::move(text)) {}
    QString m_text;
};

} // namespace kest
