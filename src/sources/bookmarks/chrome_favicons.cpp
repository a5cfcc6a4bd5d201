#include "sources/bookmarks/chrome_favicons.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <sqlite3.h>

#include <mutex>

namespace kest {

namespace {

// Ascending width, so that for every key the widest icon of at most 64 pixels is stored last.
constexpr char faviconQuery[] = "SELECT m.page_url, b.image_data, b.width FROM icon_mapping m\n"
                                "JOIN favicon_bitmaps b ON b.icon_id = m.icon_id\n"
                                "WHERE b.width <= 64 ORDER BY b.width ASC";
static_assert(sizeof(faviconQuery) - 1 == 149);

// Reads never overlap, so that two reads started close together do not race on the disk.
std::mutex faviconReadLock;

void collectRows(sqlite3_stmt *statement, FaviconMap &icons)
{
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto *page = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        if (!page)
            continue;
        const QString address = QString::fromUtf8(page, sqlite3_column_bytes(statement, 0));
        const void *blob = sqlite3_column_blob(statement, 1);
        const int size = sqlite3_column_bytes(statement, 1);
        if (!blob || size <= 0)
            continue;
        const QByteArray image(static_cast<const char *>(blob), size); // a deep copy: the row goes at the next step
        icons.insert(address, image);
        icons.insert(faviconHostKey(address), image);
    }
}

FaviconMap queryCopy(const QString &copyPath)
{
    FaviconMap icons;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(copyPath).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db); // a handle is returned even when opening fails
        return icons;
    }
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, faviconQuery, -1, &statement, nullptr) == SQLITE_OK)
        collectRows(statement, icons);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return icons;
}

} // namespace

QString faviconHostKey(const QString &address)
{
    const QUrl url(address);
    const QString host = url.isValid() ? url.host() : QString();
    return host.isEmpty() ? address : host;
}

FaviconMap chromeFavicons(const QString &profileFolder, const QString &tempParent)
{
    const std::lock_guard lock(faviconReadLock);
    // Made with mode 0700 and removed with everything in it, the database's side files included.
    QTemporaryDir folder(tempParent + QStringLiteral("/kest-favicons-XXXXXX"));
    if (!folder.isValid())
        return {};
    const QString copyPath = folder.filePath(QStringLiteral("kest-favicons.db"));
    if (!QFile::copy(profileFolder + QStringLiteral("/Favicons"), copyPath))
        return {};
    return queryCopy(copyPath);
}

} // namespace kest
