/*
 * Runs music commands through the JSON codec in both directions and pins which input is accepted,
 * what text is written and when two commands are equal. A command travels as an object with one
 * key naming the case, whose value is an object of fields. decode turns such text into a
 * MusicCommand variant or an empty optional, encode writes it back, and equal compares the
 * results. The check on identifier text at the end stands apart from the codec.
 */
#include "protocol/model/music_command.h"

#include <gtest/gtest.h>

using namespace kest;
using json::decode;
using json::encode;
using json::equal;

TEST(MusicCommand, Reading)
{
    struct Case {
        const char *json;
        std::optional<MusicCommand> expected; // nullopt: the line drops
    };
    // A missing, null or mistyped required field drops the command: an empty seek and a volume of
    // 40.5 both give nullopt. Unknown keys inside a case are ignored, but two cases in one object
    // or a case name in other capitals are refused. For playAlbum, start may be absent or null,
    // yet shuffle has to be there.
    const Case cases[] = {
        {R"({"control":{"_0":"stop"}})", music::Control{QStringLiteral("stop")}},
        {R"({"playlists":{}})", music::Playlists{}},
        {R"({"recentAlbums":{"ignored":1}})", music::RecentAlbums{}},
        {R"({"tracks":{"playlist":"album:12"}})", music::Tracks{QStringLiteral("album:12")}},
        {R"({"playTrack":{"track":"B","playlist":"A"}})", music::PlayTrack{QStringLiteral("A"), QStringLiteral("B")}},
        {R"({"playTrack":{"playlist":"A"}})", std::nullopt},
        {R"({"seek":{"_0":12}})", music::Seek{12.0}},
        {R"({"seek":{"_0":-5}})", music::Seek{-5.0}},
        {R"({"seek":{}})", std::nullopt},
        {R"({"seek":{"_0":null}})", std::nullopt},
        {R"({"volume":{"_0":40}})", music::Volume{40}},
        {R"({"volume":{"_0":150}})", music::Volume{150}}, // clamped where it is carried out
        {R"({"volume":{"_0":40.5}})", std::nullopt},
        {R"({"volume":{"_0":"40"}})", std::nullopt},
        {R"({"shuffle":{"_0":true}})", music::Shuffle{true}},
        {R"({"shuffle":{"_0":1}})", std::nullopt},
        {R"({"repeatMode":{"_0":"ALL"}})", music::RepeatMode{QStringLiteral("ALL")}},
        {R"({"artwork":{"_0":["A","B"]}})", music::Artwork{{QStringLiteral("A"), QStringLiteral("B")}}},
        {R"({"artwork":{"_0":[]}})", music::Artwork{}},
        {R"({"artwork":{"_0":"A"}})", std::nullopt},
        {R"({"artwork":{"_0":["A",1]}})", std::nullopt},
        {R"({"albumTracks":{"album":"X"}})", music::AlbumTracks{QStringLiteral("X")}},
        {R"({"playAlbum":{"album":"X","start":null,"shuffle":false}})",
         music::PlayAlbum{QStringLiteral("X"), std::nullopt, false}},
        {R"({"playAlbum":{"album":"X","shuffle":true}})", music::PlayAlbum{QStringLiteral("X"), std::nullopt, true}},
        {R"({"playAlbum":{"album":"X","start":"0A","shuffle":true}})",
         music::PlayAlbum{QStringLiteral("X"), QStringLiteral("0A"), true}},
        {R"({"playAlbum":{"album":"X","start":"0A"}})", std::nullopt},
        {R"({"playlists":{},"tracks":{"playlist":"A"}})", std::nullopt},
        {R"({"Seek":{"_0":1}})", std::nullopt},
        {R"({"playlists":[]})", std::nullopt},
        {R"({"stop":{}})", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto got = decode<MusicCommand>(QByteArray(c.json));
        // Ends the test on a mismatch, so a decoded value below has an expected one to
        // dereference.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.json;
        if (got)
            EXPECT_TRUE(equal(*got, *c.expected)) << c.json;
    }
}

TEST(MusicCommand, EveryCaseRoundTrips)
{
    // Entries follow the variant's declaration order, because the loop compares each array
    // position with index().
    const MusicCommand all[] = {
        music::Control{QStringLiteral("next")},
        music::Playlists{},
        music::Tracks{QStringLiteral("AB12")},
        music::PlayTrack{QStringLiteral("AB12"), QStringLiteral("CD34")},
        music::Seek{12.75},
        music::Volume{-3},
        music::Shuffle{true},
        music::RepeatMode{QStringLiteral("one")},
        music::Artwork{{QStringLiteral("A"), QStringLiteral("B")}},
        music::RecentAlbums{},
        music::AlbumTracks{QStringLiteral("00000000000000FF")},
        music::PlayAlbum{QStringLiteral("00000000000000FF"), QStringLiteral("0A"), false},
    };
    // Stops the build when an alternative is added or removed, so that the list above is brought
    // up to date.
    static_assert(std::variant_size_v<MusicCommand> == 12);
    for (size_t i = 0; i < std::size(all); ++i) {
        EXPECT_EQ(all[i].index(), i); // declaration order
        const auto text = encode(all[i]);
        ASSERT_TRUE(text);
        const auto back = decode<MusicCommand>(*text);
        ASSERT_TRUE(back) << text->constData();
        EXPECT_TRUE(equal(*back, all[i])) << text->constData();
    }

    struct Written {
        MusicCommand command;
        const char *expected;
    };
    // The text is compared exactly, so key order and omissions count: playAlbum without a start
    // leaves the key out instead of writing null, while an empty artwork list is still written.
    const Written written[] = {
        {music::Volume{40}, R"({"volume":{"_0":40}})"},
        {music::Playlists{}, R"({"playlists":{}})"},
        {music::PlayTrack{QStringLiteral("A"), QStringLiteral("B")}, R"({"playTrack":{"playlist":"A","track":"B"}})"},
        {music::PlayAlbum{QStringLiteral("X"), std::nullopt, false}, R"({"playAlbum":{"album":"X","shuffle":false}})"},
        {music::Artwork{}, R"({"artwork":{"_0":[]}})"},
    };
    for (const auto &w : written)
        EXPECT_EQ(*encode(w.command), QByteArray(w.expected));
}

TEST(MusicCommand, Equality)
{
    // Zero and negative zero differ in their bits but are equal as numbers, and the numeric rule
    // applies here.
    EXPECT_TRUE(equal<MusicCommand>(music::Seek{0.0}, music::Seek{-0.0}));
    EXPECT_FALSE(equal<MusicCommand>(music::Playlists{}, music::RecentAlbums{}));
    // An absent start and a present but null QString are different values.
    EXPECT_FALSE(equal<MusicCommand>(music::PlayAlbum{QStringLiteral("X"), std::nullopt, false},
                                     music::PlayAlbum{QStringLiteral("X"), QString(), false}));
}

TEST(MusicCommand, PersistentIdentifierCheck)
{
    struct Case {
        QString id;
        bool accepted;
    };
    // Accepted text has 1 to 32 hexadecimal digits in either case: 32 times F passes, 33 times
    // fails. The last two rows are digits to QChar::isDigit, so the check has to compare against
    // ASCII.
    const Case cases[] = {
        {QStringLiteral("0a9F"), true},
        {QString(32, u'F'), true},
        {QString(33, u'F'), false},
        {QString(), false},
        {QStringLiteral("album:12"), false},
        {QStringLiteral("a\"b"), false},
        {QStringLiteral("12G"), false},
        {QStringLiteral("1 2"), false},
        {QString::fromUtf8("\xef\xbc\x91"), false}, // full-width digit one
        {QString::fromUtf8("\xd9\xa1"), false},     // Arabic-Indic digit one
    };
    for (const auto &c : cases)
        EXPECT_EQ(music::isPersistentID(c.id), c.accepted) << qPrintable(c.id);
}
