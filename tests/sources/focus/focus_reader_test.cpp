/*
 * Reads small folders of Focus files, some shipped as test data and some written on the spot, and
 * checks the mode list and the active mode that `readFocusModes` returns. The two results are
 * optional and fail separately, so the cases tell an unset list from a short one and an unset
 * active mode from one that is not listed.
 */
#include "sources/focus/focus_modes_reader.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kest {
namespace {

const QString kData = QStringLiteral(KEST_TEST_DATA);

// Pulls one column out of the modes through a member pointer, so a single comparison checks both
// the values and their order.
QStringList field(const QList<FocusMode> &modes, QString FocusMode::*member)
{
    QStringList out;
    for (const FocusMode &m : modes)
        out.append(m.*member);
    return out;
}

TEST(FocusReader, DefaultFirstUnderItsOwnNameThenLocalizedNumericOrder)
{
    const FocusReading r = readFocusModes(kData + QStringLiteral("/dnd1"));
    ASSERT_TRUE(r.modes);
    // The default mode leads whatever its name. In the rest, numbers sort by value, so 2 comes
    // before 10, where plain text order would reverse them.
    EXPECT_EQ(field(*r.modes, &FocusMode::name),
              (QStringList{QStringLiteral("방해금지 모드"), QStringLiteral("2번"), QStringLiteral("10번"),
                           QStringLiteral("수면"), QStringLiteral("업무")}));
    EXPECT_EQ(field(*r.modes, &FocusMode::symbol),
              (QStringList{QStringLiteral("moon.circle"), QStringLiteral("moon.fill"), QStringLiteral("moon.fill"),
                           QStringLiteral("bed.double.fill"), QStringLiteral("briefcase.fill")}));
    EXPECT_EQ(r.modes->first().id, QStringLiteral("com.apple.donotdisturb.mode.default"));
    EXPECT_EQ(r.active, QStringLiteral("com.apple.focus.work"));
}

TEST(FocusReader, DefaultModeAddedWhenTheFileLacksIt)
{
    const FocusReading r = readFocusModes(kData + QStringLiteral("/dnd2"));
    ASSERT_TRUE(r.modes);
    ASSERT_EQ(r.modes->size(), 2);
    EXPECT_TRUE(r.modes->at(0) == (FocusMode{QStringLiteral("com.apple.donotdisturb.mode.default"),
                                             QStringLiteral("방해금지 모드"), QStringLiteral("moon.fill")}));
    EXPECT_EQ(r.modes->at(1).name, QStringLiteral("독서"));
    EXPECT_EQ(r.active, QStringLiteral("com.apple.focus.work")) << "need not be a listed mode";
}

TEST(FocusReader, NoModeFileMeansNeitherListNorActive)
{
    const FocusReading r = readFocusModes(kData + QStringLiteral("/dnd3"));
    EXPECT_FALSE(r.modes);
    EXPECT_FALSE(r.active);
}

TEST(FocusReader, UnparsableFilesAndMissingAssertions)
{
    QTemporaryDir dir;
    // The ASSERT leaves just this lambda, not the test. Opening with WriteOnly truncates, so a
    // second call replaces the earlier contents.
    auto write = [&](const char *name, const QByteArray &bytes) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write("ModeConfigurations.json", "{not json");
    EXPECT_FALSE(readFocusModes(dir.path()).modes);

    write("ModeConfigurations.json", "[]");
    FocusReading r = readFocusModes(dir.path());
    ASSERT_TRUE(r.modes);
    // An empty array is still valid JSON, so the list is set, and its one entry is the default
    // mode that the reader adds by itself.
    EXPECT_EQ(r.modes->size(), 1);
    EXPECT_FALSE(r.active);

    // An identifier outside "storeAssertionRecords" does not count.
    write("Assertions.json", R"({"other":{"assertionDetailsModeIdentifier":"x"},"storeAssertionRecords":[]})");
    EXPECT_FALSE(readFocusModes(dir.path()).active);
}

} // namespace
} // namespace kest
