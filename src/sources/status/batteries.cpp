/*
 * Lists batteries from the power supply folders in sysfs. listBatteries goes through the entries,
 * skips those without a readable capacity, and uses `scope` and `type` to tell the computer's own
 * from the peripherals'. A peripheral without a model name gets one from its HID identifiers,
 * found by climbing from its device folder through the parents, and the name then decides the
 * symbol. Paths start at SystemRoots, and nothing is kept between calls.
 */
#include "sources/status/batteries.h"

#include "sources/status/small_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kest {

namespace {

struct HidIds {
    std::optional<qint64> vendor;
    std::optional<qint64> product;
};

// HID_ID=bus:vendor:product in hexadecimal, in the uevent of the device or of one of its
// parents.
std::optional<HidIds> hidIdsIn(const QString &folder)
{
    const auto uevent = readSmallFile(folder + QStringLiteral("/uevent"), 64 * 1024);
    if (!uevent)
        return std::nullopt;
    for (const QString &line : QString::fromUtf8(*uevent).split(u'\n')) {
        if (!line.startsWith(u"HID_ID="))
            continue;
        // "HID_ID=0005:0000004C:00000269" gives vendor 0x4C and product 0x269, which
        // bluetoothDeviceName turns into "Magic Mouse". A part that is not hexadecimal leaves just
        // its own field absent.
        const QStringList parts = line.mid(7).split(u':');
        HidIds ids;
        bool ok = false;
        if (parts.size() == 3) {
            if (const qint64 v = parts.at(1).toLongLong(&ok, 16); ok)
                ids.vendor = v;
            if (const qint64 p = parts.at(2).toLongLong(&ok, 16); ok)
                ids.product = p;
        }
        // The first HID_ID line settles the search: even a malformed one returns, with both fields
        // absent, and findHidIds then climbs no further.
        return ids;
    }
    return std::nullopt;
}

HidIds findHidIds(const SystemRoots &roots, const QString &supply)
{
    // Both paths are made canonical, since sysfs is full of links and the prefix test in the loop
    // compares plain text.
    const QString sysTop = QFileInfo(roots.sys).canonicalFilePath();
    QString folder = QFileInfo(supply + QStringLiteral("/device")).canonicalFilePath();
    // A supply without a `device` link gives an empty path and skips the loop. Otherwise the climb
    // ends at the sysfs root, outside it, or after 32 folders.
    for (int depth = 0; depth < 32 && !folder.isEmpty() && folder != sysTop && folder.startsWith(sysTop); ++depth) {
        if (const auto ids = hidIdsIn(folder))
            return *ids;
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    return {};
}

QString localized(const char *korean)
{
    // The Korean text is the lookup key and comes back unchanged when no translation is installed.
    return QCoreApplication::translate("Sampler", korean);
}

} // namespace

QString bluetoothDeviceName(std::optional<qint64> vendor, std::optional<qint64> product)
{
    // Both vendor numbers share one product table. An absent product, or one not in the table,
    // falls through to the general name.
    if (vendor && (*vendor == 0x05AC || *vendor == 0x004C) && product) {
        switch (*product) {
        case 0x0265:
        case 0x0324:
            return QStringLiteral("Magic Trackpad");
        case 0x0269:
        case 0x030D:
            return QStringLiteral("Magic Mouse");
        case 0x0267:
        case 0x026C:
        case 0x029A:
        case 0x029C:
        case 0x029F:
        case 0x0320:
        case 0x0321:
        case 0x0322:
            return QStringLiteral("Magic Keyboard");
        default:
            break;
        }
    }
    return localized("블루투스 기기");
}

QString batterySymbol(const QString &name)
{
    const QString n = name.toLower();
    auto has = [&](const QString &word) { return n.contains(word); };
    // The first match wins, so "Keyboard with Trackpad" gets the trackpad symbol; reordering these
    // tests changes the result for such names.
    if (has(QStringLiteral("trackpad")) || has(localized("트랙패드")))
        return QStringLiteral("rectangle.and.hand.point.up.left");
    if (has(QStringLiteral("keyboard")) || has(localized("키보드")))
        return QStringLiteral("keyboard");
    if (has(QStringLiteral("mouse")) || has(localized("마우스")) || has(QStringLiteral("mx")))
        return QStringLiteral("computermouse");
    return QStringLiteral("dot.radiowaves.left.and.right");
}

QList<Battery> listBatteries(const SystemRoots &roots, const std::optional<QString> &computerName)
{
    const QString base = roots.sys + QStringLiteral("/class/power_supply");
    const QStringList entries =
        QDir(base).entryList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QList<Battery> own, peripherals;
    for (const QString &entry : entries) {
        const QString supply = base + u'/' + entry;
        // Supplies without a charge level, such as a mains adapter, normally have no capacity file
        // and drop out here.
        const auto percent = readInteger(supply + QStringLiteral("/capacity"));
        if (!percent)
            continue;
        const auto type = readTrimmedText(supply + QStringLiteral("/type"));
        const auto scope = readTrimmedText(supply + QStringLiteral("/scope"));
        // Scope is tested first, so a peripheral is listed whatever its type. An absent scope is
        // unequal to "Device" and counts as the system's in the branch below.
        if (scope == QStringLiteral("Device")) {
            // A peripheral's charging state is not reported; the tablet shows only its level.
            Battery b;
            if (auto model = readTrimmedText(supply + QStringLiteral("/model_name")))
                b.name = *model;
            else {
                const HidIds ids = findHidIds(roots, supply);
                b.name = bluetoothDeviceName(ids.vendor, ids.product);
            }
            b.percent = *percent;
            b.symbol = batterySymbol(b.name);
            peripherals.append(b);
        } else if (type == QStringLiteral("Battery") && (!scope || scope == QStringLiteral("System"))) {
            Battery b;
            b.name = computerName.value_or(localized("컴퓨터"));
            b.percent = *percent;
            // Only the exact word counts: "Full", "Discharging" or a missing status file all give
            // false.
            b.charging = readTrimmedText(supply + QStringLiteral("/status")) == QStringLiteral("Charging");
            b.symbol = QStringLiteral("laptopcomputer");
            own.append(b);
        }
    }
    return own + peripherals;
}

} // namespace kest
