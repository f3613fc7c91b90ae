/*
 * Reads and writes text settings through QSettings in the native per-user format, and converts
 * stored text to booleans and whole numbers. Read and Save look up a Key's stored name in kKeys
 * and fix the application and section. GetSetting and SaveSetting open a fresh store on each call
 * and address a value as section/key.
 */
#include "platform/settings_store.h"

#include "picture/error_record.h"

#include <QRegularExpression>
#include <QSettings>
#include <QStringList>

namespace settings {

// A linear search of kKeys; a key missing from the table gives an empty name.
QString NameOf(Key key) {
    for (const KeyName& entry : kKeys)
        if (entry.key == key)
            return QString::fromLatin1(entry.name);
    return QString();
}

QString Read(Key key, const QString& defaultValue) {
    return GetSetting(QString::fromLatin1(kAppName), QString::fromLatin1(kSection), NameOf(key), defaultValue);
}

void Save(Key key, const QString& value) {
    SaveSetting(QString::fromLatin1(kAppName), QString::fromLatin1(kSection), NameOf(key), value);
}

namespace {

constexpr qint32 kOverflow = 6;

QSettings OpenStore(const QString& appName) {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, appName);
}

QString GroupKey(const QString& section, const QString& key) { return section + u'/' + key; }

}  // namespace

QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue) {
    QSettings store = OpenStore(appName);
    const QVariant value = store.value(GroupKey(section, key));
    // The default is used only when the key is absent; a stored empty value comes back empty.
    if (!value.isValid())
        return defaultValue;
    // A hand-edited value with unquoted commas reads back as a list: give its text unchanged.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    return value.toString();
}

void SaveSetting(const QString& appName, const QString& section, const QString& key,
                 const QString& value) {
    QSettings store = OpenStore(appName);
    store.setValue(GroupKey(section, key), value);
    // sync writes the file at once so that status reflects this write; on failure only a warning
    // is logged and nothing is raised.
    store.sync();
    if (store.status() != QSettings::NoError)
        qWarning("Settings could not be stored in %s", qUtf8Printable(store.fileName()));
}

QString StoreFileName(const QString& appName) { return OpenStore(appName).fileName(); }

QString BooleanText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

bool ToBoolean(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    // Accepts forms such as 1, -2.5, .5, 3. and 1e3; any other text, including empty text, raises
    // TypeMismatch. 0, 0.0 and -0 give false.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!number.match(trimmed).hasMatch())
        errors::Raise(errors::TypeMismatch);
    return trimmed.toDouble() != 0.0;
}

qint32 ToWholeNumber(const QString& text) {
    const QString trimmed = text.trimmed();
    static const QRegularExpression whole(QStringLiteral("^[+-]?\\d+$"));
    // The pattern already rules out anything but digits and a sign, so a later toInt failure can
    // only mean the number does not fit: 2147483648 raises Overflow, while -2147483648 fits.
    if (!whole.match(trimmed).hasMatch())
        errors::Raise(errors::TypeMismatch);
    bool ok = false;
    const qint32 value = trimmed.toInt(&ok, 10);
    if (!ok)
        errors::Raise(kOverflow, QStringLiteral("Overflow"));
    return value;
}

}  // namespace settings
