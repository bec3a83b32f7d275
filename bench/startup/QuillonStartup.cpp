// Start-up probe, Quillon's side: what app/main.cpp does before its message loop (the
// application object, its title and desktop entry name, the font substitutes, the window
// icon, the main window, the About and How-to windows, hidden), then shows the main window
// and runs events until it has been drawn once, and ends. The benchmark program starts it
// as a process of its own.
#include <QApplication>
#include <memory>

#include "FirstPaint.h"
#include "ProgramIcon.h"
#include "UAbout.h"
#include "UHowto.h"
#include "UOpen.h"
#include "VclStyle.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Quillon 2.0"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quillon"));
    quillon::InstallFontSubstitutes();
    QApplication::setWindowIcon(quillon::ProgramIcon());
    quillon::TOpen open;
    auto about = std::make_unique<TAbout>();
    auto howTo = std::make_unique<THowTo>();
    open.SetHelpWindows(about.get(), howTo.get());
    open.show();
    return quillon::bench::WaitForFirstPaint(open) ? 0 : 1;
}
