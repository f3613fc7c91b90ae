#pragma once
// Form1, the main window: it owns every control under its designed name (also its
// objectName). Its event handlers are defined in the folder of the behaviour they belong to.

#include "platform/dialogs.h"

#include <QImage>
#include <QPersistentModelIndex>
#include <QWidget>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QTreeWidget;
class QTreeWidgetItem;

class Form1 : public QWidget {
    Q_OBJECT

public:
    explicit Form1(QWidget* parent = nullptr);

    // Controls, as designed.
    QGroupBox* Frame3 = nullptr;
    QSlider* Slider1 = nullptr;
    QLabel* Creator = nullptr;
    QPushButton* PushButton7 = nullptr;
    QObject* CommonDialog1 = nullptr;  // non-visual: the file dialog goes through Dialogs
    QTreeWidget* ListView1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* PushButton1 = nullptr;
    QPushButton* PushButton3 = nullptr;
    QPushButton* PushButton2 = nullptr;
    QPushButton* PushButton4 = nullptr;
    QPushButton* PushButton5 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QRadioButton* Option1 = nullptr;
    QFrame* Frame2 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* PushButton6 = nullptr;
    QObject* SkinFramework1 = nullptr;  // non-visual: the skin is a style sheet

    // The picture that the picture route has just loaded into Creator.
    QImage CreatorPicture;

    // The title of message and input boxes that have none of their own.
    QString AppTitle = QStringLiteral("Pictavor");

    // Dialogs, message boxes and desktop opens; tests replace it.
    dialogs::DialogHost Dialogs;

    // True while a conversion run is under way.
    bool IsConverting = false;
    // The private folder of the run under way; empty when none is.
    QString RunFolderPath;

    // The window's own pointer (default, hourglass or custom). The hourglass marks it busy.
    bool IsBusy() const;
    void SetHourglass();
    void SetDefaultPointer();

    // Places the window in the middle of its screen.
    void CenterOnScreen();

    // "Start Converting" (conversion/run_driver.cpp).
    void PushButton2_Click();

    // Application shell (shell/): start-up, settings, output options, skin, pointer, Help.

    // The program's folder, where the skin, the hand pointer and the samples lie. The
    // executable's folder unless a test points it elsewhere before Form_Load.
    QString ProgramFolder;
    // Uniform numbers in [0, 1) for the home-page draw; seeded from the time of day.
    std::function<double()> RandomSource;
    // The hand pointer from "HAND-M.CUR", null when none was loaded, and its hot spot.
    QImage HandPointerImage;
    QPoint HandPointerHotSpot;

    // Start-up: runs before the window is first shown.
    void Form_Load();
    // Output options.
    void Option1_Click();
    void Option2_Click();
    void Text1_Change();
    void Slider1_Change();
    void PushButton6_Click();
    // Pointer rules: over a push button, and over the background, frames, options and text box.
    void PushButton_MouseMove();
    void Background_MouseMove();
    // "Help".
    void PushButton7_Click();
    // Closing the window ends the program at once, also in the middle of a run (whose folder
    // goes first).
    void closeEvent(QCloseEvent* event) override;

    // File list (filelist/): list behaviour, adding files, folder scan, sample files.
    // Drag state of the list: a button is held down on it; the item whose text is being moved.
    bool ListMouseDown = false;
    QPersistentModelIndex DragItem;
    void ListView1_MouseDown(const QPoint& position);
    void ListView1_ItemClick(QTreeWidgetItem* item);
    void ListView1_MouseMove(const QPoint& position);
    void ListView1_MouseUp();
    void ListView1_DblClick();
    void ListView1_KeyDown(int keyCode);
    // "Clear List".
    void PushButton4_Click();
    // "Add Image File(s)".
    void PushButton1_Click();
    // True when the dragged data is a list of local files (and so may be dropped).
    bool ListView1_OLEDragOver(const QMimeData* data) const;
    // Appends the dropped files, and the files of the dropped folders (paths as the file
    // system's bytes).
    void ListView1_OLEDragDrop(const QList<QByteArray>& paths);
    // "Add All Image File(s) In Folder".
    void PushButton3_Click();
    // "Load Sample/Example Files".
    void PushButton5_Click();

protected:
    // Events of the controls reach the window here and go to the handlers of their folder.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Connects the shell's handlers (shell/shell_wiring.cpp).
    void WireShellHandlers();
    bool FilterShellEvent(QObject* watched, QEvent* event);
    // Connects the file list's handlers (filelist/list_wiring.cpp).
    void WireFileListHandlers();
    bool FilterFileListEvent(QObject* watched, QEvent* event);

    void BuildControls();
    void ApplyLayout();
};
