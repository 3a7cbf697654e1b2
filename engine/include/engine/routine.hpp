#pragma once
// Routines: C++20 coroutines that wait in game time, driven by the runtime at step 6.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class Behaviour;
class Routine;
struct RoutineTask;

enum class WaitKind { None, Seconds, Realtime, NextFrame, Until };

// The running state of one started routine (the outermost coroutine and whatever it awaits).
struct RoutineTask : std::enable_shared_from_this<RoutineTask> {
    std::uint64_t id = 0;
    Behaviour* owner = nullptr;
    std::string name;
    std::coroutine_handle<> root;     // owned: destroyed when the task is discarded
    std::coroutine_handle<> current;  // innermost suspended coroutine
    WaitKind wait = WaitKind::None;
    double due = 0.0;
    std::int64_t waitFrame = 0;       // frame in which the wait began
    std::uint64_t waitSeq = 0;
    std::function<bool()> until;
    bool executing = false;
    bool finished = false;
    bool stopped = false;
    bool failed = false;
    std::exception_ptr error;
    bool queued = false;              // in the runtime's waiting list
    bool transfer = false;            // current is to be resumed by the runtime's resume loop

    ~RoutineTask();
    void discard();                   // destroys the coroutine frames
};

namespace detail {
void beginWait(RoutineTask& task, std::coroutine_handle<> h, WaitKind kind, double seconds,
               std::function<bool()> until = {});
}

class Routine {
public:
    struct promise_type {
        RoutineTask* task = nullptr;
        std::coroutine_handle<> continuation;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            // The caller is resumed by the runtime's resume loop, never nested on the stack;
            // a task stopped or failed meanwhile resumes no caller.
            void await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto& p = h.promise();
                if (!p.task) return;
                if (!p.continuation) {
                    p.task->finished = true;
                } else if (!p.task->failed && !p.task->stopped) {
                    p.task->current = p.continuation;
                    p.task->transfer = true;
                }
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {
            if (task) {
                task->failed = true;
                task->error = std::current_exception();
            }
        }
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    // co_await of another routine: runs it inside the caller's task and resumes the caller
    // in the same frame the inner one ends.
    // Inside a stopped task it is the body's next co_await: the inner routine never starts.
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<promise_type> caller) noexcept {
        RoutineTask* task = caller.promise().task;
        if (task && task->stopped) {
            task->current = caller;
            return true;
        }
        if (!h_ || h_.done()) return false;
        auto& p = h_.promise();
        p.task = task;
        p.continuation = caller;
        if (!task) {  // not driven by a runtime: run it here
            h_.resume();
            return !h_.done();
        }
        task->current = h_;
        task->transfer = true;
        return true;
    }
    void await_resume() const noexcept {}

    std::coroutine_handle<promise_type> release() {
        auto h = h_;
        h_ = {};
        return h;
    }
    bool valid() const { return static_cast<bool>(h_); }

private:
    explicit Routine(std::coroutine_handle<promise_type> h) : h_(h) {}
    std::coroutine_handle<promise_type> h_;
};

namespace detail {
struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0.0;
    std::function<bool()> until;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) {
        if (h.promise().task) beginWait(*h.promise().task, h, kind, seconds, std::move(until));
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Game-time wait; a wait of <= 0 resumes in the next frame.
inline detail::WaitAwaiter waitSeconds(double s) { return {WaitKind::Seconds, s, {}}; }
inline detail::WaitAwaiter waitRealtime(double s) { return {WaitKind::Realtime, s, {}}; }
inline detail::WaitAwaiter nextFrame() { return {WaitKind::NextFrame, 0.0, {}}; }
inline detail::WaitAwaiter waitUntil(std::function<bool()> pred) {
    return {WaitKind::Until, 0.0, std::move(pred)};
}

// A plain value naming a started routine.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineTask> t) : task_(std::move(t)), set_(true) {}
    explicit operator bool() const { return set_; }
    bool running() const {
        auto t = task_.lock();
        return t && !t->finished && !t->stopped && !t->failed;
    }
    void reset() {
        task_.reset();
        set_ = false;
    }
    std::shared_ptr<RoutineTask> task() const { return task_.lock(); }

private:
    std::weak_ptr<RoutineTask> task_;
    bool set_ = false;
};

}  // namespace engine
