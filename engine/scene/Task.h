#pragma once
// Step-wise tasks: C++20 coroutines resumed by the runtime once per frame.
//
//   eng::Task fade() { while (alpha > 0) { alpha -= 0.1f; co_await eng::nextFrame(); } }
//   startCoroutine(fade());
//
// A task started with Component::startCoroutine runs at once up to its first
// co_await, then is resumed by the runtime after the frame's updates.
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace eng {

enum class WaitKind { None, NextFrame, Seconds, RealSeconds, Until, EndOfFrame, Child };

class Task {
  public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        long long frame = 0; // the frame in which the wait began
        double due = 0;      // for Seconds / RealSeconds
        std::function<bool()> pred;
        std::coroutine_handle<promise_type> child;
        std::coroutine_handle<> parent;

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : h_(h) {}
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    ~Task() {
        if (h_) h_.destroy();
    }

    bool valid() const { return static_cast<bool>(h_); }
    bool done() const { return !h_ || h_.done(); }
    Handle release() { return std::exchange(h_, {}); }

    /// Awaiting a task runs it as a child: it starts at once and the awaiting
    /// task resumes in the same frame the child finishes.
    struct ChildAwaiter {
        Handle child;
        bool await_ready() {
            if (!child) return true;
            child.resume();
            return child.done();
        }
        void await_suspend(Handle parent) {
            parent.promise().wait = WaitKind::Child;
            parent.promise().child = child;
        }
        void await_resume() {}
    };
    ChildAwaiter operator co_await() && { return ChildAwaiter{h_}; }

  private:
    Handle h_;
};

namespace detail {
long long currentFrame();
double currentTime();
double currentRealTime();

struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> pred;
    bool await_ready() const { return kind == WaitKind::Until && pred && pred(); }
    void await_suspend(Task::Handle h) {
        auto& p = h.promise();
        p.wait = kind;
        p.frame = currentFrame();
        p.due = (kind == WaitKind::RealSeconds ? currentRealTime() : currentTime()) + seconds;
        p.pred = std::move(pred);
    }
    void await_resume() const {}
};
} // namespace detail

/// Resumes on the next frame.
inline detail::WaitAwaiter nextFrame() {
    return {WaitKind::NextFrame};
}
/// Resumes once `t` seconds of scaled game time have passed (at the earliest next frame).
inline detail::WaitAwaiter seconds(double t) {
    return {WaitKind::Seconds, t};
}
/// Like seconds() but in real time, unaffected by the time scale.
inline detail::WaitAwaiter realSeconds(double t) {
    return {WaitKind::RealSeconds, t};
}
/// Resumes on the first frame the predicate holds (at once when it already holds).
inline detail::WaitAwaiter until(std::function<bool()> pred) {
    return {WaitKind::Until, 0, std::move(pred)};
}
/// Resumes after this frame has been rendered.
inline detail::WaitAwaiter endOfFrame() {
    return {WaitKind::EndOfFrame};
}

} // namespace eng
