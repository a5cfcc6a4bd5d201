#include "nas/dsm_http.h"

#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace kest {
namespace {

// What the network layer may hold of an answer beyond the body limit, so that reaching the
// limit shows; and of an answer whose status alone is wanted.
constexpr qint64 bodyReadSlack = 1024 * 1024;
constexpr qint64 statusReadBuffer = 64 * 1024;

// Resumes the task once, with `gone` set when `watched` is destroyed before `done` fires.
template<class Sender, class Signal>
void resumeOnce(Sender *watched, Signal done, bool *gone, std::coroutine_handle<> task)
{
    auto fired = std::make_shared<bool>(false);
    QObject::connect(watched, done, watched, [task, fired] {
        if (!std::exchange(*fired, true))
            task.resume();
    });
    QObject::connect(watched, &QObject::destroyed, [task, fired, gone] {
        if (std::exchange(*fired, true))
            return;
        *gone = true;
        task.resume();
    });
}

struct ReplyWait {
    QNetworkReply *reply;
    bool gone = false;

    bool await_ready() const noexcept { return reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> task) { resumeOnce(reply, &QNetworkReply::finished, &gone, task); }
    bool await_resume() const noexcept { return !gone; }
};

} // namespace

bool HttpAnswer::transportFailed() const
{
    // Network-layer and proxy failures; HTTP errors (4xx, 5xx) are answers.
    return !answered || (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied);
}

void Pause::await_suspend(std::coroutine_handle<> task)
{
    auto *timer = new QTimer(owner);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, &QObject::deleteLater);
    resumeOnce(timer, &QTimer::timeout, &gone, task);
    timer->start(wait);
}

DsmHttp::DsmHttp(std::optional<QSslConfiguration> tls)
    : tls_(std::move(tls))
{
}

QNetworkRequest DsmHttp::request(const QUrl &url, std::chrono::milliseconds idle) const
{
    QNetworkRequest request(url);
    request.setTransferTimeout(int(idle.count()));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (tls_)
        request.setSslConfiguration(*tls_);
    return request;
}

Task<HttpAnswer> DsmHttp::get(QUrl url, std::chrono::milliseconds idle)
{
    return finish(network_.get(request(url, idle)), idle, Reading::body);
}

Task<HttpAnswer> DsmHttp::postForm(QUrl url, QByteArray body, std::chrono::milliseconds idle)
{
    QNetworkRequest r = request(url, idle);
    r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    return finish(network_.post(r, body), idle, Reading::body);
}

Task<HttpAnswer> DsmHttp::status(QUrl url, std::chrono::milliseconds idle)
{
    return finish(network_.get(request(url, idle)), idle, Reading::statusOnly);
}

Task<HttpAnswer> DsmHttp::finish(QNetworkReply *reply, std::chrono::milliseconds idle, Reading reading)
{
    // Why the request was ended early, if it was.
    struct Cut {
        bool tooLong = false;
        bool tooLarge = false;
        std::optional<int> status; // the status, once it was all that was wanted
    };
    auto cut = std::make_shared<Cut>();
    auto *whole = new QTimer(reply);
    whole->setSingleShot(true);
    QObject::connect(whole, &QTimer::timeout, reply, [reply, cut] {
        cut->tooLong = true;
        reply->abort();
    });
    whole->start(idle * idleTimeOutsInAll);
    // Without a read buffer limit the network layer takes in an answer it is sent in chunks
    // for as long as they come, before handing any of it on; with one, it stops reading
    // once the buffer is full, past the body limit, and the answer is then cut.
    const qint64 readBuffer = reading == Reading::statusOnly ? statusReadBuffer : maxBody + bodyReadSlack;
    reply->setReadBufferSize(readBuffer);
    // A request with a body (the login) starts only on the next turn of the event loop, and the
    // network layer learns of a limit set before that never: it is set again once it has.
    QMetaObject::invokeMethod(
        reply, [reply, readBuffer] { reply->setReadBufferSize(readBuffer); }, Qt::QueuedConnection);
    if (reading == Reading::statusOnly) {
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cut] {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!status.isValid() || cut->status)
                return;
            cut->status = status.toInt();
            reply->abort();
        });
    } else {
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, cut] {
            if (reply->bytesAvailable() <= maxBody || cut->tooLarge)
                return;
            cut->tooLarge = true;
            reply->abort();
        });
    }

    if (!co_await ReplyWait{reply}) {
        HttpAnswer gone;
        gone.gone = true;
        co_return gone;
    }
    reply->deleteLater();
    HttpAnswer answer;
    if (cut->status) {
        answer.answered = true;
        answer.status = *cut->status;
        co_return answer;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    answer.answered = status.isValid();
    answer.status = status.toInt();
    answer.error = reply->error();
    if (cut->tooLong)
        answer.error = QNetworkReply::OperationCanceledError;
    else if (cut->tooLarge)
        answer.error = QNetworkReply::UnknownNetworkError;
    else
        answer.body = reply->readAll();
    co_return answer;
}

} // namespace kest
