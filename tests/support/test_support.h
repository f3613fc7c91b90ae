#pragma once
// Shared test helpers: the real-file corpus, scripted dialogs and an isolated environment.

#include "platform/dialogs.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// ../shared/corpus beside the project; empty when absent (tests then QSKIP).
QString CorpusDir();
// Where tests keep artefacts such as screenshots.
QString ArtefactsDir();

// Records every box that was shown and answers from a queue (OK, or the first queued answer).
struct ScriptedDialogs {
    QList<dialogs::MessageBoxRequest> shownBoxes;
    QList<dialogs::Answer> answers;
    QList<dialogs::InputBoxRequest> shownInputs;
    QStringList inputAnswers;
    QStringList openedUrls;
    QList<QStringList> openFilesAnswers;
    QStringList folderAnswers;

    dialogs::DialogHost Host();
};

// Points TEMP at a fresh folder for the lifetime of the object and restores it afterwards.
struct IsolatedTemp {
    IsolatedTemp();
    ~IsolatedTemp();
    QString path() const { return dir.path(); }
    QTemporaryDir dir;
    QByteArray previous;
    bool hadPrevious = false;
};

// A colourful test picture: smooth gradients with some sharp edges.
QImage MakeTestPicture(int width, int height);

// The picture with every pixel laid on white by its alpha (straight alpha, rounded), as RGB32;
// null for a null picture. A reference for what the program writes for transparent pixels.
QImage OnWhite(const QImage& image);

// Peak signal-to-noise ratio of b against a, over RGB; both must have the same size.
double Psnr(const QImage& a, const QImage& b);

}  // namespace testsupport
