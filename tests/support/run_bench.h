#pragma once
// A window ready for conversion runs: scripted dialogs, its own TEMP and settings store, and a
// work folder with "in" for sources and "out" for results.

#include "shell/form1.h"
#include "support/shell_support.h"
#include "support/test_support.h"

#include <QTemporaryDir>

namespace testsupport {

struct RunBench {
    IsolatedTemp temp;
    IsolatedSettings settings;
    QTemporaryDir work;
    ScriptedDialogs dialogs;
    Form1 form;

    RunBench();
    QString in(const QString& name) const;
    QString out(const QString& name) const;
    // Appends an item to the window's file list.
    void add(const QString& path);
    // Writes bytes to path (fatal when it cannot); returns path.
    QString writeFile(const QString& path, const QByteArray& bytes) const;
    // The texts of the message boxes shown so far.
    QStringList boxTexts() const;
};

}  // namespace testsupport
