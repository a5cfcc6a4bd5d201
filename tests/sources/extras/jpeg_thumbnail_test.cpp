/*
 * Checks the JPEG thumbnail maker by decoding its output again: the size a picture gets for a
 * given longer edge, the input that yields no thumbnail, and what becomes of transparent pixels.
 * Both tests decode through one helper, which fails the test when the bytes do not load as a JPEG.
 */
#include "sources/extras/jpeg_thumbnail.h"

#include <QImage>

#include <gtest/gtest.h>

namespace kest {
namespace {

QImage decoded(const QByteArray &jpeg)
{
    QImage image;
    EXPECT_TRUE(image.loadFromData(jpeg, "JPEG"));
    return image;
}

TEST(JpegThumbnail, ShrinksToTheLongerEdgeAndNeverEnlarges)
{
    struct Case {
        QSize in;
        double edge;
        std::optional<QSize> out;
    };
    // 4000x3000 at edge 1600 scales by 0.4 to 1600x1200, while 800x600 already fits and keeps its
    // size.
    const Case cases[] = {
        {{4000, 3000}, 1600, QSize(1600, 1200)},
        {{3000, 4000}, 1600, QSize(1200, 1600)},
        {{800, 600}, 1600, QSize(800, 600)},
        {{2000, 1000}, 240, QSize(240, 120)},
        {{4000, 1}, 1600, std::nullopt}, // the short side truncates to 0
    };
    for (const Case &c : cases) {
        QImage image(c.in, QImage::Format_RGB32);
        image.fill(Qt::red);
        const auto jpeg = jpegThumbnail(image, c.edge);
        ASSERT_EQ(jpeg.has_value(), c.out.has_value()) << c.in.width() << "x" << c.in.height();
        if (jpeg)
            EXPECT_EQ(decoded(*jpeg).size(), *c.out);
    }
    EXPECT_FALSE(jpegThumbnail(QImage(), 1600));
}

TEST(JpegThumbnail, TransparencyBecomesWhite)
{
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const auto jpeg = jpegThumbnail(image, 400);
    ASSERT_TRUE(jpeg);
    const QColor pixel = decoded(*jpeg).pixelColor(50, 50);
    // JPEG is lossy, so white is checked with a margin and not as exactly 255.
    EXPECT_GT(pixel.red(), 245);
    EXPECT_GT(pixel.green(), 245);
    EXPECT_GT(pixel.blue(), 245);
}

} // namespace
} // namespace kest
