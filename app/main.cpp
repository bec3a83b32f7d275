// Start-up: the application object and its title, the main window, then the About and
// How-to windows, hidden, and the message loop until the main window closes.
#include <QApplication>

#include "ErrorMessages.h"
#include "MessageBoxes.h"
#include "StartUp.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    try {
        quillon::SetUpApplication();
        quillon::ApplicationWindows windows;
        windows.Open.show();
        QApplication::exec();
    } catch (...) {
        // Whatever escapes start-up is shown like any other error; the exit code stays 0.
        quillon::ShowErrorBox(nullptr, quillon::MessageFor(std::current_exception(), quillon::FileRole::DataFile));
    }
    return 0;
}
