/*
 * Checks the TLS settings of the pre-shared-key link, first as values in a QSslConfiguration and
 * then in a real handshake. PskServer runs the openssl command-line tool as the server, and
 * handshake() connects a QSslSocket to it with the parameters made by Pairing::tlsParameters. The
 * server's port has to be known before the client connects, so the PskServer constructor blocks
 * until it has read it. The last test derives two keys and compares a matching pair with a
 * differing one.
 */
#include "protocol/pairing.h"
#include "protocol/tls_parameters.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslPreSharedKeyAuthenticator>
#include <QSslSocket>

#include <gtest/gtest.h>

namespace kest {
namespace {

TEST(TlsParameters, ConfigurationOffersOnlyThePskSuiteOverTls12)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    ASSERT_TRUE(applyTlsParameters(TlsParameters{}, configuration));
    EXPECT_EQ(configuration.protocol(), QSsl::TlsV1_2);
    // An assertion that stops the test, because front() on an empty list is undefined.
    ASSERT_EQ(configuration.ciphers().size(), 1);
    EXPECT_EQ(configuration.ciphers().front().name(), QStringLiteral("PSK-AES128-GCM-SHA256"));
    // A plain PSK suite exchanges no certificates, so there is none to verify; the shared key
    // takes that role.
    EXPECT_EQ(configuration.peerVerifyMode(), QSslSocket::VerifyNone);
}

TEST(TlsParameters, UnknownSuiteLeavesTheConfigurationUntouched)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    const QSslConfiguration before = configuration;
    TlsParameters parameters;
    parameters.cipher = QStringLiteral("NO-SUCH-SUITE");
    EXPECT_FALSE(applyTlsParameters(parameters, configuration));
    EXPECT_EQ(configuration, before);
    // VerifyNone is what a successful call sets, so this shows that the refused call did not
    // switch peer verification off on its way out.
    EXPECT_NE(configuration.peerVerifyMode(), QSslSocket::VerifyNone);
}

// A stand-in tablet: openssl s_server speaking TLS 1.2 with only the PSK suite.
class PskServer {
public:
    // Port 0 lets the system pick a free port, so the real number has to be read from the tool's
    // ACCEPT line. The key is passed as hex, as -psk expects. With -naccept 1 the server takes one
    // connection and ends, so each handshake needs its own PskServer.
    explicit PskServer(const QByteArray &key)
    {
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.start(QStringLiteral("openssl"),
                      {QStringLiteral("s_server"), QStringLiteral("-accept"),
                       QStringLiteral("127.0.0.1:0"), QStringLiteral("-nocert"),
                       QStringLiteral("-psk"), QString::fromLatin1(key.toHex()),
                       QStringLiteral("-psk_identity"), QStringLiteral("plorvane"),
                       QStringLiteral("-cipher"), QStringLiteral("PSK-AES128-GCM-SHA256"),
                       QStringLiteral("-tls1_2"), QStringLiteral("-naccept"), QStringLiteral("1")});
        QByteArray seen;
        const QRegularExpression accept(QStringLiteral("ACCEPT 127\\.0\\.0\\.1:(\\d+)"));
        // Output can come in pieces, so it is collected in seen and matched as a whole. Without a
        // match the loop ends once a wait brings no new output, at the latest after ten seconds,
        // and port_ stays 0.
        while (server_.waitForReadyRead(10000)) {
            seen += server_.readAll();
            const auto match = accept.match(QString::fromLatin1(seen));
            if (match.hasMatch()) {
                port_ = match.captured(1).toUShort();
                break;
            }
        }
    }
    // The server may still be running, for example when no client ever connected. Waiting after
    // the kill lets the process end before QProcess is destroyed.
    ~PskServer()
    {
        server_.kill();
        server_.waitForFinished();
    }
    quint16 port() const { return port_; }

private:
    QProcess server_;
    quint16 port_ = 0;
};

// Returns the negotiated suite's name, or a text naming the step that failed, so a server that did
// not start is not mistaken for a refused key.
QString handshake(const QByteArray &serverKey, const QByteArray &clientKey)
{
    PskServer server(serverKey);
    if (server.port() == 0)
        return QStringLiteral("no server");

    const TlsParameters parameters = Pairing::tlsParameters(clientKey);
    QSslSocket socket;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    if (!applyTlsParameters(parameters, configuration))
        return QStringLiteral("no configuration");
    socket.setSslConfiguration(configuration);
    // The connection is direct because the authenticator has to be filled in before the signal
    // returns; a queued slot would run too late for the handshake.
    QObject::connect(&socket, &QSslSocket::preSharedKeyAuthenticationRequired, &socket,
                     [&](QSslPreSharedKeyAuthenticator *authenticator) {
                         authenticator->setIdentity(parameters.identity);
                         authenticator->setPreSharedKey(parameters.key);
                     },
                     Qt::DirectConnection);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.port());
    if (!socket.waitForEncrypted(10000))
        return QStringLiteral("failed");
    return socket.sessionCipher().name();
}

TEST(TlsParameters, HandshakeSucceedsOnlyWithTheSameDerivedKey)
{
    ASSERT_TRUE(QSslSocket::isFeatureSupported(QSsl::SupportedFeature::Psk));

    const QByteArray salt = "test-salt-nineteen!";
    // The two codes differ in their last letter only, h against j, and share the salt, so any
    // difference between the keys comes from the code.
    const auto key = Pairing::deriveKey(u"abcd-efgh", salt);
    const auto other = Pairing::deriveKey(u"abcd-efgj", salt);
    ASSERT_TRUE(key && other);

    EXPECT_EQ(handshake(*key, *key), QStringLiteral("PSK-AES128-GCM-SHA256"));
    EXPECT_EQ(handshake(*key, *other), QStringLiteral("failed"));
}

} // namespace
} // namespace kest
