/*
 * Checks clipboard capture and writing against a real X11 selection shared with other processes.
 * The case in ExtrasClipboardX11 prepares the display and the environment, starts the child and
 * judges it by exit code and output. In the child, DisplayRig polls the source for a while and
 * gathers its messages in rig.sent, while runServing() runs a command-line tool with the given
 * input and returns what it printed.
 */
#include "display_rig.h"

#include "support/xvfb.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

// The Qt clipboard on a private X server, with xclip as the other application that copies
// and pastes. The test program runs itself again on that display, where the cases of
// ExtrasClipboardOnDisplay do the work; run directly, those skip.

using namespace kest;
using namespace kest::test;

namespace {

// Its presence decides, not its value. It also keeps the child from starting a child of its own,
// since the parent case skips when it is set.
const char childMark[] = "KEST_CLIPBOARD_DISPLAY_CHILD";

TEST(ExtrasClipboardOnDisplay, OneClipPerOutsideCopyAndNoEchoOfOurOwn)
{
    if (!qEnvironmentVariableIsSet(childMark))
        GTEST_SKIP() << "runs on the display of ExtrasClipboardX11";
    DisplayRig rig;
    // X11 stores no copy of a selection: the owner hands it out on request. The text can therefore
    // be read only while an xclip process stays behind to serve it.
    runServing(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard")}, "hi");
    // Polls for the whole time and does not stop at the first message, so a second clip for the
    // same copy would be seen.
    rig.pollFor(std::chrono::milliseconds(1500));
    ASSERT_EQ(rig.kinds(), QStringList{"clipboard"});
    EXPECT_EQ(rig.sentOf<msg::Clipboard>().first().value.text, "hi");

    rig.sent.clear();
    rig.source->handle(msg::SetClipboard{Clip{QStringLiteral("yo"), std::nullopt, {}}});
    rig.pollFor(std::chrono::milliseconds(2000));
    EXPECT_TRUE(rig.sent.isEmpty()) << "our own write came back";
    // Now this process owns the selection and has to answer xclip's request while xclip runs. A
    // wait that blocked the event loop would leave xclip without its text.
    EXPECT_EQ(runServing(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                   QStringLiteral("clipboard")}),
              "yo");
    rig.pollFor(std::chrono::milliseconds(500));
    EXPECT_TRUE(rig.sent.isEmpty()) << "a paste is no change";
}

TEST(ExtrasClipboardOnDisplay, ALargePictureArrivesAsJpegOnWhite)
{
    if (!qEnvironmentVariableIsSet(childMark))
        GTEST_SKIP() << "runs on the display of ExtrasClipboardX11";
    DisplayRig rig;
    // Left half red, right half transparent.
    const QByteArray png = runServing(QStringLiteral("convert"),
                                      {QStringLiteral("-size"), QStringLiteral("4000x3000"), QStringLiteral("xc:none"),
                                       QStringLiteral("-fill"), QStringLiteral("red"), QStringLiteral("-draw"),
                                       QStringLiteral("rectangle 0,0 1999,2999"), QStringLiteral("png:-")});
    ASSERT_FALSE(png.isEmpty());
    runServing(QStringLiteral("xclip"),
               {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), QStringLiteral("image/png")},
               png);
    // Returns to the checks once something was sent; the time is a limit for scaling and encoding
    // twelve million pixels.
    rig.pollUntilSent(std::chrono::seconds(30));
    ASSERT_EQ(rig.kinds(), QStringList{"clipboard"});
    const Clip clip = rig.sentOf<msg::Clipboard>().first().value;
    ASSERT_TRUE(clip.image);
    EXPECT_FALSE(clip.text);
    // A separate program confirms size and format, independently of the Qt code that reads the
    // picture below.
    EXPECT_EQ(runServing(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h %m"),
                                                      QStringLiteral("-")},
                         *clip.image),
              "1600 1200 JPEG");
    QBuffer buffer;
    buffer.setData(*clip.image);
    const QImage decoded = QImageReader(&buffer).read();
    // The halves meet at x = 800 in the 1600 wide result. Both samples lie 400 pixels from that
    // edge, where scaling and JPEG blur cannot reach, and the bounds leave room for lossy colours.
    const QColor left = decoded.pixelColor(400, 600);
    const QColor right = decoded.pixelColor(1200, 600);
    EXPECT_GT(left.red(), 230);
    EXPECT_LT(left.green(), 30);
    // JPEG has no transparency, so the clear half needs a background; all three channels near 255
    // mean white.
    EXPECT_GT(right.red(), 240);
    EXPECT_GT(right.green(), 240);
    EXPECT_GT(right.blue(), 240);
}

TEST(ExtrasClipboardX11, RunsTheDisplayCasesOnAPrivateXServer)
{
    if (qEnvironmentVariableIsSet(childMark))
        GTEST_SKIP();
    for (const char *tool : {"Xvfb", "xclip", "convert", "identify"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    Xvfb server;
    // Xvfb was found above, so a server that does not come up is a failure and no reason to skip.
    ASSERT_FALSE(server.display().isEmpty());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Either variable could lead Qt to another platform than X11, and the child would then not
    // share a clipboard with xclip.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("DISPLAY"), server.display());
    environment.insert(QString::fromLatin1(childMark), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    // Puts both output streams into one, so a failure prints whole and readAll() below sees the
    // summary.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ExtrasClipboardOnDisplay.*")});
    // Within ctest's 120 s: the large picture's drawing and conversion take long when loaded.
    ASSERT_TRUE(child.waitForFinished(110'000)) << child.readAll().constData();
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    // Skipped cases also end with exit code 0, but gtest does not count them as passed. This line
    // proves that both display cases ran; the number has to follow when a case is added or
    // removed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 2 tests")) << output.constData();
}

} // namespace
