#include "ProgramIcon.h"

// The resource file is compiled into a static library; nothing else refers to it, so it is
// registered here by hand (this has to happen outside any namespace).
static void RegisterProgramResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(quillon);
        return true;
    }();
    (void)registered;
}

namespace quillon {

QPixmap ProgramEmblem() {
    RegisterProgramResources();
    return QPixmap(QStringLiteral(":/quillon/quillon.xpm"));
}

QIcon ProgramIcon() {
    return QIcon(ProgramEmblem());
}

}  // namespace quillon
