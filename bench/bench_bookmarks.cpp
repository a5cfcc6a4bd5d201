// Reading a large Chrome profile: 2,000 bookmarks in 100 folders, each page with favicons
// of 16, 32 and 128 pixels. Goals: the date check, which runs on the main thread every
// minute, well under 1 ms; the whole background read (tree, database copy and query)
// under 100 ms.
#include "sources/bookmarks/bookmarks.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// Builds a throwaway Chrome profile on disk and times two calls on it: the date check and the full
// read. Profile's constructor has writeProfile put a JSON bookmark tree and an SQLite favicon
// database in the Default folder, and both benchmarks make their Profile before the timed loop, so
// that writing is not counted. The tree and the database both take their addresses from page(),
// which is what lets a bookmark be matched to its icons.
constexpr int folders = 100;
constexpr int linksPerFolder = 20;

QString page(int folder, int link)
{
    return QStringLiteral("https://host%1.example/page/%2").arg(folder).arg(link);
}

void writeProfile(const QString &profile)
{
    QDir().mkpath(profile);
    QJsonArray bar;
    for (int f = 0; f < folders; ++f) {
        QJsonArray links;
        for (int l = 0; l < linksPerFolder; ++l)
            links.append(QJsonObject{{"id", QString::number(f * 1000 + l)}, {"name", "page"}, {"type", "url"}, {"url", page(f, l)}});
        bar.append(QJsonObject{{"id", QString::number(f)}, {"name", "folder"}, {"type", "folder"}, {"children", links}});
    }
    QFile bookmarks(profile + "/Bookmarks");
    bookmarks.open(QIODevice::WriteOnly);
    bookmarks.write(QJsonDocument(QJsonObject{{"roots", QJsonObject{{"bookmark_bar", QJsonObject{{"children", bar}}}}}}).toJson());

    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(profile + "/Favicons").constData(), &db);
    // The open transaction spans all the inserts below, 2,000 mappings and 6,000 bitmaps, so
    // SQLite does not commit each row to disk by itself.
    sqlite3_exec(db,
                 "CREATE TABLE icon_mapping(id INTEGER PRIMARY KEY, page_url TEXT, icon_id INTEGER);"
                 "CREATE TABLE favicon_bitmaps(id INTEGER PRIMARY KEY, icon_id INTEGER, image_data BLOB, width INTEGER);"
                 "BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *mapping = nullptr;
    sqlite3_stmt *bitmap = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO icon_mapping(page_url, icon_id) VALUES(?, ?)", -1, &mapping, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO favicon_bitmaps(icon_id, image_data, width) VALUES(?, ?, ?)", -1, &bitmap, nullptr);
    const QByteArray image(1200, 'x');
    int icon = 0;
    // The icon number runs on across folders and is never reset: folder 3, link 5 gets 3 * 20 + 5
    // = 65. It ties one mapping row to its three bitmap rows.
    for (int f = 0; f < folders; ++f)
        for (int l = 0; l < linksPerFolder; ++l, ++icon) {
            const QByteArray url = page(f, l).toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy, since url dies at the end of each
            // pass. The image below outlives both statements, so SQLITE_STATIC can spare 6,000
            // copies.
            sqlite3_bind_text(mapping, 1, url.constData(), int(url.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(mapping, 2, icon);
            sqlite3_step(mapping);
            // A stepped statement must be reset before new values can be bound to it.
            sqlite3_reset(mapping);
            for (int width : {16, 32, 128}) {
                sqlite3_bind_int(bitmap, 1, icon);
                sqlite3_bind_blob(bitmap, 2, image.constData(), int(image.size()), SQLITE_STATIC);
                sqlite3_bind_int(bitmap, 3, width);
                sqlite3_step(bitmap);
                sqlite3_reset(bitmap);
            }
        }
    // Both statements must be finalized before the close, because sqlite3_close refuses a
    // connection that still has any.
    sqlite3_finalize(mapping);
    sqlite3_finalize(bitmap);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Member order matters: where is built from home's path, so home must be declared first. Both
// folders are deleted with the Profile.
struct Profile {
    QTemporaryDir home;
    QTemporaryDir temp;
    kest::BookmarkLocations where = kest::BookmarkLocations::under(home.path(), home.path() + "/.config");
    Profile() { writeProfile(where.chromeDataFolder + "/Default"); }
};

void BM_ChromeFileDate(benchmark::State &state)
{
    Profile p;
    for (auto _ : state)
        benchmark::DoNotOptimize(kest::bookmarksFileDate(p.where, kest::Browser::chrome));
}
BENCHMARK(BM_ChromeFileDate)->Unit(benchmark::kMicrosecond);

void BM_ChromeRead(benchmark::State &state)
{
    Profile p;
    for (auto _ : state)
        benchmark::DoNotOptimize(kest::readBookmarks(p.where, kest::Browser::chrome, p.temp.path()));
}
BENCHMARK(BM_ChromeRead)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
