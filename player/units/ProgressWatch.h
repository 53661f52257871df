// Watches a playing item's position for a stall: an item whose position has
// not moved for kStallMs while it plays (the pause button shown, no buffering,
// no seek waiting) is stuck, its sinks waiting on a clock that does not run.
// The first stall asks for a restart in place, a stall again before the item
// got a second past the first asks for a skip. Main thread; times in ms of a
// monotonic clock, positions in 100 ns units.
#pragma once

#include "platform/wintypes.h"

#include <cstdint>

class TProgressWatch {
public:
    enum class Action { None, Restart, Skip };
    static constexpr std::int64_t kStallMs = 5000;

    // `playing`: the item plays and should move; anything else (paused,
    // buffering, a seek waiting) starts the watch afresh.
    Action Feed(REFERENCE_TIME position, std::int64_t nowMs, bool playing)
    {
        if (!playing) {
            since_ = -1;
            return Action::None;
        }
        if (since_ < 0 || position != last_) {
            // Moving well past where it stuck: the restart worked.
            if (restarts_ > 0 && position > stuckAt_ + kOneSecond) restarts_ = 0;
            last_ = position;
            since_ = nowMs;
            return Action::None;
        }
        if (nowMs - since_ < kStallMs) return Action::None;
        since_ = nowMs;
        stuckAt_ = position;
        return ++restarts_ > 1 ? Action::Skip : Action::Restart;
    }

private:
    static constexpr REFERENCE_TIME kOneSecond = 10'000'000;
    REFERENCE_TIME last_ = 0;
    REFERENCE_TIME stuckAt_ = 0;
    std::int64_t since_ = -1;
    int restarts_ = 0;
};
