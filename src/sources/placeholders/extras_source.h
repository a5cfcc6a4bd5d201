#pragma once

#include "protocol/model/message.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

namespace kest {

// Stand-in: keeps an empty extras record and sends it, with no recent files and no
// downloads (and no clipboard, none being captured), only when asked to resend.
class ExtrasSource : public QObject {
    Q_OBJECT
public:
    explicit ExtrasSource(QObject *parent = nullptr) : QObject(parent) {}

    std::function<void(const Message &)> send = [](const Message &) {};
    std::function<bool()> active = [] { return false; };
    std::function<std::optional<NASInfo>()> nasInfo = [] { return std::optional<NASInfo>{}; };
    QSet<QString> wanted;

    void wantedChanged(const QSet<QString> &old) { (void)old; }
    void resendAll()
    {
        Extras extras;
        extras.nas = nasInfo();
        send(msg::Extras{extras});
        send(msg::RecentFiles{});
        send(msg::Downloads{});
    }
    void handle(const Message &message) { (void)message; }
};

} // namespace kest
