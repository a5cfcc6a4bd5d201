#include "sources/extras/serial_worker.h"

#include <QMetaObject>
#include <QObject>

namespace kest {

SerialWorker::SerialWorker(const QString &name) : context_(new QObject)
{
    thread_.setObjectName(name);
    context_->moveToThread(&thread_);
    thread_.start(QThread::LowPriority);
}

SerialWorker::~SerialWorker()
{
    thread_.quit();
    thread_.wait();
    // The thread has ended: the bodies still queued are dropped with their receiver.
    delete context_;
}

void SerialWorker::post(std::function<void()> body)
{
    // Events posted to one receiver are delivered in the order posted.
    QMetaObject::invokeMethod(context_, std::move(body), Qt::QueuedConnection);
}

} // namespace kest
