#pragma once

#include <QByteArray>
#include <QSslConfiguration>
#include <QUrl>

#include <chrono>
#include <optional>

namespace kest {

// Blocking HTTP(S) downloads of cover pictures for the media worker. Each download has its
// own network manager on the calling thread and waits in a local event loop, so any worker
// thread can use it; it gives up after the time limit or past the size limit.
class ArtworkDownloader {
public:
    struct Options {
        std::chrono::milliseconds timeout = std::chrono::seconds(20);
        qint64 maxBytes = 32 * 1024 * 1024;
        // Certificate checks stay on; tests add their own authority here.
        std::optional<QSslConfiguration> tls;
    };

    ArtworkDownloader() = default;
    explicit ArtworkDownloader(Options options) : m_options(std::move(options)) {}

    // The body of a successful answer, or none (another scheme, an error status, a failed
    // or too slow transfer, a body too large).
    std::optional<QByteArray> download(const QUrl &address) const;

    const Options &options() const { return m_options; }

private:
    Options m_options;
};

} // namespace kest
