// The folder scan of "Add All Image File(s) In Folder" (scan, listing and filling the list, on
// the shown offscreen window) against `find DIR -iname '*.tif'` on the same generated tree.
//
//   ./build/bench/folder_scan_bench [runs]
//
// The tree (100,000 files in 5,000 folders) is made once beside the executable and reused.

#include "filelist/folder_scan.h"
#include "filelist/list_items.h"
#include "shell/form1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

inline constexpr int kTopFolders = 50;
inline constexpr int kSubFolders = 99;     // per top folder: 50 + 50 * 99 = 5,000 folders
inline constexpr int kFilesPerFolder = 20;  // 100,000 files
inline constexpr char kDoneMarker[] = ".tree-complete";

// Each folder holds 15 "*.tif", 2 "*.TIF" and 3 files of other types.
QStringList FileNames() {
    QStringList names;
    for (int i = 0; i < 15; ++i)
        names << QStringLiteral("scan_%1.tif").arg(i, 4, 10, QLatin1Char('0'));
    names << QStringLiteral("PAGE_A.TIF") << QStringLiteral("PAGE_B.TIF");
    names << QStringLiteral("notes.txt") << QStringLiteral("photo.jpg") << QStringLiteral("icon.png");
    return names;
}

bool Touch(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

bool MakeTree(const QString& root) {
    if (QFile::exists(root + u'/' + QLatin1String(kDoneMarker)))
        return true;
    QDir(root).removeRecursively();
    std::printf("Generating the tree in %s ...\n", qPrintable(root));
    std::fflush(stdout);
    const QStringList names = FileNames();
    for (int t = 0; t < kTopFolders; ++t) {
        const QString top = root + QStringLiteral("/Album %1").arg(t, 2, 10, QLatin1Char('0'));
        QStringList folders{top};
        for (int s = 0; s < kSubFolders; ++s)
            folders << top + QStringLiteral("/roll_%1").arg(s, 3, 10, QLatin1Char('0'));
        for (const QString& folder : folders) {
            if (!QDir().mkpath(folder))
                return false;
            for (const QString& name : names) {
                if (!Touch(folder + u'/' + name))
                    return false;
            }
        }
    }
    return Touch(root + u'/' + QLatin1String(kDoneMarker));
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Timing {
    double wallMs = 0;
    double cpuMs = 0;  // user + system time: steadier than wall time on a shared machine
};

struct FindResult {
    Timing timing;
    qsizetype lines = 0;
};

// Runs find with its output into a pipe that is read to the end, as a caller would.
FindResult RunFind(const QString& root) {
    FindResult result;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return result;
    const QByteArray rootBytes = QFile::encodeName(root);
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::execlp("find", "find", rootBytes.constData(), "-iname", "*.tif", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        result.lines += std::count(buffer, buffer + n, '\n');
    }
    ::close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    result.timing.wallMs = double(timer.nsecsElapsed()) / 1e6;
    result.timing.cpuMs = usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 +
                          usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());

    const QString root = QCoreApplication::applicationDirPath() + QStringLiteral("/folder_scan_tree");
    if (!MakeTree(root)) {
        std::fprintf(stderr, "Could not generate the tree in %s\n", qPrintable(root));
        return 1;
    }

    Form1 form;
    form.show();  // a shown list lays itself out as items go in, as on the screen
    int boxes = 0;
    form.Dialogs.inputBox = [](const dialogs::InputBoxRequest&) { return QStringLiteral("tif"); };
    form.Dialogs.browseForFolder = [&](const QString&, const QString&) { return root; };
    form.Dialogs.messageBox = [&](const dialogs::MessageBoxRequest& request) {
        ++boxes;
        std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
        return dialogs::Answer::Ok;
    };

    // A zero timer fires at every pass of the event loop: the longest time between two firings
    // during the scan is the longest stretch in which the window could not react. It also sees
    // the list grow while the scan runs.
    QElapsedTimer sinceYield;
    QElapsedTimer sinceStart;
    double longestGapMs = 0;
    double firstItemsMs = -1;
    int listSizesSeen = 0;
    int lastListSize = 0;
    QTimer heartbeat;
    heartbeat.setInterval(0);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longestGapMs = std::max(longestGapMs, double(sinceYield.nsecsElapsed()) / 1e6);
        sinceYield.restart();
        const int size = form.ListView1->topLevelItemCount();
        if (size != lastListSize) {
            if (lastListSize == 0)
                firstItemsMs = double(sinceStart.nsecsElapsed()) / 1e6;
            ++listSizesSeen;
            lastListSize = size;
        }
    });

    RunFind(root);  // both sides start with the tree in the page cache
    std::vector<double> scanMs, scanCpuMs, findMs, findCpuMs;
    qsizetype items = 0;
    qsizetype found = 0;
    for (int run = 0; run < runs; ++run) {
        form.ListView1->clear();
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = CpuMs();
        form.PushButton3_Click();
        scanCpuMs.push_back(CpuMs() - cpuStart);
        scanMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        items = form.ListView1->topLevelItemCount();

        const FindResult find = RunFind(root);
        findMs.push_back(find.timing.wallMs);
        findCpuMs.push_back(find.timing.cpuMs);
        found = find.lines;
    }

    // One more run with the heartbeat (which itself costs time at every pass of the loop).
    form.ListView1->clear();
    heartbeat.start();
    sinceYield.start();
    sinceStart.start();
    form.PushButton3_Click();
    const double heartbeatRunMs = double(sinceStart.nsecsElapsed()) / 1e6;
    heartbeat.stop();

    // Where the time goes: the folder scan alone, the scan with each folder's files listed as
    // it is read, and filling the list with all of them at once.
    std::vector<double> foldersMs, listingMs, rereadMs, fillMs;
    int mismatches = 0;
    for (int run = 0; run < runs; ++run) {
        form.ListView1->clear();
        QElapsedTimer timer;
        timer.start();
        QStringList folderList{root + u'/'};
        folderscan::GetSubDirectories2016(folderList, true, form.Dialogs);
        foldersMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        QList<QStringList> perFolder;
        folderList = QStringList{root + u'/'};
        folderscan::GetSubDirectories2016(folderList, true, form.Dialogs,
                                         [&](const QString& entry, const files::FolderEntries* read) {
                                             perFolder.append(folderscan::AcceptedFiles(entry, QStringLiteral("*.tif"), read));
                                         });
        listingMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        // The same listing reading every folder again: it must give the same files.
        timer.restart();
        QList<QStringList> reread;
        for (const QString& entry : std::as_const(folderList))
            reread.append(folderscan::AcceptedFiles(entry, QStringLiteral("*.tif")));
        rereadMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (reread != perFolder) {
            std::fprintf(stderr, "listing by reading again gives other files\n");
            ++mismatches;
        }
        timer.restart();
        QStringList all;
        for (const QStringList& texts : std::as_const(perFolder))
            all += texts;
        filelist::AppendItems(form.ListView1, all);
        form.ListView1->doItemsLayout();
        fillMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    const double scan = Median(scanMs);
    const double find = Median(findMs);
    const double scanCpu = Median(scanCpuMs);
    const double findCpu = Median(findCpuMs);
    std::printf("tree: %d folders, %d files\n", kTopFolders * (1 + kSubFolders),
                kTopFolders * (1 + kSubFolders) * kFilesPerFolder);
    std::printf("items listed: %lld, find lines: %lld%s\n", static_cast<long long>(items),
                static_cast<long long>(found), items == found ? "" : "  (MISMATCH)");
    std::printf("medians of %d runs        wall ms   cpu ms\n", runs);
    std::printf("scan + listing           %8.1f %8.1f\n", scan, scanCpu);
    std::printf("find -iname '*.tif'      %8.1f %8.1f\n", find, findCpu);
    std::printf("ratio scan / find        %8.2f %8.2f\n", scan / find, scanCpu / findCpu);
    std::printf("  of which folder scan %.1f ms, scan with the files listed %.1f ms (listing each folder"
                " again: %.1f ms), filling the list at once %.1f ms\n",
                Median(foldersMs), Median(listingMs), Median(rereadMs), Median(fillMs));
    std::printf("longest stretch without yielding: %.2f ms\n", longestGapMs);
    std::printf("first items in the list after %.1f ms of %.1f; the list grew %d times during the scan\n",
                firstItemsMs, heartbeatRunMs, listSizesSeen);
    return items == found && boxes == 0 && mismatches == 0 ? 0 : 1;
}
