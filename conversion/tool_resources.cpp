/*
 * Writes a built-in tool's bytes into the run's folder only when no file of that name is there
 * yet; an empty resource writes nothing.
 */
#include "conversion/tool_resources.h"

#include "platform/file_helpers.h"
#include "platform/file_write.h"

namespace tools {

void EnsureTool(const QString& folder, int id, const QString& fileName) {
    const QByteArray bytes = ToolResource(id);
    if (bytes.isEmpty())
        return;
    const QString path = folder + fileName;
    if (!files::FileExists(path))
        files::WriteBinaryFile(bytes, path, /*executable=*/true);
}

}  // namespace tools
