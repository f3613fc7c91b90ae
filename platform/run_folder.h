#pragma once
// The private folder of one conversion run, made fresh inside the temporary folder. Every working
// file of the run (tools, batch files, marker, working copies, page files, results) lives in it,
// so nothing else that writes into the temporary folder (another window, another user, any other
// program) meets the run's fixed names or its files.

#include <QString>

namespace runfolder {

// Run folders are named this followed by six random characters.
inline constexpr char kNamePrefix[] = "pictavor-run-";
// Held locked by the run for as long as it lasts: a run folder whose lock is free was left by a
// run that has ended without removing it (the program was killed).
inline constexpr char kLockName[] = "run.lock";

// A run folder while its run holds it. The folder is removed with everything in it when the
// object goes.
class RunFolder {
public:
    RunFolder(QString path, int lockFd);
    RunFolder(RunFolder&& other) noexcept;
    RunFolder& operator=(RunFolder&&) = delete;
    RunFolder(const RunFolder&) = delete;
    ~RunFolder();

    // Without a final "/".
    const QString& path() const { return path_; }

private:
    QString path_;
    int lockFd_ = -1;
};

// Removes the run folders in the temporary folder that no live run holds, then makes a new one:
// mode 0700, checked to be a real folder of this user's own, and locked. Raises 75 with
// "The temporary folder <path> <reason>" when the temporary folder cannot hold it (missing, a
// file, a link, not writable).
RunFolder Create();

// Removes folder with everything in it; links inside are removed, never followed. Quiet.
void Remove(const QString& folder);

}  // namespace runfolder
