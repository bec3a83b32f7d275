// The three windows together, as start-up wires them: the Help menu shows the About and
// How-to windows, and closing the main window ends the application even while they are open.
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Palette.h"
#include "TMyStr.h"
#include "UAbout.h"
#include "UHowto.h"
#include "UOpen.h"

namespace quillon {
namespace {

class Windows : public ::testing::Test {
protected:
    Windows() {
        open.SetHelpWindows(&about, &howTo);
        open.show();
    }
    TOpen open;
    TAbout about;
    THowTo howTo;
};

TEST_F(Windows, HelpMenuShowsOneOfEachWindow) {
    EXPECT_FALSE(about.isVisible());
    EXPECT_FALSE(howTo.isVisible());
    auto* n6 = open.findChild<QAction*>(QStringLiteral("N6"));
    auto* n8 = open.findChild<QAction*>(QStringLiteral("N8"));
    n6->trigger();
    n6->trigger();
    EXPECT_TRUE(about.isVisible());
    n8->trigger();
    EXPECT_TRUE(howTo.isVisible());
    int abouts = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) abouts += w->isVisible() && qobject_cast<TAbout*>(w) ? 1 : 0;
    EXPECT_EQ(abouts, 1);
}

TEST_F(Windows, ClosingTheMainWindowEndsTheApplicationWithHelpWindowsOpen) {
    const std::function<void()> closers[] = {
        [&] { QTest::mouseClick(open.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton); },
        [&] { open.findChild<QAction*>(QStringLiteral("N7"))->trigger(); },
        [&] { open.close(); },  // the frame's close box
    };
    for (const auto& closeMain : closers) {
        open.show();
        bool timedOut = false;
        QTimer::singleShot(0, [&] {
            open.N6Click();
            open.N8Click();
            closeMain();
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            timedOut = true;
            QApplication::exit(1);
        });
        watchdog.start(5000);
        QApplication::exec();
        EXPECT_FALSE(timedOut);
        EXPECT_FALSE(open.isVisible());
    }
}

TEST(Palette, RegisterOffersTMyStrOnTheSamplesPage) {
    MyStr::Register();
    MyStr::Register();
    EXPECT_EQ(PaletteComponents(QStringLiteral("Samples")).count(&TMyStr::staticMetaObject), 1);
}

}  // namespace
}  // namespace quillon
