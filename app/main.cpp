// Start-up: the command line, then the application object and its set-up, the main window
// (the About and How-to windows are made the first time they are asked for), and the
// message loop until the main window closes.
#include <QApplication>
#include <QTimer>

#include "CommandLine.h"
#include "StartUp.h"

int main(int argc, char* argv[]) {
    // --help, --version and a wrong command line end here, before anything needs a display.
    const quillon::CommandLine commandLine = quillon::ReadCommandLine(argc, argv);
    if (commandLine.exitCode) return *commandLine.exitCode;

    QApplication application(argc, argv);
    try {
        quillon::SetUpApplication();
        quillon::ApplicationWindows windows;
        windows.Open.show();
        // A file named on the command line is opened from the message loop, once the window
        // is up, so that a message about it appears over the window.
        if (!commandLine.file.isEmpty())
            QTimer::singleShot(0, &windows.Open, [&] { windows.Open.OpenFile(commandLine.file); });
        QApplication::exec();
    } catch (...) {
        // The exit code stays 0, as after any other error the user has seen.
        quillon::ShowStartUpError(std::current_exception());
    }
    return 0;
}
