/*
 * Checks the records for bookmarks, desktop items, file previews and clips against literal JSON,
 * and reads that JSON back to compare values. Two small builders make the link and folder nodes
 * from which the bookmark trees are put together. Much of the file is about the difference between
 * an absent value and an empty one, which has to survive writing, reading, comparing and hashing.
 * The remaining tests cover collecting URLs from a tree, the exact text of preview notes, and
 * cutting clip text by visible characters.
 */
#include "protocol/model/file_records.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace kest;
using namespace kest::json;

namespace {

// The id doubles as the name to keep the trees short. Children stay absent, which is what sets a
// link apart from an empty folder.
Bookmark linkNode(const char *id, const char *url, std::optional<QByteArray> icon = {})
{
    return Bookmark{QString::fromUtf8(id), QString::fromUtf8(id), QString::fromUtf8(url), std::move(icon), {}};
}

// The children optional is always engaged, even for an empty list, so a folder without content is
// written with "children":[].
Bookmark folderNode(const char *id, QList<Bookmark> children)
{
    return Bookmark{QString::fromUtf8(id), QString::fromUtf8(id), {}, {}, std::move(children)};
}

} // namespace

// With no browser chosen the key is left out, while the installed list is written even when empty.
// Both installed and readable are required on reading.
TEST(FileRecords, BookmarkSourceWithoutBrowser)
{
    const BookmarkSource none{{}, {QStringLiteral("safari"), QStringLiteral("chrome")}, true};
    EXPECT_EQ(*encode(none), QByteArray(R"({"installed":["safari","chrome"],"readable":true})"));
    const BookmarkSource chosen{QStringLiteral("chrome"), {}, false};
    EXPECT_EQ(*encode(chosen), QByteArray(R"({"browser":"chrome","installed":[],"readable":false})"));
    EXPECT_EQ(*decode<BookmarkSource>(*encode(none)), none);
    EXPECT_FALSE(decode<BookmarkSource>(QByteArray(R"({"installed":["safari"]})")));
    EXPECT_FALSE(decode<BookmarkSource>(QByteArray(R"({"installed":"safari","readable":true})")));
}

TEST(FileRecords, BookmarkTreeForm)
{
    // Covers nesting, an empty folder, a link with an icon and one without. The icon length is
    // given explicitly, and its four bytes encode to iVBORw== with padding.
    const QList<Bookmark> bar{
        folderNode("1", {linkNode("2", "https://a.example/", QByteArray("\x89PNG", 4)), folderNode("3", {})}),
        linkNode("4", "https://b.example/x?q=1"),
    };
    const auto out = encode(bar);
    ASSERT_TRUE(out);
    // A folder keeps its empty children; a link has no children key and a Safari link no icon.
    EXPECT_EQ(*out, QByteArray(R"([{"id":"1","name":"1","children":[)"
                               R"({"id":"2","name":"2","url":"https://a.example/","icon":"iVBORw=="},)"
                               R"({"id":"3","name":"3","children":[]}]},)"
                               R"({"id":"4","name":"4","url":"https://b.example/x?q=1"}])"));
    const auto back = decode<QList<Bookmark>>(*out);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, bar);

    // Only the empty folder 3 changes, from an empty list to no list. Equality must notice this
    // two levels down.
    QList<Bookmark> emptied = bar;
    (*emptied[0].children)[1].children.reset();
    EXPECT_NE(emptied, bar);
}

// Writing, reading, comparing, hashing and URL collection all have to cope with a tree of 300
// nested folders, so a nesting limit below that in any of them fails here.
TEST(FileRecords, BookmarkNestsDeeply)
{
    Bookmark tree = linkNode("leaf", "https://deep.example/");
    // Each round wraps the tree so far as the only child of a new folder, so folder 299 ends up
    // outermost and the leaf sits below folder 0.
    for (int depth = 0; depth < 300; ++depth)
        tree = folderNode(QByteArray::number(depth).constData(), {tree});
    const auto back = decode<Bookmark>(*encode(tree));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, tree);
    EXPECT_EQ(qHash(*back), qHash(tree));
    EXPECT_EQ(bookmarkUrls({tree}), QSet<QString>{QStringLiteral("https://deep.example/")});
}

