#include "platform/forms/loopwait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace forms {

namespace {

// The openings' conditions waited on in the window's thread now, the
// innermost last. The window's thread only.
std::vector<LoopCondition*>& Running()
{
    static std::vector<LoopCondition*> running;
    return running;
}

bool OnApplicationThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

// One turn of the event loop for a wait, ended by a wake-up, the time limit
// or a cancel; or by the application quitting, which ends every loop.
struct LoopCondition::Waiter {
    QEventLoop loop;
    bool woken = false;
    void Wake()
    {
        woken = true;
        loop.quit();
    }
};

LoopCondition::~LoopCondition() = default;

void LoopCondition::NotifyAll()
{
    blocked_.notify_all();
    std::lock_guard<std::mutex> guard(waiterMutex_);
    if (!waiter_) return;
    Waiter* waiter = waiter_;
    // Posted to the loop's own thread; a wait that has ended meanwhile takes
    // the event with its loop.
    QMetaObject::invokeMethod(&waiter->loop, [waiter] { waiter->Wake(); }, Qt::QueuedConnection);
}

void LoopCondition::Cancel()
{
    cancelled_ = true;
    NotifyAll();
}

LoopCondition::Result LoopCondition::WaitFor(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds limit,
                                             const std::function<bool()>& ready)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    if (OnApplicationThread()) return WaitInLoop(lock, deadline, ready);
    blocked_.wait_until(lock, deadline, [&] { return cancelled_ || ready(); });
    if (cancelled_) return Result::Cancelled;
    return ready() ? Result::Ready : Result::TimedOut;
}

LoopCondition::Result LoopCondition::WaitInLoop(std::unique_lock<std::mutex>& lock,
                                                std::chrono::steady_clock::time_point deadline,
                                                const std::function<bool()>& ready)
{
    const bool opening = kind_ == Kind::Opening;
    if (opening) Running().push_back(this);
    const auto unregister = qScopeGuard([this, opening] {
        if (!opening) return;
        std::vector<LoopCondition*>& running = Running();
        running.erase(std::find(running.begin(), running.end(), this));
    });
    for (;;) {
        // The user's Stop wins over an item that turned ready meanwhile.
        if (cancelled_) return Result::Cancelled;
        if (ready()) return Result::Ready;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Result::TimedOut;
        Waiter waiter;
        QTimer::singleShot(static_cast<int>(left.count()), &waiter.loop, [&waiter] { waiter.Wake(); });
        {
            std::lock_guard<std::mutex> guard(waiterMutex_);
            waiter_ = &waiter;
        }
        lock.unlock();
        waiter.loop.exec();
        {
            std::lock_guard<std::mutex> guard(waiterMutex_);
            waiter_ = nullptr;
        }
        lock.lock();
        // Ended by no one of ours: the application quits, and a wait begun
        // from now on would end at once as well.
        if (!waiter.woken) cancelled_ = true;
    }
}

void CancelWaits()
{
    for (LoopCondition* condition : Running()) condition->Cancel();
}

bool WaitsRunning() { return !Running().empty(); }

}  // namespace forms
