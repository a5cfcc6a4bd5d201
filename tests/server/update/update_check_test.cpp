#include "support/wait.h"
#include "server/update/update.h"
#include "server/update/update_checker.h"
#include "server/update/update_loop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace kest {
namespace {

using namespace std::chrono_literals;

// A Python HTTP server on 127.0.0.1 at a port the system picks, stopped with the object.
class LocalServer {
public:
    explicit LocalServer(const QStringList &args)
    {
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-u")} + args);
        // Python's file server says "... port N (...)"; the status server prints the bare number.
        const QRegularExpression portText(QStringLiteral("(?:\\bport |^)(\\d+)\\b"),
                                          QRegularExpression::MultilineOption);
        QByteArray seen;
        while (port_ == 0 && process_.waitForReadyRead(15000)) {
            seen += process_.readAllStandardOutput();
            const QRegularExpressionMatch m = portText.match(QString::fromUtf8(seen));
            if (m.hasMatch() && seen.contains('\n'))
                port_ = m.captured(1).toInt();
        }
    }
    ~LocalServer()
    {
        process_.kill();
        process_.waitForFinished();
    }
    int port() const { return port_; }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(port_).arg(path));
    }

private:
    QProcess process_;
    int port_ = 0;
};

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

// What one check finds; a check that never answers fails the test.
std::optional<QString> checkOnce(const QUrl &versionFile, const QString &current)
{
    UpdateChecker checker(versionFile, current);
    bool answered = false;
    std::optional<QString> found;
    checker.check([&](std::optional<QString> v) {
        answered = true;
        found = v;
    });
    if (!test::waitUntil([&] { return answered; }, 30s))
        ADD_FAILURE() << "no answer from " << versionFile.toString().toStdString();
    return found;
}

TEST(UpdateCheck, ReadsTheVersionFileBesideTheSupportPage)
{
    SupportSite site;
    ASSERT_NE(site.port(), 0);
    const QUrl file = Update::versionFile(site.page());
    EXPECT_EQ(checkOnce(file, QStringLiteral("1.9")), QString(QStringLiteral("1.10")));
    EXPECT_EQ(checkOnce(file, QStringLiteral("1.10")), std::nullopt);
    site.setBody(R"({"mac":1.2})");
    EXPECT_EQ(checkOnce(file, QStringLiteral("1.0")), std::nullopt);
    EXPECT_EQ(checkOnce(site.page().resolved(QUrl(QStringLiteral("missing.json"))), QStringLiteral("0")),
              std::nullopt)
        << "404";
    EXPECT_EQ(checkOnce(QUrl(), QStringLiteral("0")), std::nullopt) << "the check is off";
}

TEST(UpdateCheck, OnlyStatus200Counts)
{
    LocalServer server({QStringLiteral(KEST_TEST_DATA "/status_server.py")});
    ASSERT_NE(server.port(), 0);
    EXPECT_EQ(checkOnce(server.url(QStringLiteral("200/version.json")), QStringLiteral("1.0")),
              QString(QStringLiteral("9.9")));
    for (const char *status : {"201", "203", "304", "404", "500"})
        EXPECT_EQ(checkOnce(server.url(QLatin1String(status) + QStringLiteral("/version.json")), QStringLiteral("1.0")),
                  std::nullopt)
            << status;
}

TEST(UpdateLoop, ChecksOnceAtOnceThenEveryPeriod)
{
    SupportSite site;
    ASSERT_NE(site.port(), 0);
    UpdateChecker checker(Update::versionFile(site.page()), QStringLiteral("1.9"));
    UpdateLoop loop(checker, 400ms);
    QStringList found;
    QObject::connect(&loop, &UpdateLoop::found, [&](const QString &v) { found.append(v); });
    loop.start();
    EXPECT_TRUE(found.isEmpty()) << "the first check waits for the main thread to be free";
    ASSERT_TRUE(test::waitUntil([&] { return found.size() == 1; }));
    EXPECT_EQ(found.front(), QStringLiteral("1.10"));
    site.setBody(R"({"mac":"1.11"})");
    ASSERT_TRUE(test::waitUntil([&] { return found.size() == 2; }));
    EXPECT_EQ(found.back(), QStringLiteral("1.11"));
    site.setBody(R"({"mac":"1.0"})");
    test::spin(1200ms);
    EXPECT_EQ(found.size(), 2) << "checks that find nothing newer report nothing";
}

} // namespace
} // namespace kest