// One unreadable node, however deep, makes the whole bookmark unreadable; the reader does not skip
// it and keep its siblings. The same holds for a null child, an icon that is not Base64 and a
// numeric id.
TEST(FileRecords, BookmarkReadFailsAsAWhole)
{
    const char *bad[] = {
        R"({"id":"1","name":"a","children":[{"id":"2","name":"b"},{"name":"no id"}]})",
        R"({"id":"1","name":"a","children":{}})",
        R"({"id":"1","name":"a","children":[null]})",
        R"({"id":"1","name":"a","url":"u","icon":"not base64!"})",
        R"({"id":1,"name":"a"})",
    };
    for (const char *json : bad)
        EXPECT_FALSE(decode<Bookmark>(QByteArray(json))) << json;
    // Null in place of the list is allowed and reads as no children, so the node is not an empty
    // folder.
    const auto nullChildren = decode<Bookmark>(QByteArray(R"({"id":"1","name":"","children":null})"));
    ASSERT_TRUE(nullChildren);
    EXPECT_FALSE(nullChildren->children);
}

// Three links hold two different addresses, one at the top and again two folders down. The result
// is a set, so the repeat counts once, and folders add nothing themselves.
TEST(FileRecords, BookmarkUrlsCoverTheWholeTree)
{
    const QList<Bookmark> bar{
        linkNode("1", "https://a.example/"),
        folderNode("2", {linkNode("3", "https://b.example/"), folderNode("4", {linkNode("5", "https://a.example/")}), folderNode("6", {})}),
    };
    EXPECT_EQ(bookmarkUrls(bar), (QSet<QString>{QStringLiteral("https://a.example/"), QStringLiteral("https://b.example/")}));
    EXPECT_TRUE(bookmarkUrls({}).isEmpty());
}

