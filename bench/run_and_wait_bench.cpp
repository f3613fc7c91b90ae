// Times RunAndWait against QProcess::execute for a short and an instant program.
// Run by hand: ./run_and_wait_bench [runs]

#include "platform/process_runner.h"

#include "median_time.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

int main(int argc, char** argv) {
    // The offscreen platform lets QApplication start without a display. A value already set in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // With no argument there are 30 runs. Zero, a negative number or non-numeric text (atoi gives
    // 0) is raised to 1.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 30;

    struct Case {
        const char* label;
        QString program;
        QStringList arguments;
    };
    const Case cases[] = {
        {"/bin/sleep 0.02", QStringLiteral("/bin/sleep"), {QStringLiteral("0.02")}},
        {"/bin/true", QStringLiteral("/bin/true"), {}},
    };

    std::printf("median wall time of %d runs, ms\n", runs);
    std::printf("%-18s %12s %18s\n", "command", "RunAndWait", "QProcess::execute");
    for (const Case& c : cases) {
        // RunAndWait takes a single command line, so the program and its arguments are joined with
        // spaces. For example, "/bin/sleep" and {"0.02"} give "/bin/sleep 0.02", and "/bin/true"
        // with no arguments gives "/bin/true " with a trailing space.
        const QString line = c.program + QLatin1Char(' ') + c.arguments.join(QLatin1Char(' '));
        // Both columns are medians in milliseconds from benchtiming::MedianMs over the same number
        // of runs. RunAndWait's exit code is discarded, and it gets 0 and an empty progress
        // context.
        const double ours = benchtiming::MedianMs(runs, [&] { process::RunAndWait(line, 0, {}); });
        const double theirs = benchtiming::MedianMs(runs, [&] { QProcess::execute(c.program, c.arguments); });
        std::printf("%-18s %12.2f %18.2f\n", c.label, ours, theirs);
    }
    return 0;
}
