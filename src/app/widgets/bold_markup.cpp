/*
 * Converts text to HTML line by line, escaping each piece separately so that only the tags added
 * here act as markup.
 */
#include "app/widgets/bold_markup.h"

#include <QStringList>

namespace kest {

QString boldMarkupToHtml(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        qsizetype indent = 0;
        while (indent < line.size() && line.at(indent) == QLatin1Char(' '))
            ++indent;
        QString html = QStringLiteral("&nbsp;").repeated(indent);
        const QStringList parts = line.mid(indent).split(QStringLiteral("**"));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            // Odd pieces lie between asterisks: "a**b**c" gives a, b, c with b bold. "a**b" gives
            // two pieces, and b, being last, gets its asterisks back.
            const bool bold = i % 2 == 1 && i + 1 < parts.size(); // an unclosed pair stays as typed
            if (i > 0 && !bold && i % 2 == 1)
                html += QStringLiteral("**");
            html += bold ? QStringLiteral("<b>%1</b>").arg(parts[i].toHtmlEscaped()) : parts[i].toHtmlEscaped();
        }
        lines.append(html);
    }
    return lines.join(QStringLiteral("<br>"));
}

} // namespace kest
