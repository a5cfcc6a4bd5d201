#pragma once

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace kest::test {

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

} // namespace kest::test
