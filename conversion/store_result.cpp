/*
 * Stores a tool's result file at its output path through WriteResult, copying it whole and raising
 * a copy failure again with the destination path put before the reason.
 */
#include "conversion/store_result.h"

#include "conversion/run_outputs.h"
#include "picture/error_record.h"
#include "platform/file_write.h"

namespace routes {

void StoreResult(RunOutputs& outputs, const QString& sourcePath, const QString& result, const QString& outputPath) {
    WriteResult(outputs, sourcePath, outputPath, [&](const QString& path) {
        try {
            files::CopyFileWhole(result, path);
        } catch (const errors::ErrorRecord& failure) {
            errors::Raise(failure.number, QStringLiteral("Cannot write %1: %2").arg(path, failure.description));
        }
    });
}

}  // namespace routes
