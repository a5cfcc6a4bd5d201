/*
 * Directs each bookmark operation to Chrome's or Safari's files by the browser the caller passes
 * in, and keeps no state. Chrome's bookmarks lie in a profile folder that is looked up at each
 * call, Safari's in a single file.
 */
#include "sources/bookmarks/bookmarks.h"

#include "platform/application_launcher.h"
#include "sources/bookmarks/chrome_bookmarks.h"
#include "sources/bookmarks/file_facts.h"
#include "sources/bookmarks/safari_bookmarks.h"

#include <QUrl>

namespace kest {

namespace {

QString chromeBookmarksFile(const BookmarkLocations &where)
{
    return chromeProfileFolder(where.chromeDataFolder) + QStringLiteral("/Bookmarks");
}

} // namespace

std::optional<Date> bookmarksFileDate(const BookmarkLocations &where, std::optional<Browser> browser)
{
    if (!browser)
        return std::nullopt;
    const QString file =
        *browser == Browser::chrome ? chromeBookmarksFile(where) : where.safariBookmarksFile;
    const auto time = files::modificationTime(file);
    return time ? std::optional(time->toDate()) : std::nullopt;
}

QList<Bookmark> readBookmarks(const BookmarkLocations &where, std::optional<Browser> browser,
                              const QString &tempFolder)
{
    if (!browser)
        return {};
    if (*browser == Browser::safari) {
        const auto bytes = files::readFile(where.safariBookmarksFile);
        return bytes ? safariBookmarks(*bytes) : QList<Bookmark>();
    }
    const QString profile = chromeProfileFolder(where.chromeDataFolder);
    const auto bytes = files::readFile(profile + QStringLiteral("/Bookmarks"));
    if (!bytes)
        return {};
    // The icons are passed as a call, so they are not loaded before chromeBookmarkBar asks for
    // them. The call refers to locals and must not be kept after this function returns.
    return chromeBookmarkBar(*bytes, [&] { return chromeFavicons(profile, tempFolder); });
}

bool bookmarksReadable(const BookmarkLocations &where, std::optional<Browser> browser)
{
    // With no browser chosen there is no file that could be refused.
    if (!browser)
        return true;
    // Judged by listing the data folder, so a profile without a bookmarks file still counts as
    // readable.
    if (*browser == Browser::chrome)
        return files::listFolder(where.chromeDataFolder).has_value();
    return files::isReadableFile(where.safariBookmarksFile);
}

void openBookmark(ApplicationLauncher &apps, std::optional<Browser> browser, const QString &address)
{
    // A browser takes a leading "-" as an option: only an absolute address, which starts
    // with its scheme, is handed over.
    const QUrl url(address);
    // Text such as "page.html" has no scheme and is dropped here.
    if (!url.isValid() || url.scheme().isEmpty() || address.startsWith(QLatin1Char('-')))
        return;
    // The choice may name a browser that is not installed, so this is checked at each call.
    if (!browser || !browser->isInstalled(apps))
        return;
    apps.launch(browser->bundleIdentifier(), address);
}

} // namespace kest
