#pragma once
// The error record that a raised failure carries to a guarded handler's error box:
// number (32-bit signed), source and description.

#include <QString>
#include <exception>
#include <string>

namespace errors {

// Numbers of the runtime errors that the program raises, with their standard descriptions.
enum Number : qint32 {
    InvalidProcedureCall = 5,
    OutOfMemory = 7,
    SubscriptOutOfRange = 9,
    TypeMismatch = 13,
    InternalError = 51,
    BadFileName = 52,
    FileNotFound = 53,
    DiskFull = 61,
    PermissionDenied = 70,
    PathFileAccessError = 75,
    PathNotFound = 76,
    InvalidPicture = 481,
};

struct ErrorRecord : std::exception {
    qint32 number = 0;
    QString source;
    QString description;

    ErrorRecord() = default;
    ErrorRecord(qint32 number, QString source, QString description);
    const char* what() const noexcept override;

private:
    std::string what_;
};

// The program's own error source ("Pictavor").
QString DefaultSource();

// The standard description of a runtime error number ("File not found" for 53, ...).
QString StandardDescription(qint32 number);

// Raises number with its standard description (or the given one) from the program's source.
[[noreturn]] void Raise(qint32 number, const QString& description = {});

}  // namespace errors
