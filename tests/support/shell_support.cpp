#include "support/shell_support.h"

#include "shell/form1.h"
#include "shell/settings_store.h"

#include <QSettings>

namespace testsupport {

IsolatedSettings::IsolatedSettings() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
}

bool IsolatedSettings::Contains(const QString& key) const {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(settings::kAppName));
    return store.contains(QString::fromLatin1(settings::kSection) + u'/' + key);
}

QString IsolatedSettings::Stored(const QString& key) const {
    return settings::GetSetting(QString::fromLatin1(settings::kAppName),
                                QString::fromLatin1(settings::kSection), key, QString());
}

void IsolatedSettings::Store(const QString& key, const QString& value) const {
    settings::SaveSetting(QString::fromLatin1(settings::kAppName), QString::fromLatin1(settings::kSection),
                          key, value);
}

void LoadForm(Form1& form, ScriptedDialogs& dialogs, const QString& programFolder, double draw) {
    form.Dialogs = dialogs.Host();
    form.ProgramFolder = programFolder;
    form.RandomSource = [draw] { return draw; };
    form.Form_Load();
}

}  // namespace testsupport
