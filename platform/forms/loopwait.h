// Waits on the window's thread that keep its event loop running.
//
// Building a graph waits for its first frame, a disc's check for its
// verdict, the list editor for a long list's rows read on a thread of its
// own; a stream or a slow disc may keep them waiting for seconds. On the
// application's thread such a wait runs the event loop instead of blocking
// it: the windows repaint, answer the window manager and take the user's
// input meanwhile. What arrives then may end the wait (Stop, the window
// closing) or even destroy what was waited for; the caller checks what is
// still there once the wait returns. On any other thread the wait blocks
// as a condition variable does.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace forms {

class LoopCondition {
public:
    enum class Result { Ready, TimedOut, Cancelled };
    // Opening: the wait opens the window's item, and CancelWaits ends it.
    // Own: a tool window's wait for work of its own, which only Cancel ends.
    enum class Kind { Opening, Own };

    explicit LoopCondition(Kind kind = Kind::Opening) : kind_(kind) {}
    ~LoopCondition();
    LoopCondition(const LoopCondition&) = delete;
    LoopCondition& operator=(const LoopCondition&) = delete;

    // Any thread, with or without the waiter's mutex held: the waiting
    // thread evaluates its predicate again.
    void NotifyAll();
    // As std::condition_variable::wait_for: `lock` is released while the
    // thread waits and held while `ready` is evaluated and on return.
    // Cancelled: Cancel or CancelWaits ran, or the application is quitting
    // (its event loops all end).
    Result WaitFor(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds limit,
                   const std::function<bool()>& ready);
    // Any thread: the wait ends at once, and every later one on this
    // condition returns Cancelled without waiting.
    void Cancel();
    bool Cancelled() const { return cancelled_; }

private:
    struct Waiter;
    Result WaitInLoop(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point deadline,
                      const std::function<bool()>& ready);

    const Kind kind_;
    std::condition_variable blocked_;
    std::mutex waiterMutex_;     // guards waiter_; taken after the caller's mutex, never before
    Waiter* waiter_ = nullptr;   // the event loop that runs for the wait
    std::atomic<bool> cancelled_{false};
};

// The window's thread: every opening's wait that runs there now ends as
// Cancelled (the user stopped the item being opened, or the window closes).
void CancelWaits();
// The window's thread: an opening's wait runs further up its stack.
bool WaitsRunning();

}  // namespace forms
