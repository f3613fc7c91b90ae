/*
 * Decides at each start whether to open the project's home page: a uniform value from the supplied
 * source becomes a whole number from 1 to 100, and only kLuckyNumber hands the address to the
 * shell. With no source the value counts as 0, which draws 1.
 */
#include "shell/home_page.h"

#include "platform/shell_open.h"

#include <QRandomGenerator>
#include <QTime>
#include <cmath>
#include <memory>

namespace homepage {

namespace {

constexpr qint32 kMinimisedWithFocus = 2;

}  // namespace

std::function<double()> TimeSeededSource() {
    auto generator = std::make_shared<QRandomGenerator>(
        static_cast<quint32>(QTime::currentTime().msecsSinceStartOfDay()));
    return [generator] { return generator->generateDouble(); };
}

int DrawNumber(double uniform) {
    if (!(uniform >= 0.0))  // also NaN
        return 1;
    // For 0.064, floor(6.4) + 1 gives 7, which opens the page; any value from 0.99 up gives 100.
    const double scaled = std::floor(uniform * 100.0) + 1.0;
    return scaled > 100.0 ? 100 : static_cast<int>(scaled);
}

int MaybeOpenHomePage(const dialogs::DialogHost& host, const std::function<double()>& source) {
    const int number = DrawNumber(source ? source() : 0.0);
    if (number != kLuckyNumber)
        return number;
    std::optional<errors::ErrorRecord> failure;
    const QString commandLine = QStringLiteral("explorer \"%1\"").arg(QString::fromLatin1(kAddress));
    shellopen::ShellOpenDocument(host, commandLine, kMinimisedWithFocus, QString(), QString(),
                             QString(), nullptr, &failure);
    // The shell failure becomes an exception, which the caller's guard reports.
    if (failure)
        throw *failure;
    return number;
}

}  // namespace homepage
