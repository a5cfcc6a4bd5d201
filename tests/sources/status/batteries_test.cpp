/*
 * Checks the battery list built from a system tree, and the two lookups that give a device its
 * name and its symbol. The first test goes the whole way through Sampler to the encoded JSON, so
 * order, filtering and field values are pinned at once. The others call the functions directly,
 * with a roots struct or a table of cases.
 */
#include "sources/status/batteries.h"
#include "sources/status/sampler.h"
#include "sources/status/fixture_tree.h"

#include <gtest/gtest.h>

using namespace kest;

TEST(Batteries, FixtureSystem)
{
    const QString root = test::fixture("power");
    SamplerSetup setup;
    setup.roots.sys = root + QStringLiteral("/sys");
    setup.roots.etc = root + QStringLiteral("/etc");
    const auto text = json::encode(Sampler(setup).batteries());
    ASSERT_TRUE(text);
    // The computer's battery first; the mains supply and a battery reporting no level are
    // left out. Peripherals never report charging, and a named device keeps its name.
    EXPECT_EQ(QString::fromUtf8(*text),
              QStringLiteral(R"([{"name":"Kest Laptop","percent":81,"charging":true,"symbol":"laptopcomputer"},)"
                             R"({"name":"Magic Keyboard","percent":64,"charging":false,"symbol":"keyboard"},)"
                             R"({"name":"MX Master 3","percent":50,"charging":false,"symbol":"computermouse"},)"
                             R"({"name":"블루투스 기기","percent":12,"charging":false,)"
                             R"("symbol":"dot.radiowaves.left.and.right"}])"));
}

TEST(Batteries, ComputerWithoutAName)
{
    const QString root = test::fixture("power");
    // Only the second root, sys, is set and no computer name is passed, so the first battery has
    // to take the fallback name.
    const QList<Battery> list = listBatteries(SystemRoots{{}, root + QStringLiteral("/sys"), {}, {}, {}}, std::nullopt);
    ASSERT_FALSE(list.isEmpty());
    EXPECT_EQ(list.first().name, QStringLiteral("컴퓨터"));
}

TEST(Batteries, NoPowerSupplies)
{
    SystemRoots roots;
    roots.sys = QStringLiteral("/nonexistent");
    // A missing folder gives an empty list, and a known computer name adds no entry by itself.
    EXPECT_TRUE(listBatteries(roots, QStringLiteral("x")).isEmpty());
}

TEST(Batteries, NamesFromIdentifiers)
{
    struct Case {
        std::optional<qint64> vendor, product;
        const char *name;
    };
    // Vendor and product have to match together: 0x029C is a keyboard under 0x004C, but gets the
    // general name under 0x046D or with no vendor. A missing half is treated like an unknown one.
    const Case cases[] = {
        {0x004C, 0x029C, "Magic Keyboard"}, {0x05AC, 0x0265, "Magic Trackpad"}, {0x05AC, 0x0324, "Magic Trackpad"},
        {0x004C, 0x030D, "Magic Mouse"},    {0x05AC, 0x0322, "Magic Keyboard"}, {0x004C, 0x9999, "블루투스 기기"},
        {0x046D, 0x029C, "블루투스 기기"},   {std::nullopt, 0x029C, "블루투스 기기"}, {0x004C, std::nullopt, "블루투스 기기"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bluetoothDeviceName(c.vendor, c.product), QString::fromUtf8(c.name)) << c.name;
}

TEST(Batteries, SymbolsFromNames)
{
    struct Case {
        const char *name, *symbol;
    };
    // The symbol depends on the name alone, in English or Korean. A name that no rule matches, the
    // empty one included, gets the general wireless symbol.
    const Case cases[] = {
        {"Magic Trackpad", "rectangle.and.hand.point.up.left"},
        {"Magic Keyboard with Trackpad", "rectangle.and.hand.point.up.left"}, // the first rule wins
        {"Magic Keyboard", "keyboard"},
        {"민수의 키보드", "keyboard"},
        {"MX Master 3", "computermouse"},
        {"MX Keys", "computermouse"}, // no keyboard word in it, so "mx" decides
        {"Magic Mouse", "computermouse"},
        {"무선 마우스", "computermouse"},
        {"트랙패드", "rectangle.and.hand.point.up.left"},
        {"AirPods Pro", "dot.radiowaves.left.and.right"},
        {"", "dot.radiowaves.left.and.right"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(batterySymbol(QString::fromUtf8(c.name)), QString::fromLatin1(c.symbol)) << c.name;
}
