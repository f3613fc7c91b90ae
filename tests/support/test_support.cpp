/*
 * Fakes the program's dialogs and points TEMP, HOME, XDG_DATA_HOME and the per-user settings path
 * at temporary folders for as long as each object lives. ScriptedDialogs::Host returns callbacks
 * that record each request in the struct's lists and answer from its queues, front first. The
 * Isolated types save the previous environment in their constructors and put it back in their
 * destructors.
 */
#include "support/test_support.h"

#include "platform/settings_store.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace testsupport {

dialogs::DialogHost ScriptedDialogs::Host() {
    dialogs::DialogHost host;
    // The callbacks capture this, so the ScriptedDialogs must outlive the host. With the queue
    // empty, a Yes/No box is answered No and any other box Ok.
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
    // Whether TEMP was set is kept apart from its value, since qgetenv gives an empty value both
    // for an unset variable and for an empty one. The destructor can then unset TEMP or restore it
    // exactly.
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

IsolatedTrash::IsolatedTrash() {
    hadHome = qEnvironmentVariableIsSet("HOME");
    previousHome = qgetenv("HOME");
    hadData = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    previousData = qgetenv("XDG_DATA_HOME");
    QDir(dir.path()).mkpath(QStringLiteral("home"));
    QDir(dir.path()).mkpath(QStringLiteral("data"));
    qputenv("HOME", QFile::encodeName(dir.path() + QStringLiteral("/home")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataPath()));
}

IsolatedTrash::~IsolatedTrash() {
    hadHome ? qputenv("HOME", previousHome) : qunsetenv("HOME");
    hadData ? qputenv("XDG_DATA_HOME", previousData) : qunsetenv("XDG_DATA_HOME");
}

QStringList IsolatedTrash::trashed() const {
    // Hidden files count too, sorted by name.
    return QDir(dataPath() + QStringLiteral("/Trash/files")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

IsolatedSettings::IsolatedSettings() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
}

bool IsolatedSettings::Contains(const QString& key) const {
    // Reads the store directly, with the section as a group before the key.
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
