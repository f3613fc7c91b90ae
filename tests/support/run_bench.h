#pragma once
// A window ready for conversion runs: scripted dialogs, its own TEMP, settings store and desktop
// trash, and a work folder with "in" for sources and "out" for results.

#include "shell/form1.h"
#include "support/shell_support.h"
#include "support/test_support.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

namespace testsupport {

// The colours of the run tests' fixtures by name: red, green, blue, yellow, white, cyan, magenta.
QColor ColourOf(const QString& name);
// A picture of one colour.
QImage Picture(const QColor& colour, int width = 48, int height = 32);
// The bytes of a file; empty when it cannot be read.
QByteArray Bytes(const QString& path);
// The colour a JPEG shows in its middle, named as ColourOf names it; "other" for another colour
// and "" when the file cannot be read.
QString CentreColour(const QString& jpegPath);

struct RunBench {
    IsolatedTemp temp;
    IsolatedSettings settings;
    IsolatedTrash trash;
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
    // A 48 x 32 PNG of a colour named as ColourOf knows it; returns path.
    QString png(const QString& path, const QString& colour) const;
    // A TIFF with one page per colour (each 8 pixels wider than the one before), made and joined
    // with the libtiff tools; "fax" makes a CCITT page and "broken fax" one whose data is damaged.
    QString tiff(const QString& path, const QStringList& colours) const;
    // Writes a small JPEG as an earlier run would have written it (with the program's mark) in
    // colour; returns path.
    QString writeEarlierResult(const QString& path, const QColor& colour) const;
    // The texts of the message boxes shown so far.
    QStringList boxTexts() const;
};

}  // namespace testsupport
