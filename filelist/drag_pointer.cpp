#include "filelist/drag_pointer.h"

#include "platform/error_record.h"
#include "shell/cursor_file.h"

#include <QPixmap>

namespace dragpointer {

QCursor Load(const QString& path) {
    try {
        const pointer::CursorImage cursor = pointer::LoadCursorFile(path);
        return QCursor(QPixmap::fromImage(cursor.image), cursor.hotSpot.x(), cursor.hotSpot.y());
    } catch (const errors::ErrorRecord&) {
        return QCursor(Qt::DragMoveCursor);
    }
}

}  // namespace dragpointer
