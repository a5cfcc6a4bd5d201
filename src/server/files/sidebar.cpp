/*
 * Builds the sidebar by joining groups that are gathered separately and keep a fixed order. A
 * group whose source cannot be read comes back empty, so the other groups still appear and the "/"
 * entry is there regardless. Each entry is made by makeDesktopItem from a path, a display name and
 * a kind. This code keeps no result between calls.
 */
#include "server/files/sidebar.h"

#include "platform/natural_collator.h"
#include "server/files/desktop_item.h"
#include "server/files/directory_entries.h"
#include "server/files/path_rule.h"

#include <QFileInfo>

#include <algorithm>

namespace kest {

namespace {

QList<DesktopItem> volumeItems(const FileServices &services)
{
    QList<DesktopItem> external, network;
    const auto volumes = services.volumes->mountedVolumes();
    if (!volumes)
        return {};
    for (const MountedVolume &v : *volumes) {
        if (!v.isBrowsable || v.isRootFileSystem)
            continue;
        // Only a volume known not to be local counts as network; one that does not say is treated
        // as local.
        const bool isNetwork = v.isLocal.has_value() && !*v.isLocal;
        // Internal local volumes are left out, while an unknown isInternal keeps the volume in. A
        // network volume is never dropped for this flag.
        if (!isNetwork && v.isInternal.value_or(false))
            continue;
        const QString name = v.name.value_or(lastPathComponent(v.path));
        if (isNetwork)
            network.append(makeDesktopItem(v.path, name, DesktopItem::kindNetwork.toString(), services));
        else
            external.append(makeDesktopItem(v.path, name, DesktopItem::kindVolume.toString(), services));
    }
    // Two lists are filled so that external volumes come first however the mounts are interleaved.
    return external + network;
}

QList<DesktopItem> desktopFolderItems(const FileServices &services)
{
    const auto desktop = services.folders->desktop();
    if (!desktop)
        return {};
    auto entries = listDirectory(*desktop);
    if (!entries)
        return {};

    const QCollator collator = naturalCollator(services.locale);
    // Stable, so names the collator holds equal keep the order of the listing.
    std::stable_sort(entries->begin(), entries->end(), [&](const DirectoryEntry &a, const DirectoryEntry &b) {
        return collator.compare(a.name, b.name) < 0;
    });

    QList<DesktopItem> items;
    for (const DirectoryEntry &e : *entries) {
        // The unknowns fall opposite ways: an entry not known to be a directory is skipped, but a
        // directory not known to be a package stays.
        if (!e.isDirectory.value_or(false) || e.isPackage.value_or(false))
            continue;
        items.append(makeDesktopItem(e.path, e.name, DesktopItem::kindFolder.toString(), services));
    }
    return items;
}

QList<DesktopItem> standardFolderItems(const FileServices &services)
{
    const std::pair<UserFolders::Standard, QString> folders[] = {
        {UserFolders::Standard::Documents, QStringLiteral("문서")},
        {UserFolders::Standard::Pictures, QStringLiteral("사진")},
        {UserFolders::Standard::Movies, QStringLiteral("동영상")},
        {UserFolders::Standard::Music, QStringLiteral("음악")},
        {UserFolders::Standard::Downloads, QStringLiteral("다운로드")},
    };
    QList<DesktopItem> items;
    for (const auto &[which, label] : folders) {
        const auto path = services.folders->standard(which);
        if (!path || !QFileInfo::exists(*path))
            continue;
        items.append(makeDesktopItem(*path, label, DesktopItem::kindFolder.toString(), services));
    }
    return items;
}

} // namespace

QList<DesktopItem> listDesktopItems(const FileServices &services)
{
    const QString startupName = services.volumes->startupVolumeName().value_or(QStringLiteral("Macintosh HD"));
    QList<DesktopItem> items{
        makeDesktopItem(QStringLiteral("/"), startupName, DesktopItem::kindVolume.toString(), services)};
    items += volumeItems(services);
    items += desktopFolderItems(services);
    items += standardFolderItems(services);
    return items;
}

} // namespace kest
