// Start-up probe, the least of all: an empty QMainWindow, shown and drawn once. Not a goal's
// measure (no program shows nothing), only the scale for the others.
#include <QApplication>
#include <QMainWindow>

#include "FirstPaint.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.show();
    return quillon::bench::WaitForFirstPaint(window) ? 0 : 1;
}
