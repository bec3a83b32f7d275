#include "StartUp.h"

#include <QApplication>

#include "ProgramIcon.h"
#include "VclStyle.h"

namespace quillon {

void SetUpApplication() {
    QApplication::setApplicationDisplayName(QStringLiteral("Quillon 2.0"));
    // Lets desktops match the windows to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("quillon"));
    InstallFontSubstitutes();
    QApplication::setWindowIcon(ProgramIcon());
}

}  // namespace quillon
