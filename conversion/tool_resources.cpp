#include "conversion/tool_resources.h"

#include "picture/error_record.h"
#include "platform/file_helpers.h"
#include "platform/file_write.h"
#include "platform/temp_folder.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace tools {

void EnsureTool(int id, const QString& fileName) {
    const QByteArray bytes = ToolResource(id);
    if (bytes.isEmpty())
        return;
    const QString path = tempfolder::TempFolder() + fileName;
    if (!files::FileExists(path))
        files::WriteBinaryFile(bytes, path, /*executable=*/true);
}

void CheckToolIsOurs(const QString& path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return;  // nothing there to run; starting it fails on its own
    const bool trustedOwner = st.st_uid == ::getuid() || st.st_uid == 0;
    if (!trustedOwner || (st.st_mode & S_IWOTH) != 0)
        errors::Raise(errors::PermissionDenied,
                      QStringLiteral("Permission denied: %1 belongs to another user or others may "
                                     "change it, so it is not run")
                          .arg(path));
}

}  // namespace tools
