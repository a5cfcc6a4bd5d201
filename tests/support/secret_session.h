#pragma once

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

// A test that needs a private Secret Service runs itself a second time inside
// tests/platform/data/secret-session.sh, in the mode it names; the first run only checks
// that the second passed. `environment` adds to the second run's environment.
namespace kest::test {

inline bool insideSecretSession()
{
    return qEnvironmentVariableIsSet("KEST_SECRET_SESSION");
}

inline int runInSecretSession(const char *mode, const QProcessEnvironment &environment = {})
{
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment inherited = QProcessEnvironment::systemEnvironment();
    inherited.insert(environment);
    inherited.insert(QStringLiteral("KEST_SECRET_SESSION"), QString::fromLatin1(mode));
    child.setProcessEnvironment(inherited);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStringLiteral("sh"),
                {QString::fromUtf8(KEST_SECRET_SESSION_SCRIPT), QString::fromLatin1(mode),
                 QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                 QStringLiteral("--gtest_filter=%1.%2")
                     .arg(QString::fromLatin1(test->test_suite_name()), QString::fromLatin1(test->name()))});
    if (!child.waitForFinished(150000))
        return -1;
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

} // namespace kest::test

#define KEST_IN_SECRET_SESSION(mode, ...)                                         \
    if (!::kest::test::insideSecretSession()) {                                 \
        EXPECT_EQ(::kest::test::runInSecretSession(mode, ##__VA_ARGS__), 0);     \
        return;                                                                 \
    }
