#include "conversion/store_result.h"

#include "picture/error_record.h"
#include "platform/file_write.h"

namespace routes {

void StoreResult(const QString& result, const QString& outputPath) {
    try {
        files::CopyFileWhole(result, outputPath);
    } catch (const errors::ErrorRecord& failure) {
        errors::Raise(failure.number, QStringLiteral("Cannot write %1: %2").arg(outputPath, failure.description));
    }
}

}  // namespace routes
