#pragma once
// The per-user settings store: text values addressed by application name, section and key.
// Every read names its default; every write reaches the disk before it returns. Values live in
// QSettings' native per-user file for the application name (on Linux
// $XDG_CONFIG_HOME/<application>.conf), one group per section. Writers in several processes
// merge key by key under QSettings' file lock, so concurrent instances lose nothing.

#include <QString>

namespace settings {

// The program's application name and section.
inline constexpr char kAppName[] = "Veskadorn";
inline constexpr char kSection[] = "Pictavor";

// The stored text, or defaultValue when the key is missing.
QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue);

// Creates or replaces the key's value and writes the store at once. Quiet: when the store cannot
// be written the value is not kept and a warning goes to the log; callers are change handlers
// with no error box of their own.
void SaveSetting(const QString& appName, const QString& section, const QString& key,
                 const QString& value);

// The file that holds an application's values (for diagnostics and tests).
QString StoreFileName(const QString& appName);

// Text forms of stored values.
QString BooleanText(bool value);  // "True" / "False"

// "True" or "False" in any letter case, or a number (0 is false, any other number true),
// blanks around it allowed. Raises 13 "Type mismatch" for any other text.
bool ToBoolean(const QString& text);

// A decimal whole number with an optional sign, blanks around it allowed. Raises 13 "Type
// mismatch" for any other text and 6 "Overflow" when it does not fit 32 bits.
qint32 ToWholeNumber(const QString& text);

}  // namespace settings
