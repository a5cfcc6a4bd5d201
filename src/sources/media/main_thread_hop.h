#pragma once

#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QWaitCondition>

#include <functional>
#include <memory>
#include <optional>

namespace kest {

// Lets a worker borrow a value that lives on the main thread, or have the main thread do
// work that ends later (a network transfer): the work is queued to the main thread and the
// worker waits for its result on a condition, running no event loop, so nothing else queued
// on the worker runs meanwhile. The main thread itself never waits for the worker, so this
// cannot deadlock as long as close() runs before anything on the main thread waits for the
// worker (at shutdown): close() wakes every waiting worker empty-handed.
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
        return await<Result>([work = std::move(work)](const std::function<void(Result)> &finish) mutable {
            finish(work());
        });
    }

    // Runs `start` on the main thread with a `finish` callback and waits until it is called
    // (the first result counts; a later call does nothing). None once closed, also while
    // waiting, and at once on the context's own thread, which cannot wait for itself.
    template<class Result, class Start>
    std::optional<Result> await(Start start)
    {
        if (QThread::currentThread() == m_context->thread())
            return std::nullopt;
        auto slot = std::make_shared<Slot<Result>>();
        {
            QMutexLocker lock(&m_state->mutex);
            if (m_state->closed)
                return std::nullopt;
        }
        QMetaObject::invokeMethod(
            m_context,
            [state = m_state, slot, start = std::move(start)]() mutable {
                start(std::function<void(Result)>([state, slot](Result value) {
                    QMutexLocker lock(&state->mutex);
                    if (slot->value)
                        return;
                    slot->value = std::move(value);
                    state->changed.wakeAll();
                }));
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
