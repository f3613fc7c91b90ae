/*
 * Builds the error record that Raise throws, with its what() text made once at construction so the
 * returned pointer lives as long as the record. Raise fills an empty description from the fixed
 * table of standard descriptions and always throws.
 */
#include "picture/error_record.h"

namespace errors {

ErrorRecord::ErrorRecord(qint32 number_, QString source_, QString description_)
    : number(number_), source(std::move(source_)), description(std::move(description_)),
      what_(QStringLiteral("%1 (error %2)").arg(description).arg(number).toStdString()) {}

const char* ErrorRecord::what() const noexcept { return what_.c_str(); }

QString DefaultSource() { return QStringLiteral("Pictavor"); }

QString StandardDescription(qint32 number) {
    switch (number) {
    case InvalidProcedureCall: return QStringLiteral("Invalid procedure call or argument");
    case OutOfMemory: return QStringLiteral("Out of memory");
    case SubscriptOutOfRange: return QStringLiteral("Subscript out of range");
    case TypeMismatch: return QStringLiteral("Type mismatch");
    case InternalError: return QStringLiteral("Internal error");
    case BadFileName: return QStringLiteral("Bad file name or number");
    case FileNotFound: return QStringLiteral("File not found");
    case DiskFull: return QStringLiteral("Disk full");
    case PermissionDenied: return QStringLiteral("Permission denied");
    case PathFileAccessError: return QStringLiteral("Path/file access error");
    case PathNotFound: return QStringLiteral("Path not found");
    case InvalidPicture: return QStringLiteral("Invalid picture");
    // Any number outside the table, such as 0 or 1000, gets this generic text.
    default: return QStringLiteral("Application-defined or object-defined error");
    }
}

void Raise(qint32 number, const QString& description) {
    // An empty description, the default, selects the standard text, so Raise(53) throws a record
    // saying "File not found".
    throw ErrorRecord(number, DefaultSource(),
                      description.isEmpty() ? StandardDescription(number) : description);
}

}  // namespace errors
