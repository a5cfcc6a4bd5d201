/*
 * Runs a Python server as a child process and talks to it through files: tests write the scenario,
 * and the server's log tells them what arrived. The constructor makes the certificates if HTTPS is
 * wanted, writes an empty scenario, starts the script and reads the ports from its first line of
 * output. A step that fails ends the constructor early with the ports at zero, so callers must
 * check running() before anything else. The log readers open and parse the whole file again on
 * each call, so their results grow as requests come in.
 */
#pragma once

#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringList>
#include <QTemporaryDir>

// The stand-in NAS (fake_dsm.py) on 127.0.0.1, with a test certificate authority of its own
// made by openssl, its scenario file and its request log in a temporary folder.
namespace kest::test {

class FakeDsm {
public:
    explicit FakeDsm(bool https = false)
    {
        if (https && !makeCertificates())
            return;
        // Written before the start, so the script finds a file at the path it is given.
        setScenario({});
        // Beside this header, whichever test folder includes it.
        const QString script = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("fake_dsm.py"));
        QStringList args{script, path("scenario.json"), path("requests.log")};
        if (https)
            args << path("server.pem") << path("server.key");
        process_.start(QStringLiteral("/usr/bin/python3"), args);
        // The first output doubles as the sign that the server is up; after 15 s without any, the
        // ports stay zero.
        if (!process_.waitForReadyRead(15000))
            return;
        // One line of JSON with the keys "http" and "https"; a missing key reads as port 0.
        const QJsonObject ports = QJsonDocument::fromJson(process_.readLine()).object();
        httpPort_ = ports.value(QStringLiteral("http")).toInt();
        httpsPort_ = ports.value(QStringLiteral("https")).toInt();
    }
    ~FakeDsm()
    {
        process_.kill();
        // Waits for the process to be gone before the members, and with them the folder it writes
        // to, are destroyed.
        process_.waitForFinished();
    }
    bool running() const { return httpPort_ != 0; }

    // "127.0.0.1:port", as a user would type it.
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(httpPort_); }
    QString httpsAddress() const { return QStringLiteral("https://127.0.0.1:%1").arg(httpsPort_); }

    // Trusts the test authority, as the system trusts its own.
    QSslConfiguration trustingTls() const
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Replaces the list of authorities in this copy, so a connection using it trusts the test
        // authority alone. The default configuration is untouched.
        tls.setCaCertificates(QSslCertificate::fromPath(path("ca.pem")));
        return tls;
    }

    void setScenario(const QJsonObject &scenario)
    {
        // QSaveFile writes to a temporary file and renames it on commit. A server reading at that
        // moment gets the old scenario or the new one, not a half-written mix, so the scenario can
        // change while it runs.
        QSaveFile file(path("scenario.json"));
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(scenario).toJson());
        file.commit();
    }

    // The request lines received so far ("GET /webapi/…?… HTTP/1.1").
    QStringList requests() const { return lines({QStringLiteral("GET "), QStringLiteral("POST ")}); }
    // The log's lines that begin with one of `prefixes`, in the order received.
    QStringList lines(const QStringList &prefixes) const
    {
        QFile file(path("requests.log"));
        QStringList found;
        if (!file.open(QIODevice::ReadOnly))
            return found; // nothing received yet
        // A line is added once for each prefix it matches, so overlapping prefixes would list it
        // twice.
        for (const QByteArray &bytes : file.readAll().split('\n')) {
            const QString line = QString::fromUtf8(bytes);
            for (const QString &prefix : prefixes)
                if (line.startsWith(prefix))
                    found.append(line);
        }
        return found;
    }
    // Counts the request lines that hold the fragment, not its occurrences: a line with it twice
    // adds 1.
    int count(const QString &fragment) const
    {
        int n = 0;
        for (const QString &line : requests())
            n += line.contains(fragment);
        return n;
    }
    // The login forms received, decoded by Python's own form reader, fields in order.
    QList<QJsonObject> forms() const
    {
        QList<QJsonObject> found;
        // The five characters cut off are the "FORM " mark; the rest of the line is one JSON
        // object.
        for (const QString &line : lines({QStringLiteral("FORM ")}))
            found.append(QJsonDocument::fromJson(line.mid(5).toUtf8()).object());
        return found;
    }
    QStringList formKeys(int index) const
    {
        // An index past the last form gives an empty line, and so an empty list of keys.
        const QString line = lines({QStringLiteral("FORM ")}).value(index);
        QStringList keys;
        // Keys in the order sent: the JSON text keeps it, QJsonObject does not.
        const QJsonObject form = QJsonDocument::fromJson(line.mid(5).toUtf8()).object();
        for (const QString &key : form.keys())
            keys.append(key);
        // Sorts by where each key, with its quotes and colon, first stands in the raw text. Quotes
        // inside a JSON value are escaped, so a value that contains a key's name is not mistaken
        // for the key.
        std::sort(keys.begin(), keys.end(), [&](const QString &a, const QString &b) {
            return line.indexOf(QLatin1Char('"') + a + QStringLiteral("\":"))
                 < line.indexOf(QLatin1Char('"') + b + QStringLiteral("\":"));
        });
        return keys;
    }
    QString logText() const
    {
        QFile file(path("requests.log"));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

    QString path(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }

private:
    bool run(const QStringList &args)
    {
        QProcess openssl;
        // Lets the arguments use bare names such as ca.key, which are then created in the
        // temporary folder.
        openssl.setWorkingDirectory(dir_.path());
        openssl.start(QStringLiteral("openssl"), args);
        // A program that cannot be started also ends up false here, as does one still running
        // after 30 s.
        return openssl.waitForFinished(30000) && openssl.exitCode() == 0;
    }
    // Takes three openssl runs, the first failure stopping the rest: a self-signed authority, a
    // key and signing request for the server, and the request signed by that authority. The later
    // runs read files that the earlier ones wrote, so the order is fixed.
    bool makeCertificates()
    {
        QFile ext(path("ext.cnf"));
        ext.open(QIODevice::WriteOnly);
        // The alternative name carries the IP address, so the certificate matches the host in
        // httpsAddress().
        ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
        // Closing flushes the text to disk before openssl reads it.
        ext.close();
        // With -nodes the keys are stored without a passphrase, so no run stops to ask for one.
        const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        return run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                   + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                 QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                                 QStringLiteral("-subj"), QStringLiteral("/CN=Test NAS authority"),
                                 QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                 QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")})
            && run(QStringList{QStringLiteral("req")} + ec
                   + QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                                 QStringLiteral("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")})
            && run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                    QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                    QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.pem"),
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("ext.cnf")});
    }

    // Declared before the process, so it is destroyed after it.
    QTemporaryDir dir_;
    QProcess process_;
    // Zero means that the server never reported its ports; running() relies on it.
    int httpPort_ = 0;
    int httpsPort_ = 0;
};

} // namespace kest::test
