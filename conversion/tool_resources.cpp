#include "conversion/tool_resources.h"

#include "platform/file_helpers.h"
#include "platform/temp_folder.h"

namespace tools {

void EnsureTool(int id, const QString& fileName) {
    const QByteArray bytes = ToolResource(id);
    if (bytes.isEmpty())
        return;
    const QString path = tempfolder::TempFolder() + fileName;
    if (!files::FileExists(path))
        files::WriteBinaryFile(bytes, path, /*executable=*/true);
}

}  // namespace tools
