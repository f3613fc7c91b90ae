#include "support/test_support.h"

#include "platform/settings_store.h"

#include <QSettings>

namespace testsupport {

dialogs::DialogHost ScriptedDialogs::Host() {
    dialogs::DialogHost host;
    host.messageBox = [this](const dialogs::MessageBoxRequest& request) {
        shownBoxes.append(request);
        if (!answers.isEmpty())
            return answers.takeFirst();
        return request.buttons == dialogs::Buttons::YesNo ? dialogs::Answer::No : dialogs::Answer::Ok;
    };
    host.inputBox = [this](const dialogs::InputBoxRequest& request) {
        shownInputs.append(request);
        return inputAnswers.isEmpty() ? QString() : inputAnswers.takeFirst();
    };
    host.openFiles = [this](const dialogs::OpenFilesRequest&) {
        return openFilesAnswers.isEmpty() ? QStringList() : openFilesAnswers.takeFirst();
    };
    host.browseForFolder = [this](const QString&, const QString&) {
        return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
    };
    host.openUrl = [this](const QUrl& url) {
        openedUrls.append(url.toString());
        return true;
    };
    return host;
}

IsolatedTemp::IsolatedTemp() {
    hadPrevious = qEnvironmentVariableIsSet("TEMP");
    previous = qgetenv("TEMP");
    qputenv("TEMP", dir.path().toLocal8Bit());
}

IsolatedTemp::~IsolatedTemp() {
    if (hadPrevious)
        qputenv("TEMP", previous);
    else
        qunsetenv("TEMP");
}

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

}  // namespace testsupport
