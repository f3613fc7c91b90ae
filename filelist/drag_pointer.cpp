/*
 * Loads a cursor or icon file as a QCursor at its hot spot, and gives Qt's drag-move pointer
 * instead when loading throws an ErrorRecord.
 */
#include "filelist/drag_pointer.h"

#include "picture/error_record.h"
#include "picture/cursor_file.h"

#include <QPixmap>

namespace dragpointer {

QCursor Load(const QString& path) {
    try {
        const picture::CursorImage cursor = picture::LoadCursorFile(path);
        return QCursor(QPixmap::fromImage(cursor.image), cursor.hotSpot.x(), cursor.hotSpot.y());
    } catch (const errors::ErrorRecord&) {
        return QCursor(Qt::DragMoveCursor);
    }
}

}  // namespace dragpointer
