// Connects the file list's handlers to the list's events and to its four buttons.

#include "filelist/drop_data.h"
#include "shell/form1.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// The key codes that the key handler knows by number.
int KeyCode(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Delete: return 46;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Period: return 190;
    default:
        if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
            return qtKey;  // digits and letters have the same codes
        return 0;
    }
}

bool FilterDragEvent(const Form1& form, QDropEvent* event) {
    if (form.ListView1_OLEDragOver(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
    return true;
}

}  // namespace

void Form1::WireFileListHandlers() {
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Click(); });
    connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Click(); });
    connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Click(); });
    connect(PushButton5, &QPushButton::clicked, this, [this] { PushButton5_Click(); });
    connect(ListView1, &QTreeWidget::itemPressed, this,
            [this](QTreeWidgetItem* item) { ListView1_ItemClick(item); });

    // The list never starts a drag of its own; it takes drops of files from outside.
    ListView1->setDragEnabled(false);
    ListView1->setAcceptDrops(true);
    ListView1->viewport()->setAcceptDrops(true);
    ListView1->viewport()->setMouseTracking(true);
    ListView1->installEventFilter(this);
    ListView1->viewport()->installEventFilter(this);
}

bool Form1::FilterFileListEvent(QObject* watched, QEvent* event) {
    if (!ListView1)
        return false;
    if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        ListView1_KeyDown(KeyCode(key));
        return key == Qt::Key_Delete;
    }
    if (watched != ListView1->viewport())
        return false;

    switch (event->type()) {
    case QEvent::MouseButtonPress:
        ListView1_MouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
        return false;  // the list selects the item and reports the item click itself
    case QEvent::MouseMove:
        ListView1_MouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
        return ListMouseDown;  // while dragging, the list does no selecting of its own
    case QEvent::MouseButtonRelease:
        ListView1_MouseUp();
        return false;
    case QEvent::MouseButtonDblClick:
        ListView1_MouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
        ListView1_DblClick();
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        return FilterDragEvent(*this, static_cast<QDropEvent*>(event));
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QList<QByteArray> paths = filelist::DroppedPaths(drop->mimeData());
        if (paths.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // The drop is answered at once; the files are added right after it, so the program
        // the files came from is not kept waiting while folders are scanned.
        QMetaObject::invokeMethod(this, [this, paths] { ListView1_OLEDragDrop(paths); },
                                  Qt::QueuedConnection);
        return true;
    }
    default:
        return false;
    }
}
