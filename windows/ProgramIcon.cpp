#include "ProgramIcon.h"

#include <QImage>

namespace quillon {

namespace {
// The picture as an XPM array, compiled in: QImage reads it with Qt's own XPM reader, so
// no image plugin (and no JPEG or GIF library behind one) is loaded for it at start-up.
#include "quillon.xpm"
}  // namespace

QPixmap ProgramEmblem() {
    static const QImage image(quillon);
    return QPixmap::fromImage(image);
}

QIcon ProgramIcon() {
    return QIcon(ProgramEmblem());
}

}  // namespace quillon
