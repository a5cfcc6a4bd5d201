#pragma once

#include "sources/media/main_thread_hop.h"

#include <QByteArray>
#include <QSslConfiguration>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace kest {

// Cover pictures over HTTP(S) for the media worker. The transfers run on a network manager
// of the thread that made the downloader (the main thread); a worker asking for a picture
// waits for the bytes to be handed back without running an event loop of its own, so no
// other body queued on that worker runs inside its wait. Each transfer gives up after the
// time limit or past the size limit; closing the downloader ends the waits at once.
class ArtworkDownloader {
public:
    struct Options {
        std::chrono::milliseconds timeout = std::chrono::seconds(20);
        qint64 maxBytes = 32 * 1024 * 1024;
        // Certificate checks stay on; tests add their own authority here.
        std::optional<QSslConfiguration> tls;
    };

    // Made on the thread whose event loop runs the transfers.
    ArtworkDownloader();
    explicit ArtworkDownloader(Options options);
    ~ArtworkDownloader();
    ArtworkDownloader(const ArtworkDownloader &) = delete;
    ArtworkDownloader &operator=(const ArtworkDownloader &) = delete;

    // The body of a successful answer, or none (another scheme, an error status, a failed
    // or too slow transfer, a body too large, a closed downloader). Blocking: for another
    // thread than the downloader's own, which gets none at once rather than wait for itself.
    std::optional<QByteArray> download(const QUrl &address) const;

    // Wakes every waiting download empty-handed; later ones give none at once. Transfers
    // still running end with the downloader.
    void close();

    const Options &options() const { return m_options; }

private:
    Options m_options;
    std::unique_ptr<QNetworkAccessManager> m_network;
    mutable MainThreadHop m_hop;
};

} // namespace kest
