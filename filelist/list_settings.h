#pragma once
// The two stored values of the folder scan: the last extension typed and the last folder
// chosen. Both live in the per-user settings store under "Veskadorn" / "Pictavor".

#include <QString>

namespace listsettings {

inline constexpr char kExtensionKey[] = "Extension";
inline constexpr char kLastFolderKey[] = "LastFolder";

// The stored text of key, or defaultValue when the key is missing.
QString Read(const QString& key, const QString& defaultValue);

// Stores value under key and writes it out at once.
void Write(const QString& key, const QString& value);

}  // namespace listsettings
