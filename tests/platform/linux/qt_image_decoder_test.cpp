#include "platform/linux/qt_image_decoder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace kest;

namespace {

bool libheifLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libheif.so");
}

} // namespace

// libheif and the codecs it brings are loaded for the first HEIF picture only, so a helper
// that never meets one keeps them out of memory. (No other test of this executable decodes
// HEIF, so nothing has loaded it before.)
TEST(QtImageDecoder, LoadsLibheifOnlyForAHeifPicture)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("a.png"));
    const QString heic = dir.filePath(QStringLiteral("a.heic"));
    const QString text = dir.filePath(QStringLiteral("notes.png"));
    QImage red(80, 60, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(png));
    QFile notes(text); // no picture at all, whatever its name says
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture, only words\n");
    notes.close();
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty()
        || QProcess::execute(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("80x60"),
                                                         QStringLiteral("xc:blue"), heic})
               != 0)
        GTEST_SKIP() << "no ImageMagick with HEIF output here";

    EXPECT_FALSE(libheifLoaded());
    QtImageDecoder decoder;
    EXPECT_EQ(decoder.decode(png, 40).size(), QSize(40, 30));
    EXPECT_TRUE(decoder.decode(text, 40).isNull());
    EXPECT_FALSE(libheifLoaded());

    const QImage decoded = decoder.decode(heic, 40);
    EXPECT_TRUE(libheifLoaded());
    ASSERT_EQ(decoded.size(), QSize(40, 30));
    EXPECT_GT(qBlue(decoded.pixel(20, 15)), 200);
    EXPECT_LT(qRed(decoded.pixel(20, 15)), 50);
}
