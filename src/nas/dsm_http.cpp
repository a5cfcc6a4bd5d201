#include "nas/dsm_http.h"

#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace kest {
namespace {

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
    return finish(network_.get(request(url, idle)));
}

Task<HttpAnswer> DsmHttp::postForm(QUrl url, QByteArray body, std::chrono::milliseconds idle)
{
    QNetworkRequest r = request(url, idle);
    r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    return finish(network_.post(r, body));
}

Task<HttpAnswer> DsmHttp::finish(QNetworkReply *reply)
{
    if (!co_await ReplyWait{reply}) {
        HttpAnswer gone;
        gone.gone = true;
        co_return gone;
    }
    HttpAnswer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    answer.answered = status.isValid();
    answer.status = status.toInt();
    answer.error = reply->error();
    answer.body = reply->readAll();
    reply->deleteLater();
    co_return answer;
}

} // namespace kest
