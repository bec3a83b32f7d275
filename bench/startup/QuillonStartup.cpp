// Start-up probe, Quillon's side: what app/main.cpp does before its message loop (the
// application object, its title and desktop entry name, the font substitutes, the window
// icon, the main window, the About and How-to windows, hidden), then shows the main window
// and runs events until it has been drawn once, and ends. The benchmark program starts it
// as a process of its own.
#include <QApplication>

#include "FirstPaint.h"
#include "StartUp.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    quillon::SetUpApplication();
    quillon::ApplicationWindows windows;
    windows.Open.show();
    return quillon::bench::WaitForFirstPaint(windows.Open) ? 0 : 1;
}