TEST(FileRecords, DesktopItemsPerList)
{
    struct Case {
        DesktopItem item;
        const char *json;
    };
    // The size 9007199254740993 is 2 to the power 53 plus 1, which a double cannot hold. It
    // survives only if the number is never passed through a double on the way out or in. A size of
    // 0 is written and is not treated as missing.
    const Case cases[] = {
        // sidebar and folder listings: never a size or a date
        {{QStringLiteral("/"), QStringLiteral("Macintosh HD"), DesktopItem::kindVolume.toString(), QByteArray("png"), {}, {}},
         R"({"path":"/","name":"Macintosh HD","kind":"volume","icon":"cG5n"})"},
        // downloads without a reported added date: the distant past
        {{QStringLiteral("/d/a.zip"), QStringLiteral("a.zip"), DesktopItem::kindFile.toString(), {}, 9007199254740993LL,
          Date::distantPast()},
         R"({"path":"/d/a.zip","name":"a.zip","kind":"file","size":9007199254740993,"date":-63114076800})"},
        // recent files: a date only when one is recorded
        {{QStringLiteral("/r/b.txt"), QStringLiteral("b.txt"), DesktopItem::kindFile.toString(), {}, {}, {}},
         R"({"path":"/r/b.txt","name":"b.txt","kind":"file"})"},
        {{QStringLiteral("/d/c"), QStringLiteral("c"), DesktopItem::kindDownloading.toString(), {}, 0, Date{12.5}},
         R"({"path":"/d/c","name":"c","kind":"downloading","size":0,"date":12.5})"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(*encode(c.item), QByteArray(c.json));
        const auto back = decode<DesktopItem>(QByteArray(c.json));
        ASSERT_TRUE(back) << c.json;
        EXPECT_EQ(*back, c.item) << c.json;
    }
    EXPECT_FALSE(decode<DesktopItem>(QByteArray(R"({"path":"/","name":"x"})")));
    EXPECT_FALSE(decode<DesktopItem>(QByteArray(R"({"path":"/","name":"x","kind":"file","size":1.5})")));

    // The same path with a precomposed and a decomposed accent. The two must be equal and also
    // hash alike, or the set below would keep both.
    const DesktopItem nfc{QString::fromUtf8("/Caf\xc3\xa9"), QStringLiteral("x"), QStringLiteral("folder"), {}, {}, {}};
    const DesktopItem nfd{QString::fromUtf8("/Cafe\xcc\x81"), QStringLiteral("x"), QStringLiteral("folder"), {}, {}, {}};
    EXPECT_EQ(nfc, nfd);
    EXPECT_EQ(QSet<DesktopItem>({nfc, nfd}).size(), 1);
    DesktopItem dated = nfc;
    // Date zero is a real date, so the item differs from one without a date, and the set keeps
    // both.
    dated.date = Date{0};
    EXPECT_EQ(QSet<DesktopItem>({nfc, dated}).size(), 2);
    DesktopItem negativeZero = dated;
    // Negative zero equals zero as a double although its bits differ, so a hash taken from the raw
    // bits would break the rule that equal items hash equal.
    negativeZero.date = Date{-0.0};
    EXPECT_EQ(negativeZero, dated);
    EXPECT_EQ(qHash(negativeZero, 3), qHash(dated, 3));
}

// A preview carries a path and a name plus whichever optional fields apply. Each shape writes only
// the fields that are set, in a fixed order.
TEST(FileRecords, PreviewShapes)
{
    struct Case {
        PreviewData preview;
        const char *json;
    };
    // Only the path and name are given; the remaining fields stay absent until they are assigned.
    PreviewData refused{QStringLiteral("/etc/x"), QStringLiteral("x")};
    refused.note = PreviewData::noteNotAllowed.toString();
    PreviewData movie{QStringLiteral("/m/a.mov"), QStringLiteral("a.mov")};
    movie.audioType = QStringLiteral("com.apple.quicktime-movie");
    // Zero is a present value and must appear as "size":0, not vanish like an unset size.
    movie.size = 0;
    movie.video = true;
    PreviewData transfer{QStringLiteral("/p/big.png"), QStringLiteral("big.png")};
    transfer.fileName = QStringLiteral("big.png");
    transfer.transferID = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    transfer.transferSize = 1000001;
    // Filled by position, so it depends on the order of the members: the 2 is transferSize and the
    // 3 is size. The final false must be written as well, since video is optional and false
    // differs from absent.
    PreviewData everything{QStringLiteral("/a"), QStringLiteral("a"), QByteArray("f"), QStringLiteral("a.jpg"),
                           QByteArray("i"), QStringLiteral("n"), QStringLiteral("public.mp3"), QStringLiteral("t"),
                           2, 3, false};
    const Case cases[] = {
        {refused, R"({"path":"/etc/x","name":"x","note":"볼 수 없는 위치예요"})"},
        {movie, R"({"path":"/m/a.mov","name":"a.mov","audioType":"com.apple.quicktime-movie","size":0,"video":true})"},
        {transfer, R"({"path":"/p/big.png","name":"big.png","fileName":"big.png",)"
                   R"("transferID":"0f8fad5b-d9cb-469f-a165-70867728950e","transferSize":1000001})"},
        {everything, R"({"path":"/a","name":"a","file":"Zg==","fileName":"a.jpg","image":"aQ==","note":"n",)"
                     R"("audioType":"public.mp3","transferID":"t","transferSize":2,"size":3,"video":false})"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(*encode(c.preview), QByteArray(c.json));
        const auto back = decode<PreviewData>(QByteArray(c.json));
        ASSERT_TRUE(back) << c.json;
        EXPECT_EQ(*back, c.preview) << c.json;
    }
    EXPECT_FALSE(decode<PreviewData>(QByteArray(R"({"path":"/a"})")));
    EXPECT_FALSE(decode<PreviewData>(QByteArray(R"({"path":"/a","name":"a","video":"true"})")));
}

// The first two checks compare UTF-8 bytes, so a look-alike character or a different Unicode
// normalization of the Korean text fails, even where it would look the same on screen.
TEST(FileRecords, PreviewNotesAreExact)
{
    EXPECT_EQ(PreviewData::noteNotAllowed.toUtf8(), QByteArray("\xeb\xb3\xbc \xec\x88\x98 \xec\x97\x86\xeb\x8a\x94 "
                                                               "\xec\x9c\x84\xec\xb9\x98\xec\x98\x88\xec\x9a\x94"));
    // U+00B7 MIDDLE DOT between the two formats.
    EXPECT_TRUE(PreviewData::noteUnplayableVideo.toUtf8().endsWith(QByteArray("(MP4\xc2\xb7MOV\xeb\xa7\x8c)")));
    EXPECT_EQ(PreviewData::noteUnplayableVideo.toString(),
              QString::fromUtf8("이 동영상 형식은 아이패드에서 재생할 수 없어요 (MP4\u00b7MOV만)"));
    EXPECT_EQ(PreviewData::noteNoPreview.toString(), QString::fromUtf8("이 파일은 미리보기를 만들 수 없어요"));
}

// Text and image are each optional and only the date is required. Dates may be negative or
// fractional.
TEST(FileRecords, ClipForm)
{
    // A default-constructed QString still engages the optional, so the text is written as "" and
    // does not disappear.
    const Clip text{QString(), {}, Date{-0.5}};
    EXPECT_EQ(*encode(text), QByteArray(R"({"text":"","date":-0.5})"));
    // The bytes FF D8 FF encode to /9j/, and the slashes must be written without a backslash.
    const Clip image{{}, QByteArray("\xff\xd8\xff", 3), Date{725846400.25}};
    EXPECT_EQ(*encode(image), QByteArray(R"({"image":"/9j/","date":725846400.25})"));
    for (const Clip &c : {text, image, Clip{}})
        EXPECT_EQ(*decode<Clip>(*encode(c)), c);
    const Clip none{};
    EXPECT_NE(text, none); // an empty text is still a text

    // From a tablet: both may come; neither is fine; the date must be there.
    const auto both = decode<Clip>(QByteArray(R"({"text":"a","image":"/9j/","date":0})"));
    ASSERT_TRUE(both);
    EXPECT_TRUE(both->text && both->image);
    EXPECT_TRUE(decode<Clip>(QByteArray(R"({"date":0})")));
    EXPECT_FALSE(decode<Clip>(QByteArray(R"({"text":"a"})")));
    EXPECT_FALSE(decode<Clip>(QByteArray(R"({"text":"a","date":"now"})")));
}

// The limit counts characters as a reader sees them, not UTF-16 units or code points. A cut must
// never fall inside a surrogate pair, between a letter and its accent, or within a joined emoji.
TEST(FileRecords, ClipTextIsCutByCharacters)
{
    const qsizetype max = Clip::maxTextCharacters;
    struct Case {
        QString text;
        QString expected;
    };
    const QString face = QString::fromUtf8("\xf0\x9f\x98\x80");       // one character, two UTF-16 units
    const QString accented = QString::fromUtf8("e\xcc\x81");          // one character, two code points
    const QString family = QString::fromUtf8("\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9"); // one, five units
    // Covers texts below, at and just over the limit. With max + 1 faces the input has 2 * max + 2
    // units and the result 2 * max. In the mixed row, max - 1 letters and the family make exactly
    // max characters, so the family stays whole and only the z is dropped.
    const Case cases[] = {
        {QString(), QString()},
        {QString(max, u'a'), QString(max, u'a')},
        {QString(max + 1, u'a'), QString(max, u'a')},
        {face.repeated(max + 1), face.repeated(max)},
        {accented.repeated(max) + QStringLiteral("b"), accented.repeated(max)},
        {QString(max - 1, u'a') + family + QStringLiteral("z"), QString(max - 1, u'a') + family},
        {family.repeated(max), family.repeated(max)},
    };
    for (const auto &c : cases) {
        const QString cut = Clip::cutText(c.text);
        // The size is compared on its own first, so a wrong cut reports two lengths; the boolean
        // check after it fails without printing both long strings.
        EXPECT_EQ(cut.size(), c.expected.size());
        EXPECT_TRUE(cut == c.expected);
    }
}
