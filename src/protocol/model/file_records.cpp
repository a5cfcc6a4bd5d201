#include "protocol/model/file_records.h"

#include <QTextBoundaryFinder>

namespace kest {

QSet<QString> bookmarkUrls(const QList<Bookmark> &roots)
{
    QSet<QString> urls;
    // An explicit stack: a tree read from a browser's file may be deeper than the call stack.
    QList<const Bookmark *> pending;
    for (const Bookmark &b : roots)
        pending.append(&b);
    while (!pending.isEmpty()) {
        const Bookmark *b = pending.takeLast();
        if (b->url)
            urls.insert(*b->url);
        if (b->children)
            for (const Bookmark &child : *b->children)
                pending.append(&child);
    }
    return urls;
}

QString Clip::cutText(const QString &text)
{
    // Each character is at least one UTF-16 unit, so a short text needs no scan.
    if (text.size() <= maxTextCharacters)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) {
        if (++count == maxTextCharacters)
            return text.left(finder.position());
    }
    return text;
}

} // namespace kest
