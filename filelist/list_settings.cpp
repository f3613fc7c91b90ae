/*
 * Reads and writes single text values in the native per-user settings store, under the
 * organization and group below; each call opens its own store.
 */
#include "filelist/list_settings.h"

#include <QSettings>

namespace listsettings {

namespace {

inline constexpr char kOrganization[] = "Veskadorn";
inline constexpr char kGroup[] = "Pictavor";

}  // namespace

QString Read(const QString& key, const QString& defaultValue) {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(kOrganization));
    settings.beginGroup(QString::fromLatin1(kGroup));
    return settings.value(key, defaultValue).toString();
}

void Write(const QString& key, const QString& value) {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(kOrganization));
    settings.beginGroup(QString::fromLatin1(kGroup));
    settings.setValue(key, value);
    // Writes the value out now instead of at the store's later save.
    settings.sync();
}

}  // namespace listsettings
