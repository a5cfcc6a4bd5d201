#include "protocol/json/base64.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

// The writer's Base64 against Qt's, for every length up to a few blocks and every byte value.

namespace kest {
namespace {

TEST(Base64, WritesWhatQtWritesForEveryLengthAndByte)
{
    QByteArray everyByte(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        everyByte[i] = char(i);
    QByteArray noise(300, Qt::Uninitialized);
    QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);

    for (const QByteArray &source : {everyByte, noise}) {
        for (qsizetype length = 0; length <= source.size(); ++length) {
            const QByteArray bytes = source.left(length);
            QByteArray out = "prefix:";
            json::appendBase64(out, bytes);
            ASSERT_EQ(out, "prefix:" + bytes.toBase64()) << length << " bytes";
        }
    }
}

} // namespace
} // namespace kest
