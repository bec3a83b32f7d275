// Start-up: the application object, its title, the three windows, the message loop.
#include <QApplication>

#include "VclStyle.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Quillon 2.0"));
    quillon::InstallFontSubstitutes();
    return 0;
}
