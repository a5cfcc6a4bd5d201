#pragma once

#include "support/local_http_server.h"
#include "support/wait.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <memory>

// Real peers for the update check, started by the tests on loopback and in temporary
// folders: Python's HTTP server and a private session bus with python-dbusmock's
// notification service.
namespace kest::test {

// A support folder served by Python's own file server.
class SupportSite {
public:
    SupportSite()
    {
        QDir(root_.path()).mkpath(QStringLiteral("kestovar-support"));
        setBody(R"({"mac":"1.10","notes":"x"})");
        server_ = std::make_unique<LocalServer>(QStringList{
            QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"), QStringLiteral("--bind"),
            QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), root_.path()});
    }
    void setBody(const QByteArray &body)
    {
        QFile file(root_.filePath(QStringLiteral("kestovar-support/version.json")));
        file.open(QIODevice::WriteOnly);
        file.write(body);
    }
    QUrl page() const { return server_->url(QStringLiteral("kestovar-support/")); }
    int port() const { return server_->port(); }

private:
    QTemporaryDir root_;
    std::unique_ptr<LocalServer> server_;
};

// A private session bus with the notification service stood in for by python-dbusmock,
// which logs every call it receives.
class NotificationBus {
public:
    NotificationBus()
    {
        daemon_.start(QStringLiteral("/usr/bin/dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                       QStringLiteral("--address=unix:dir=") + dir_.path()});
        if (daemon_.waitForReadyRead(15000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        name_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    ~NotificationBus()
    {
        QDBusConnection::disconnectFromBus(name_);
        for (QProcess *p : {&mock_, &daemon_}) {
            p->kill();
            p->waitForFinished();
        }
    }
    bool startNotificationService()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        mock_.setProcessEnvironment(env);
        mock_.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                     QStringLiteral("notification_daemon"), QStringLiteral("-l"), log()});
        return test::waitUntil(
            [&] { return connection().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")); },
            std::chrono::seconds(20));
    }
    QDBusConnection connection() const { return QDBusConnection::connectToBus(address_, name_); }
    QString address() const { return address_; }
    // The Notify calls the service received, one line each.
    QStringList notifyCalls() const
    {
        QFile file(log());
        file.open(QIODevice::ReadOnly);
        QStringList calls;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.contains(" Notify "))
                calls.append(QString::fromUtf8(line));
        }
        return calls;
    }

private:
    QString log() const { return dir_.filePath(QStringLiteral("calls.log")); }

    QTemporaryDir dir_;
    QProcess daemon_;
    QProcess mock_;
    QString address_;
    QString name_;
};

} // namespace kest::test
