/*
 * Checks how the Exec line of a thumbnailer entry becomes an argument list, and how such an entry
 * is run to get a picture. The first tests call the static helpers directly: splitCommand cuts the
 * line into arguments, and substitute then fills the field codes one argument at a time. The later
 * tests go through render, using entries that a fixture writes to a temporary directory.
 */
#include "platform/linux/desktop_thumbnailers.h"

#include "platform_test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

using namespace kest;
using kest::test::writeText;

TEST(DesktopThumbnailers, SplitsExecLinesByTheQuotingRules)
{
    // Runs of spaces, also at the ends, leave no empty arguments, while a quoted "" keeps its
    // place as one. Inside double quotes a backslash gives the next quote, dollar or backslash
    // literally. Field codes pass through untouched, as filling them is a separate step.
    const std::pair<const char *, QStringList> cases[] = {
        {"tool -s %s %u %o", {"tool", "-s", "%s", "%u", "%o"}},
        {"  tool   a  ", {"tool", "a"}},
        {R"(tool "two words" "q\"uote" "d\$ollar" "back\\slash")", {"tool", "two words", "q\"uote", "d$ollar", "back\\slash"}},
        {R"(tool "" x)", {"tool", "", "x"}},
    };
    for (const auto &[exec, args] : cases)
        EXPECT_EQ(DesktopThumbnailers::splitCommand(QString::fromUtf8(exec)), args) << exec;
    // A quote that is never closed makes the whole line unreadable instead of giving the arguments
    // found so far.
    EXPECT_FALSE(DesktopThumbnailers::splitCommand(QStringLiteral("tool \"open")));
}

TEST(DesktopThumbnailers, FieldCodesStayInsideTheirArgument)
{
    // Holds a space, a semicolon, a command substitution and both kinds of quote, so splitting or
    // quoting again after substitution would change it.
    const QString hostile = QStringLiteral("/t/a b;$(touch x)'\".pdf");
    const QStringList args = DesktopThumbnailers::substitute(
        {QStringLiteral("tool"), QStringLiteral("--size=%s"), QStringLiteral("%i"), QStringLiteral("%u"),
         QStringLiteral("%o"), QStringLiteral("100%%"), QStringLiteral("%x")},
        hostile, QStringLiteral("/out.png"), 256);
    // Seven arguments go in and seven must come out: a file name with spaces stays one argument,
    // and the unknown %x leaves an empty one, so no position shifts.
    ASSERT_EQ(args.size(), 7);
    EXPECT_EQ(args[0], QStringLiteral("tool"));
    EXPECT_EQ(args[1], QStringLiteral("--size=256"));
    EXPECT_EQ(args[2], hostile);
    // %u gives a file URL with the space encoded as %20, whereas %i above gives the plain path.
    // Decoding the URL must lead back to exactly the same name.
    EXPECT_TRUE(args[3].startsWith(QLatin1String("file:///t/a%20b")));
    EXPECT_EQ(QUrl(args[3]).toLocalFile(), hostile);
    EXPECT_EQ(args[4], QStringLiteral("/out.png"));
    EXPECT_EQ(args[5], QStringLiteral("100%"));
    EXPECT_EQ(args[6], QString()); // unknown field codes are dropped
}

// Each test gets a fresh fixture, and so its own directory with its own entry files, which SetUp
// writes before the test body builds its DesktopThumbnailers.
class ThumbnailerRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("thumbnailers")));
        // A thumbnailer that records its arguments and writes a 40 x 20 picture.
        writeText(tmp.filePath(QStringLiteral("draw.py")),
                  "import sys, json\n"
                  "open(sys.argv[4], 'w').write(json.dumps(sys.argv[1:4]))\n"
                  "import zlib, struct\n"
                  "w, h = 40, 20\n"
                  "raw = b''.join(b'\\x00' + b'\\xff\\x00\\x00' * w for _ in range(h))\n"
                  "def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))\n"
                  "png = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))"
                  " + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')\n"
                  "open(sys.argv[2], 'wb').write(png)\n");
        // The order in Exec must match the script: %i is argv[1], %o is argv[2], %s is argv[3] and
        // the record file is argv[4]. The paths stand unquoted in the line, so the temporary
        // directory's path must hold no spaces.
        writeText(tmp.filePath(QStringLiteral("thumbnailers/draw.thumbnailer")),
                  ("[Thumbnailer Entry]\nTryExec=python3\nExec=python3 " + tmp.filePath(QStringLiteral("draw.py")).toUtf8()
                   + " %i %o %s " + tmp.filePath(QStringLiteral("args.json")).toUtf8()
                   + "\nMimeType=application/x-kest-draw;\n"));
        writeText(tmp.filePath(QStringLiteral("thumbnailers/slow.thumbnailer")),
                  "[Thumbnailer Entry]\nExec=sleep 30 %i %o\nMimeType=application/x-kest-slow;\n");
        // Claims the same MIME type as the drawing entry, so if it were kept, two entries would
        // compete for that type.
        writeText(tmp.filePath(QStringLiteral("thumbnailers/absent.thumbnailer")),
                  "[Thumbnailer Entry]\nTryExec=no-such-tool-here\nExec=no-such-tool-here %i %o\n"
                  "MimeType=application/x-kest-draw;\n");
    }

    QTemporaryDir tmp;
};

TEST_F(ThumbnailerRun, RunsWithoutAShellAndReadsTheOutput)
{
    // A limit only a fault reaches: the Python thumbnailer starts slowly on a loaded machine.
    const DesktopThumbnailers thumbnailers({tmp.filePath(QStringLiteral("thumbnailers"))}, 60000);
    ASSERT_EQ(thumbnailers.entries().size(), 2); // the entry whose tool is missing is skipped

    // A name a shell would run.
    const QString input = tmp.filePath(QStringLiteral("x; touch pwned $(touch pwned2).kest"));
    // The content does not matter, as the script never opens its input.
    writeText(input, "data");
    const QImage image = thumbnailers.render(input, {QStringLiteral("application/x-kest-draw")}, 64);
    ASSERT_FALSE(image.isNull());
    // The picture keeps the size the script gave it: 40 x 20 is not enlarged towards the requested
    // 64.
    EXPECT_EQ(image.size(), QSize(40, 20));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("pwned2"))));

    QFile args(tmp.filePath(QStringLiteral("args.json")));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QByteArray recorded = args.readAll();
    // The plain search works because this name has no quotes, backslashes or non-ASCII letters,
    // which JSON would write escaped.
    EXPECT_TRUE(recorded.contains(input.toUtf8())) << recorded.constData();
    // Command line arguments are strings, so the size is recorded with quotes around it.
    EXPECT_TRUE(recorded.contains("\"64\"")) << recorded.constData();

    // No entry lists this type, so the result is a null image.
    EXPECT_TRUE(thumbnailers.render(input, {QStringLiteral("application/x-none")}, 64).isNull());
}

TEST_F(ThumbnailerRun, SlowThumbnailerIsStoppedAtItsTimeLimit)
{
    const DesktopThumbnailers thumbnailers({tmp.filePath(QStringLiteral("thumbnailers"))}, 300);
    const QString input = tmp.filePath(QStringLiteral("a.kest"));
    writeText(input, "data");
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(thumbnailers.render(input, {QStringLiteral("application/x-kest-slow")}, 64).isNull());
    EXPECT_LT(timer.elapsed(), 10000);
}
