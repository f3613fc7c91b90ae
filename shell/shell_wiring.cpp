// Connects the shell's controls to their handlers and ends the program when the window closes.

#include "platform/run_folder.h"
#include "shell/form1.h"
#include "shell/home_page.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <cstdio>
#include <cstdlib>

void Form1::WireShellHandlers() {
    if (QCoreApplication::instance())
        ProgramFolder = QCoreApplication::applicationDirPath();
    RandomSource = homepage::TimeSeededSource();

    connect(Option1, &QRadioButton::clicked, this, [this] { Option1_Click(); });
    connect(Option2, &QRadioButton::clicked, this, [this] { Option2_Click(); });
    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    connect(Slider1, &QSlider::valueChanged, this, [this] { Slider1_Change(); });
    connect(PushButton6, &QPushButton::clicked, this, [this] { PushButton6_Click(); });
    connect(PushButton7, &QPushButton::clicked, this, [this] { PushButton7_Click(); });

    // Pointer moves arrive without a pressed button only where mouse tracking is on.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             this, Frame1, Frame2, Frame3, Option1, Option2, Text1, PushButton1, PushButton2,
             PushButton3, PushButton4, PushButton5, PushButton6, PushButton7}) {
        widget->setMouseTracking(true);
        widget->installEventFilter(this);
    }
}

bool Form1::FilterShellEvent(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseMove)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // A move that a child passed on to its parent belongs to the child, not to the parent.
    if (!widget || widget->childAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
        return false;
    if (qobject_cast<QPushButton*>(widget))
        PushButton_MouseMove();
    else if (widget == this || widget == Frame1 || widget == Frame2 || widget == Frame3 ||
             widget == Option1 || widget == Option2 || widget == Text1)
        Background_MouseMove();
    return false;
}

void Form1::closeEvent(QCloseEvent* event) {
    // Every choice is stored the moment it changes, so nothing is left to save; a run under way
    // is not waited for. Its results reach their output paths whole, in steps that never let
    // this handler run in between; only its own folder is left to remove.
    event->accept();
    runfolder::Remove(RunFolderPath);
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS);
}
