#pragma once

#include "protocol/json/codec.h"
#include "protocol/json/hash.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>

// Bookmarks, file-system entries, file previews and clipboard contents as they cross a link.

namespace kest {

// Which browser's bookmarks are served, and whether they could be read.
struct BookmarkSource {
    std::optional<QString> browser; // "safari" or "chrome"; absent while none is chosen
    QList<QString> installed;       // in the order "safari", "chrome"
    bool readable = false;
    KEST_FIELDS(BookmarkSource, browser, installed, readable)
};

// One node of a bookmark tree: a folder (`children`, possibly empty) or a link (`url`).
struct Bookmark {
    QString id; // the browser's own identifier of the node
    QString name;
    std::optional<QString> url;
    std::optional<QByteArray> icon; // the favicon exactly as the browser stores it
    std::optional<QList<Bookmark>> children;
    KEST_FIELDS(Bookmark, id, name, url, icon, children)
};

// Every link address anywhere in the trees: what a tablet may ask to open.
QSet<QString> bookmarkUrls(const QList<Bookmark> &roots);

// One entry of the sidebar, a folder listing, the recent files or the downloads.
struct DesktopItem {
    QString path;
    QString name;
    QString kind;                   // one of the kind constants below
    std::optional<QByteArray> icon; // PNG, 128 x 128 pixels
    std::optional<qint64> size;     // downloads only, when known
    std::optional<Date> date;       // downloads: added (always); recent files: last used (when known)
    KEST_FIELDS(DesktopItem, path, name, kind, icon, size, date)

    static constexpr QStringView kindVolume = u"volume";
    static constexpr QStringView kindNetwork = u"network";
    static constexpr QStringView kindFolder = u"folder";
    static constexpr QStringView kindFile = u"file";
    static constexpr QStringView kindDownloading = u"downloading";
};

// The preview of one file, answered to a tablet's `preview` request.
struct PreviewData {
    QString path; // as the tablet sent it
    QString name; // its last component
    std::optional<QByteArray> file;
    std::optional<QString> fileName; // its extension tells the tablet the type of `file`
    std::optional<QByteArray> image; // JPEG thumbnail
    std::optional<QString> note;     // why there is no preview
    std::optional<QString> audioType;
    std::optional<QString> transferID; // set instead of `file` when the bytes go in chunks
    std::optional<qint64> transferSize;
    std::optional<qint64> size;
    std::optional<bool> video;
    KEST_FIELDS(PreviewData, path, name, file, fileName, image, note, audioType, transferID, transferSize, size,
                video)

    static constexpr QStringView noteNotAllowed = u"볼 수 없는 위치예요";
    static constexpr QStringView noteUnplayableVideo = u"이 동영상 형식은 아이패드에서 재생할 수 없어요 (MP4·MOV만)";
    static constexpr QStringView noteNoPreview = u"이 파일은 미리보기를 만들 수 없어요";
};

// One clipboard content, in either direction. From the Mac it holds exactly one of text and image.
struct Clip {
    std::optional<QString> text;
    std::optional<QByteArray> image;
    Date date;
    KEST_FIELDS(Clip, text, image, date)

    // The longest clipboard text sent, in user-perceived characters.
    static constexpr qsizetype maxTextCharacters = 20000;
    // The first maxTextCharacters characters of text, never splitting one.
    static QString cutText(const QString &text);
};

inline size_t qHash(const Bookmark &v, size_t seed = 0) { return json::hash(v, seed); }
inline size_t qHash(const DesktopItem &v, size_t seed = 0) { return json::hash(v, seed); }

} // namespace kest
