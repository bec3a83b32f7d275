// Start-up: the application object and its title, the main window, then the About and
// How-to windows, hidden, and the message loop until the main window closes.
#include <QApplication>
#include <memory>

#include "ErrorMessages.h"
#include "MessageBoxes.h"
#include "ProgramIcon.h"
#include "UAbout.h"
#include "UHowto.h"
#include "UOpen.h"
#include "VclStyle.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Quillon 2.0"));
    // Lets desktops match the windows to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("quillon"));
    try {
        quillon::InstallFontSubstitutes();
        QApplication::setWindowIcon(quillon::ProgramIcon());
        quillon::TOpen open;
        // Top-level windows of their own, living until the application ends.
        auto about = std::make_unique<TAbout>();
        auto howTo = std::make_unique<THowTo>();
        open.SetHelpWindows(about.get(), howTo.get());
        open.show();
        QApplication::exec();
    } catch (...) {
        // Whatever escapes start-up is shown like any other error; the exit code stays 0.
        quillon::ShowErrorBox(nullptr, quillon::MessageFor(std::current_exception(), quillon::FileRole::DataFile));
    }
    return 0;
}
