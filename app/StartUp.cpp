#include "StartUp.h"

#include <QApplication>

#include "DesktopSetUp.h"
#include "ErrorMessages.h"
#include "MessageBoxes.h"
#include "ProgramIcon.h"

namespace quillon {

void SetUpApplication() {
    // The application title "Quillon <version>" is the error box's caption (MessageBoxes).
    // It is not Qt's application display name: Qt would append that to every window title the
    // window manager gets, where the design's captions stand alone.
    // Lets desktops match the windows to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("quillon"));
    SetUpDesktop();
    QApplication::setWindowIcon(ProgramIcon());
}

void ShowStartUpError(std::exception_ptr error) { ShowErrorBox(nullptr, MessageText(error, FileRole::NoFile)); }

}  // namespace quillon
