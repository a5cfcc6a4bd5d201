#pragma once

#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QWaitCondition>

#include <memory>
#include <optional>

namespace kest {

// Lets a worker borrow a value that lives on the main thread: the work is queued to the
// main thread and the worker waits for its result. The main thread itself never waits for
// the worker, so this cannot deadlock as long as close() runs before anything on the main
// thread waits for the worker (at shutdown): close() wakes every waiting worker empty-handed.
class MainThreadHop {
public:
    // `context` lives on the main thread and outlives every call.
    explicit MainThreadHop(QObject *context) : m_context(context) {}
    ~MainThreadHop() { close(); }

    // The work's result; run at once when called on the context's own thread. None once
    // closed (also while waiting).
    template<class Work>
    auto call(Work work) -> std::optional<decltype(work())>
    {
        using Result = decltype(work());
        if (QThread::currentThread() == m_context->thread())
            return work();
        auto slot = std::make_shared<Slot<Result>>();
        {
            QMutexLocker lock(&m_state->mutex);
            if (m_state->closed)
                return std::nullopt;
        }
        QMetaObject::invokeMethod(
            m_context,
            [state = m_state, slot, work = std::move(work)]() mutable {
                Result value = work();
                QMutexLocker lock(&state->mutex);
                slot->value = std::move(value);
                state->changed.wakeAll();
            },
            Qt::QueuedConnection);
        QMutexLocker lock(&m_state->mutex);
        while (!slot->value && !m_state->closed)
            m_state->changed.wait(&m_state->mutex);
        return std::move(slot->value);
    }

    // Wakes every worker still waiting; every later call gives none at once.
    void close()
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->closed = true;
        m_state->changed.wakeAll();
    }

private:
    struct State {
        QMutex mutex;
        QWaitCondition changed;
        bool closed = false;
    };
    template<class Result>
    struct Slot {
        std::optional<Result> value;
    };

    QObject *m_context;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace kest
