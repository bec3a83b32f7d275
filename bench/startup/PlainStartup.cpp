// Start-up probe, the plain side: a bare QMainWindow holding a 50-row QTableWidget, shown
// and drawn once, as the least a Qt Widgets program with a grid has to do to start.
#include <QApplication>
#include <QMainWindow>
#include <QTableWidget>

#include "FirstPaint.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QTableWidget(50, 5, &window));
    window.show();
    return quillon::bench::WaitForFirstPaint(window) ? 0 : 1;
}
