// Start-up probe, Quillon's side: what the application does before its message loop (the
// application object and title, the font substitutes, the main window, the About and
// How-to windows, hidden), then shows the main window and runs events until it has been
// drawn once, and ends. The benchmark program starts it as a process of its own.
#include <QApplication>

#include "FirstPaint.h"
#include "UAbout.h"
#include "UHowto.h"
#include "UOpen.h"
#include "VclStyle.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Quillon 2.0"));
    quillon::InstallFontSubstitutes();
    quillon::TOpen open;
    TAbout about;
    THowTo howTo;
    open.SetHelpWindows(&about, &howTo);
    open.show();
    return quillon::bench::WaitForFirstPaint(open) ? 0 : 1;
}
