#include "app/tray_icon.h"

#include "app/ui_text.h"

#include <QMenu>

namespace kest {

TrayIcon::TrayIcon(Server &server, MenuActions actions, QObject *parent)
    : QObject(parent)
    , content_(server, std::move(actions))
    , icon_(appIcon())
{
    icon_.setToolTip(uiText("Kestovar"));
    icon_.setContextMenu(content_.menu());
    // A left click opens the same menu where the tray reports clicks instead of showing it.
    connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            content_.menu()->popup(icon_.geometry().bottomLeft());
    });
    icon_.show();
}

QIcon TrayIcon::appIcon()
{
    return QIcon(QStringLiteral(":/kestovar/com.tarnex.morvanel.helper.svg"));
}

} // namespace kest
