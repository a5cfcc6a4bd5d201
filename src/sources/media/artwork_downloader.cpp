/*
 * Fetches a picture for a caller that blocks until the answer arrives. The address check and the
 * request are made on the calling thread; the transfer itself runs on the network manager's
 * thread. Success, failure and an abort for size or time all end in the finished handler, which
 * hands back the bytes or none.
 */
#include "sources/media/artwork_downloader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace kest {

ArtworkDownloader::ArtworkDownloader() : ArtworkDownloader(Options()) {}

// m_hop is built from m_network's pointer, so m_network has to stay declared before it.
ArtworkDownloader::ArtworkDownloader(Options options)
    : m_options(std::move(options))
    , m_network(std::make_unique<QNetworkAccessManager>())
    , m_hop(m_network.get())
{
}

ArtworkDownloader::~ArtworkDownloader()
{
    // Waiting callers are released while the hop and the manager still exist.
    close();
}

void ArtworkDownloader::close()
{
    m_hop.close();
}

std::optional<QByteArray> ArtworkDownloader::download(const QUrl &address) const
{
    const QString scheme = address.scheme();
    if (!address.isValid() || address.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return std::nullopt;

    QNetworkRequest request(address);
    // This limit restarts whenever data moves, so a slow trickle could outlast it; the deadline
    // timer below bounds the whole transfer.
    request.setTransferTimeout(int(m_options.timeout.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (m_options.tls)
        request.setSslConfiguration(*m_options.tls);

    using Body = std::optional<QByteArray>;
    // On the downloader's own thread; the network manager is the hop's context, so this runs
    // only while it exists, and its replies go with it.
    auto start = [network = m_network.get(), request, timeout = m_options.timeout,
                  maxBytes = m_options.maxBytes](const std::function<void(Body)> &finish) {
        QNetworkReply *reply = network->get(request);
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
            // total is -1 while the size is unknown, and then only the bytes received count.
            if (received > maxBytes || total > maxBytes)
                reply->abort();
        });
        auto *deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
        deadline->start(timeout);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, finish, maxBytes] {
            Body body;
            if (reply->error() == QNetworkReply::NoError)
                body = reply->readAll();
            reply->deleteLater();
            // A body of exactly maxBytes is accepted; one byte more gives none.
            finish(body && body->size() <= maxBytes ? body : std::nullopt);
        });
    };
    // A wait ended without an answer and a transfer that gave none both come out as none.
    return m_hop.await<Body>(std::move(start)).value_or(std::nullopt);
}

} // namespace kest
