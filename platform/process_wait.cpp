/*
 * Runs the wait loop that RunAndWait drives through a poll closure, and the yielding wait that
 * closure uses. WaitWithProgress alternates a zero-time poll, a full-interval poll and event
 * pumps, counting rounds only while a progress control exists. ShowCounter rewrites the control's
 * text from that count and, every so often, its value. YieldUntil runs window events and relies on
 * a single-shot timer to wake it, so it sleeps instead of spinning.
 */
#include "platform/process_wait.h"

#include "platform/progress_bar.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <algorithm>

namespace process {

namespace {

constexpr int kFirstCounterPoll = 50;
constexpr int kPollsPerValueStep = 150;

// With itemCount 2 and baseValue 40, share is 50, step is 5 and limit is 85. At poll 50 the
// counter is 0 and the value is set to 40; at poll 200 it is 45; from counter 1350 on it stays at
// 85.
void ShowCounter(const ProgressContext& progress, int n) {
    const int counter = n - kFirstCounterPoll;
    QString text = progress.statusText;
    if (!text.isEmpty())
        text += QStringLiteral(", ");
    text += QStringLiteral("Please wait.. ") + QString::number(counter);
    progress::SetText(progress.control, text);

    if (counter % kPollsPerValueStep != 0)
        return;
    const double share = 100.0 / std::max<qint32>(progress.itemCount, 1);
    const qint64 step = progress::RoundHalfEven(share / 10);
    const qint64 limit = progress::RoundHalfEven(share + progress.baseValue - step);
    const qint64 value = qint64(progress.baseValue) + step * (counter / kPollsPerValueStep);
    progress::SetValue(progress.control, double(value >= limit ? limit : value));
}

}  // namespace

void RunPendingEvents() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

qint32 WaitWithProgress(const PollStep& poll, const ProgressContext& progress,
                        const EventPump& pump) {
    int n = 0;
    std::optional<qint32> ended;
    // The loop ends on "has ended" rather than on the status 259, so a program whose own exit
    // code is 259 does not keep it going.
    do {
        // The zero-time poll catches a process that ended during the previous round without
        // waiting a whole interval.
        ended = poll(0);
        pump();
        if (!ended)
            ended = poll(kPollIntervalMs);  // returns early when the process ends
        if (progress.control) {
            pump();
            ++n;
            if (n >= kFirstCounterPoll) {
                pump();
                ShowCounter(progress, n);
                pump();
            }
            pump();
        }
        pump();
    } while (!ended);

    if (progress.control)
        progress::SetText(progress.control, progress.statusText.isEmpty()
                                                ? QStringLiteral("Progress Bar")
                                                : progress.statusText);
    return *ended;
}

void YieldUntil(const std::function<bool()>& done, int timeoutMs) {
    if (done())
        return;
    // Without an application there are no events to run, so the call returns at once without
    // waiting.
    if (!QCoreApplication::instance())
        return;
    // The deadline is fixed once, so events that wake the loop early do not stretch the total
    // wait.
    const QDeadlineTimer deadline(timeoutMs);
    // The timer only wakes the wait below when nothing else happens before the deadline.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (!done()) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            break;
        if (!wake.isActive())
            wake.start(int(left));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

}  // namespace process
