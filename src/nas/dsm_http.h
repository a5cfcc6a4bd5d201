#pragma once

#include "nas/task.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

#include <chrono>
#include <optional>

namespace kest {

// What one HTTP exchange gave.
struct HttpAnswer {
    bool gone = false;     // the client was destroyed while waiting
    bool answered = false; // the server sent an HTTP status, whatever it was
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;

    // The exchange broke below HTTP (no answer, a time-out, a closed connection).
    bool transportFailed() const;
};

// The monitor's one HTTP session, on the main thread. Certificates are always checked;
// `tls` replaces the system's trust settings (tests trust their own authority this way).
// Time-outs are idle time-outs: a request ends once nothing has moved for that long. A NAS
// that trickles bytes or streams without end cannot hold a request longer than three idle
// time-outs in all, nor make it hold more than `maxBody` bytes: either ends it as a
// transport failure (the whole request: OperationCanceledError, as an idle time-out; the
// body: UnknownNetworkError).
// Destroying it ends the requests in flight: their tasks resume with `gone`.
class DsmHttp {
public:
    static constexpr qint64 maxBody = 4 * 1024 * 1024;
    static constexpr int idleTimeOutsInAll = 3;

    explicit DsmHttp(std::optional<QSslConfiguration> tls);

    Task<HttpAnswer> get(QUrl url, std::chrono::milliseconds idle);
    Task<HttpAnswer> postForm(QUrl url, QByteArray body, std::chrono::milliseconds idle);
    // A GET that ends as soon as the status has arrived; the body is never read.
    Task<HttpAnswer> status(QUrl url, std::chrono::milliseconds idle);

private:
    enum class Reading { body, statusOnly };
    QNetworkRequest request(const QUrl &url, std::chrono::milliseconds idle) const;
    Task<HttpAnswer> finish(QNetworkReply *reply, std::chrono::milliseconds idle, Reading reading);

    std::optional<QSslConfiguration> tls_;
    QNetworkAccessManager network_;
};

// Suspends a task for a while on `owner`'s thread; resumes with false when `owner` goes
// away first.
struct Pause {
    QObject *owner;
    std::chrono::milliseconds wait;
    bool gone = false;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> task);
    bool await_resume() const noexcept { return !gone; }
};

} // namespace kest
