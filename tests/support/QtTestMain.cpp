// main() for the tests of windows and controls: the application object first, with the
// design's fonts mapped as at start-up, then every test.
#include <QApplication>
#include <gtest/gtest.h>

#include "VclStyle.h"

int main(int argc, char* argv[]) {
    // No display is needed: CTest sets the offscreen platform, and the build's listing of
    // the tests runs without that setting.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Quillon 2.0"));
    quillon::InstallFontSubstitutes();
    return RUN_ALL_TESTS();
}
