// The three windows together, as start-up wires them: the Help menu shows the About and
// How-to windows, and closing the main window ends the application even while they are open.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <memory>

#include "FileError.h"
#include "MessageBoxes.h"
#include "ProgramIcon.h"
#include "StartUp.h"

namespace quillon {
namespace {

#ifdef __linux__
bool ImagePluginLoaded() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("/imageformats/") != std::string::npos) return true;
    return false;
}

// The icon and emblem are read from the compiled-in picture, not through an image reader
// that loads every image plugin (and the JPEG and GIF libraries behind them) to find one
// for the file. Qt's menu bar loads them for an icon of its own, so this runs first, before
// any window is made.
TEST(ProgramIcon, IsReadWithoutImagePlugins) {
    if (ImagePluginLoaded()) GTEST_SKIP() << "an earlier test has loaded the image plugins";
    const QImage emblem = ProgramEmblem().toImage();
    EXPECT_EQ(emblem.size(), QSize(32, 32));
    EXPECT_FALSE(ProgramIcon().isNull());
    EXPECT_FALSE(ImagePluginLoaded());
}
#endif

// The windows exactly as start-up creates and wires them.
class Windows : public ::testing::Test, protected ApplicationWindows {
protected:
    Windows() { Open.show(); }
};


TEST_F(Windows, HelpMenuShowsOneOfEachWindow) {
    // Neither is made before it is asked for.
    auto count = [](auto* type, bool visible) {
        int windows = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            windows += qobject_cast<decltype(type)>(w) && (!visible || w->isVisible()) ? 1 : 0;
        return windows;
    };
    EXPECT_EQ(count(static_cast<TAbout*>(nullptr), false), 0);
    EXPECT_EQ(count(static_cast<THowTo*>(nullptr), false), 0);
    auto* n6 = Open.findChild<QAction*>(QStringLiteral("N6"));
    auto* n8 = Open.findChild<QAction*>(QStringLiteral("N8"));
    n6->trigger();
    n6->trigger();
    EXPECT_TRUE(About().isVisible());
    n8->trigger();
    EXPECT_TRUE(HowTo().isVisible());
    EXPECT_EQ(count(static_cast<TAbout*>(nullptr), true), 1);
    EXPECT_EQ(count(static_cast<THowTo*>(nullptr), true), 1);
}

TEST_F(Windows, ClosingTheMainWindowEndsTheApplicationWithHelpWindowsOpen) {
    const std::function<void()> closers[] = {
        [&] { QTest::mouseClick(Open.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton); },
        [&] { Open.findChild<QAction*>(QStringLiteral("N7"))->trigger(); },
        [&] { Open.close(); },  // the frame's close box
    };
    for (const auto& closeMain : closers) {
        Open.show();
        bool timedOut = false;
        QTimer::singleShot(0, [&] {
            Open.N6Click();
            Open.N8Click();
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
        EXPECT_FALSE(Open.isVisible());
    }
}

// Whatever escapes start-up is shown in the error box, and a file error there names no
// kind of file: start-up reads neither a data file nor a configuration file.
TEST(StartUpErrors, AreShownAndNameNoKindOfFile) {
    for (FileError::Kind kind : {FileError::Kind::NotEnoughLines, FileError::Kind::TooManyChannels,
                                 FileError::Kind::NotRegularFile, FileError::Kind::CannotOpen}) {
        MessageRecorder messages;
        ShowStartUpError(std::make_exception_ptr(FileError(kind, "/d/a")));
        ASSERT_EQ(messages.errors.size(), 1);
        const QString& message = messages.errors[0];
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators("/d/a"))) << message.toStdString();
        for (const char* named : {"計測データファイル", "構成ファイル"})
            EXPECT_FALSE(message.contains(QString::fromUtf8(named))) << message.toStdString();
    }
    MessageRecorder messages;
    ShowStartUpError(std::make_exception_ptr(std::bad_alloc()));
    EXPECT_EQ(messages.errors, QStringList{QStringLiteral("メモリが足りません。")});
}

}  // namespace
}  // namespace quillon
