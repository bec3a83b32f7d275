// main() for the tests of windows and controls: the application object first, set up on
// the desktop as at start-up (Qt's Japanese texts, no settings, the design's fonts), then
// every test.
#include <QApplication>
#include <gtest/gtest.h>

#include "DesktopSetUp.h"

int main(int argc, char* argv[]) {
    // No display is needed: CTest sets the offscreen platform, and the build's listing of
    // the tests runs without that setting.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QUILLON_TEST_OFFSCREEN);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    quillon::SetUpDesktop();
    return RUN_ALL_TESTS();
}
