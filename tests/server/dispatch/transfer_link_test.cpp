/*
 * Runs one transfer end to end: a random file is previewed over a link, the preview reply carries
 * an identifier and a size in place of the bytes, and the tablet then fetches by offset until it
 * holds the whole file. The helpers build and pick apart the JSON lines by hand, so the message
 * format itself is checked too. The joined chunks must hash to the same value as the file, and the
 * server must keep no transfer at the end.
 */
#include "server/files/file_test_support.h"
#include "server/link_rig.h"
#include "support/wait.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A large preview pulled in chunks by a tablet stand-in (openssl s_server) over a real link.

namespace kest {
namespace {

using namespace std::chrono_literals;
using namespace test;

QJsonObject bodyOf(const QByteArray &line, const char *kind)
{
    return QJsonDocument::fromJson(line).object().value(QLatin1String("msg")).toObject().value(QLatin1String(kind)).toObject();
}

// Tests for the key itself, because bodyOf gives an empty object both for a missing kind and for
// one with an empty body.
QList<QJsonObject> received(const PskTablet &tablet, const char *kind)
{
    QList<QJsonObject> found;
    for (const QByteArray &line : tablet.lines())
        if (QJsonDocument::fromJson(line).object().value(QLatin1String("msg")).toObject().contains(QLatin1String(kind)))
            found.append(bodyOf(line, kind));
    return found;
}

QByteArray envelope(const char *kind, const QJsonObject &body)
{
    return QJsonDocument(QJsonObject{{"v", 1}, {"msg", QJsonObject{{QLatin1String(kind), body}}}}).toJson(QJsonDocument::Compact);
}

TEST(TransferLink, TabletReassemblesALargePreviewFromThreeChunks)
{
    QTemporaryDir dir;
    QByteArray blob(2'500'000, Qt::Uninitialized);
    // fillRange counts 32-bit words, so 2,500,000 bytes are 625,000 words; a size not divisible by
    // four would leave its last bytes unset.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(blob.data()), blob.size() / 4);
    const QString path = dir.filePath(QStringLiteral("blob.bin"));
    writeFile(path, blob);

    FakeServerPlatform fakes;
    FakeFileServices files;
    ServerPlatform platform = fakes.platform();
    platform.files = files.services();
    auto server = makeLinkServer(platform);
    server->setDesktop({root(QStringLiteral("/"))});
    const auto tablet = linkOneTablet(*server, fakes);
    ASSERT_TRUE(tablet);

    tablet->send(envelope("preview", QJsonObject{{"_0", path}}));
    ASSERT_TRUE(waitUntil([&] { return tablet->count(QStringLiteral("previewData")) == 1; }, 10s));
    const QJsonObject preview = received(*tablet, "previewData").first().value(QLatin1String("_0")).toObject();
    EXPECT_FALSE(preview.contains(QLatin1String("file")));
    EXPECT_EQ(preview.value(QLatin1String("transferSize")).toInteger(), 2'500'000);
    const QString id = preview.value(QLatin1String("transferID")).toString();
    ASSERT_EQ(id.size(), 36);

    // Each fetch asks for more than a chunk may hold. The first two get 1,048,576 bytes, the third
    // gets the remaining 2,500,000 - 2,097,152 = 402,848 and ends the transfer, so the fourth
    // finds nothing to read.
    for (const qint64 offset : {0LL, 1'048'576LL, 2'097'152LL, 0LL})
        tablet->send(envelope("fetchChunk", QJsonObject{{"id", id}, {"offset", offset}, {"length", 5'000'000}}));
    // A missing answer cannot be waited for, so the ping, sent last, marks the point by which the
    // fetches have been dealt with.
    tablet->send(envelope("ping", {}));
    ASSERT_TRUE(waitUntil([&] { return tablet->count(QStringLiteral("pong")) == 1; }, 10s));

    QByteArray whole;
    QList<qsizetype> sizes;
    for (const QJsonObject &chunk : received(*tablet, "chunk")) {
        EXPECT_EQ(chunk.value(QLatin1String("id")).toString(), id);
        // The bytes joined so far give the next expected offset, 0, 1,048,576, then 2,097,152, so
        // a chunk out of order fails here.
        EXPECT_EQ(chunk.value(QLatin1String("offset")).toInteger(), whole.size());
        const QByteArray data = QByteArray::fromBase64(chunk.value(QLatin1String("data")).toString().toLatin1());
        sizes.append(data.size());
        whole += data;
    }
    EXPECT_EQ(sizes, (QList<qsizetype>{1'048'576, 1'048'576, 402'848})) << "the fourth fetch is not answered";
    EXPECT_EQ(QCryptographicHash::hash(whole, QCryptographicHash::Sha256),
              QCryptographicHash::hash(blob, QCryptographicHash::Sha256));
    EXPECT_TRUE(server->transfers().isEmpty());
}

} // namespace
} // namespace kest
