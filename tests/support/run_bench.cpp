#include "support/run_bench.h"

#include <QDir>
#include <QFile>
#include <QTreeWidget>

namespace testsupport {

RunBench::RunBench() {
    form.Dialogs = dialogs.Host();
    QDir(work.path()).mkpath(QStringLiteral("in"));
    QDir(work.path()).mkpath(QStringLiteral("out"));
}

QString RunBench::in(const QString& name) const { return work.path() + QStringLiteral("/in/") + name; }

QString RunBench::out(const QString& name) const { return work.path() + QStringLiteral("/out/") + name; }

void RunBench::add(const QString& path) { new QTreeWidgetItem(form.ListView1, QStringList{path}); }

QString RunBench::writeFile(const QString& path, const QByteArray& bytes) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

QStringList RunBench::boxTexts() const {
    QStringList texts;
    for (const auto& box : dialogs.shownBoxes)
        texts << box.text;
    return texts;
}

}  // namespace testsupport
