/*
 * Builds a quoted script literal in one pass, copying each character or putting its escape in its
 * place.
 */
#include "sources/media/script_literal.h"

namespace kest {

QString scriptStringLiteral(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += u'"';
    // Added backslashes are not visited again, so none is doubled twice: a"b becomes "a\"b".
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\': escaped += QLatin1String("\\\\"); break;
        case u'"': escaped += QLatin1String("\\\""); break;
        case u'\n': escaped += QLatin1String("\\n"); break;
        case u'\r': escaped += QLatin1String("\\r"); break;
        case u'\t': escaped += QLatin1String("\\t"); break;
        default: escaped += c;
        }
    }
    escaped += u'"';
    return escaped;
}

} // namespace kest
