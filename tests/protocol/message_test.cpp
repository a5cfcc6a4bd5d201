/*
 * Checks the whole set of messages and the envelope line that carries them. A message goes through
 * encodeEnvelopeLine, which adds the version and a closing line feed, and back through
 * Envelope::decode, which gives a message, a foreign version or neither. The payload text is
 * checked separately through json::encode.
 */
#include "protocol/model/envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

using namespace kest;

namespace {

// Builds one default-made message per index, so the list follows the order of the variant and a
// new alternative joins it without a change here.
template<std::size_t... I>
QList<Message> everyCase(std::index_sequence<I...>)
{
    return {Message(std::in_place_index<I>)...};
}

QList<Message> everyCase()
{
    return everyCase(std::make_index_sequence<std::variant_size_v<Message>>{});
}

} // namespace

TEST(MessageSet, EveryCaseRoundTripsInItsOrder)
{
    const char *order[] = {
        "hello", "appList", "openApp", "result", "runningApps", "usage", "status", "storage", "wallpaper",
        "batteries", "calendar", "controls", "control", "bookmarks", "bookmarkSource", "importBookmarks",
        "openURL", "desktop", "openPath", "revealPath", "listFolder", "folder", "thumbnails", "thumbnail",
        "preview", "readRange", "fetchChunk", "chunk", "rangeData", "previewData", "extras", "quit",
        "nowPlaying", "media", "music", "musicApp", "musicPlaylists", "musicTracks", "musicArtwork",
        "musicAlbums", "recentFiles", "downloads", "clipboard", "setClipboard", "want", "ping", "pong"};
    const auto cases = everyCase();
    // order has 47 names and is read by the same index as cases, so a changed count must stop the
    // test before the loop can run past the end of the array.
    ASSERT_EQ(cases.size(), 47);
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Message &m = cases[i];
        EXPECT_STREQ(caseName(m), order[i]);
        const auto line = encodeEnvelopeLine(m);
        ASSERT_TRUE(line) << order[i];
        EXPECT_TRUE(line->startsWith(R"({"v":1,"msg":{")")) << order[i];
        EXPECT_EQ(line->count('\n'), 1);
        const auto back = Envelope::decode(line->chopped(1));
        ASSERT_TRUE(back.message) << order[i] << ": " << line->constData();
        EXPECT_EQ(back.message->index(), m.index());
        EXPECT_TRUE(json::equal(*back.message, m)) << order[i];
    }
}

TEST(MessageSet, PayloadShapes)
{
    struct Case {
        Message message;
        const char *json;
    };
    // want has no label for its value and puts it under _0, while result, quit, usage and
    // readRange use field names. Unset optionals leave an empty object.
    const Case cases[] = {
        {msg::Result{true, std::nullopt}, R"({"result":{"ok":true}})"},
        {msg::Result{false, QStringLiteral("허용 목록에 없는 앱")}, R"({"result":{"ok":false,"reason":"허용 목록에 없는 앱"}})"},
        {msg::NowPlaying{}, R"({"nowPlaying":{}})"},
        {msg::MusicApp{}, R"({"musicApp":{}})"},
        {msg::ImportBookmarks{}, R"({"importBookmarks":{}})"},
        {msg::Ping{}, R"({"ping":{}})"},
        {msg::Quit{-5}, R"({"quit":{"pid":-5}})"},
        {msg::Want{{QStringLiteral("nas"), QStringLiteral("net")}}, R"({"want":{"_0":["nas","net"]}})"},
        {msg::Usage{{{QStringLiteral("org.gnome.Nautilus"), 12}}}, R"({"usage":{"scores":{"org.gnome.Nautilus":12}}})"},
        {msg::ReadRange{QStringLiteral("/a.mp3"), 10, 20}, R"({"readRange":{"path":"/a.mp3","offset":10,"length":20}})"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(*json::encode(c.message), QByteArray(c.json));
}

TEST(Envelope, DecodeTable)
{
    struct Case {
        const char *line;
        const char *message;    // case name, or nullptr
        // Set when the version is a number other than 1; unset when it is 1, missing or not a
        // number.
        std::optional<qint64> foreign;
    };
    // The version is judged before the message: v 2 with a msg that is no object still reports 2,
    // and v 0 is reported with no msg at all. A closing carriage return is accepted. 4294967296 is
    // 2^32, one more than 32 unsigned bits hold, and such a value deep inside rejects the whole
    // message.
    const Case cases[] = {
        {R"({"v":1,"msg":{"ping":{}}})", "ping", {}},
        {R"({"msg":{"ping":{}},"v":1,"extra":true})", "ping", {}},
        {R"({"v":1.0,"msg":{"ping":{}}})", "ping", {}},
        {"{\"v\":1,\"msg\":{\"ping\":{}}}\r", "ping", {}},
        {R"({"v":1,"msg":{"ping":{"x":1},"zzz":2}})", "ping", {}},
        {R"({"v":1,"msg":{"pong":{}}})", "pong", {}},
        {R"({"v":2,"msg":"x"})", nullptr, 2},
        {R"({"v":0})", nullptr, 0},
        {R"({"v":1})", nullptr, {}},
        {R"({"v":"1","msg":{"ping":{}}})", nullptr, {}},
        {R"({"msg":{"ping":{}}})", nullptr, {}},
        {R"({"v":1,"msg":{"ping":{},"pong":{}}})", nullptr, {}},
        {R"({"v":1,"msg":{"Ping":{}}})", nullptr, {}},
        {R"({"v":1,"msg":{"ping":true}})", nullptr, {}},
        {R"({"v":1,"msg":{"shout":{}}})", nullptr, {}},
        {R"({"v":1,"msg":{"control":{"_0":{"output":{"_0":4294967296}}}}})", nullptr, {}},
        {R"({"v":1,"msg":{"music":{"_0":{"volume":{"_0":40.5}}}}})", nullptr, {}},
        {"", nullptr, {}},
        {"hello there", nullptr, {}},
        {"[1,2]", nullptr, {}},
    };
    for (const auto &c : cases) {
        const auto d = Envelope::decode(QByteArray(c.line));
        if (c.message) {
            ASSERT_TRUE(d.message) << c.line;
            EXPECT_STREQ(caseName(*d.message), c.message) << c.line;
        } else {
            EXPECT_FALSE(d.message) << c.line;
        }
        EXPECT_EQ(d.foreignVersion, c.foreign) << c.line;
    }
}

TEST(Envelope, NonFiniteValueIsNotSent)
{
    MacStatus status;
    status.cpu = 0.5;
    // The same status with a finite cpu goes through first, so the refusal below is due to the
    // infinity alone.
    EXPECT_TRUE(encodeEnvelopeLine(msg::Status{status}));
    status.cpu = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(encodeEnvelopeLine(msg::Status{status}));
}

TEST(Envelope, LineFeedsInsideTextAreEscaped)
{
    Clip clip;
    clip.text = QStringLiteral("one\ntwo");
    const auto line = encodeEnvelopeLine(msg::Clipboard{clip});
    ASSERT_TRUE(line);
    // The one raw line feed is the closing one; a second would make a reader that splits at line
    // feeds cut the message in two.
    EXPECT_EQ(line->count('\n'), 1);
    EXPECT_TRUE(line->endsWith('\n'));
}
