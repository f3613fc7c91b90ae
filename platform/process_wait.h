#pragma once
// The wait loop behind RunAndWait, apart from the real process so that it can run on
// simulated polls, and the yielding wait that every process and batch wait uses.

#include "platform/process_runner.h"

#include <QtGlobal>
#include <functional>
#include <optional>

namespace process {

// Longest time between two polls of a wait.
inline constexpr int kPollIntervalMs = 100;

// One poll: waits at most timeoutMs (0: not at all) while window events run, and gives the
// exit code once the process has ended, or nothing while it still runs. It must return as soon
// as the process ends.
using PollStep = std::function<std::optional<qint32>(int timeoutMs)>;

// Runs the window's pending events.
using EventPump = std::function<void()>;
void RunPendingEvents();

// Polls until the process has ended and returns its exit code. From the 50th poll on, the
// progress control shows the status text, ", " (when the status text is not empty),
// "Please wait.. " and the count of polls past 49; every 150 polls its value moves one step
// (a tenth of one item's share of 100, rounded half to even) from the base value up to one
// step short of the base plus that share. At the end the control shows the status text again,
// or "Progress Bar" when that is empty. An item count below 1 counts as 1.
qint32 WaitWithProgress(const PollStep& poll, const ProgressContext& progress,
                        const EventPump& pump = RunPendingEvents);

// Runs window events until done() holds or timeoutMs has passed, sleeping while there is
// nothing to do. Returns as soon as done() holds after an event. Also safe while the
// application is shutting down (it does not rely on a nested event loop).
void YieldUntil(const std::function<bool()>& done, int timeoutMs);

}  // namespace process
