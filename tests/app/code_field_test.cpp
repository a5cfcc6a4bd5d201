#include "app/code_field.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kest {
namespace {

TEST(CodeField, TypedTextTakesTheDisplayForm)
{
    struct Case {
        const char *typed;
        const char *shown;
    };
    const Case cases[] = {
        {"abcd efgh", "ABCD-EFGH"},   // lower case with a space
        {"ABCD-EFGH", "ABCD-EFGH"},   // already in display form
        {"abcdefghjk", "ABCD-EFGH"},  // ten letters cut to eight
        {"abc", "ABC"},               // only upper-cased
        {"ABCD-", "ABCD"},            // a hyphen after four characters vanishes
        {"abcd-e", "ABCD-E"},         // and comes back in front of the fifth
        {"IL0O1 ab", "AB"},           // characters outside the code's alphabet vanish
    };
    for (const Case &c : cases) {
        QLineEdit field;
        bindCodeFormatting(field);
        QTest::keyClicks(&field, QString::fromUtf8(c.typed));
        EXPECT_EQ(field.text().toStdString(), c.shown) << c.typed;
        EXPECT_EQ(field.cursorPosition(), field.text().size()) << c.typed;
    }
}

TEST(CodeField, AnEqualTextIsNotWrittenBack)
{
    QLineEdit field;
    field.setText(QStringLiteral("ABCD-EFGH"));
    QSignalSpy changes(&field, &QLineEdit::textChanged);
    formatCodeBinding(field.text(), field);
    EXPECT_EQ(changes.count(), 0);
    formatCodeBinding(QStringLiteral("abcd-efgh"), field);
    EXPECT_EQ(changes.count(), 0) << "the display form equals the field's text";
    field.setText(QStringLiteral("abcd"));
    formatCodeBinding(field.text(), field);
    EXPECT_EQ(field.text(), QStringLiteral("ABCD"));
}

} // namespace
} // namespace kest
