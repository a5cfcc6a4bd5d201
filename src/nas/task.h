#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

namespace kest {

// A coroutine that starts at once and runs on the thread that resumes it (here always the
// main thread). Awaiting it suspends the caller until it returns; dropping it unawaited lets
// it run on and free itself when it ends (a task nobody waits for).
template<class T>
class [[nodiscard]] Task {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept
        {
            promise_type &p = h.promise();
            if (p.continuation)
                return p.continuation;
            if (p.detached)
                h.destroy();
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };

    struct promise_type {
        std::optional<T> result;
        std::coroutine_handle<> continuation;
        bool detached = false;

        Task get_return_object() { return Task(Handle::from_promise(*this)); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_value(T value) { result.emplace(std::move(value)); }
        // Nothing here throws; an escaping exception is a bug that must not go unseen.
        void unhandled_exception() noexcept { std::terminate(); }
    };

    Task(Task &&other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task &operator=(Task &&) = delete;
    Task(const Task &) = delete;
    ~Task()
    {
        if (!handle_)
            return;
        if (handle_.done())
            handle_.destroy();
        else
            handle_.promise().detached = true;
    }

    bool await_ready() const noexcept { return handle_.done(); }
    void await_suspend(std::coroutine_handle<> caller) noexcept { handle_.promise().continuation = caller; }
    T await_resume() { return std::move(*handle_.promise().result); }

private:
    explicit Task(Handle h) : handle_(h) {}
    Handle handle_;
};

// What a procedure run as a task returns.
struct Done {};

} // namespace kest
