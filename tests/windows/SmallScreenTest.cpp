// The main and How-to windows on the screen they are shown on. CTest runs these tests on a
// screen of the design's time (1280 × 1024), on a common small one (1366 × 768) and at
// 150 % scaling of both; scripts/xvfb-tests on X servers of those sizes.
#include <gtest/gtest.h>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <functional>

#include "FileBytes.h"
#include "TempDir.h"

#include "MessageBoxes.h"
#include "UHowto.h"
#include "UOpen.h"

namespace quillon {
namespace {

// Waits until the window manager has framed `window` and the window has settled.
void WaitForFrame(QWidget* window) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->windowHandle()->frameMargins().isNull(); }, 2000));
    QTest::qWait(200);
}

QRect GlobalRect(const QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); }

// Every control of a window, scrolled to, lies inside what the window shows and inside the
// screen's available area.
void ExpectEveryControlReachable(QWidget* window, const QStringList& controls) {
    const QRect area = window->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(window->frameGeometry()))
        << "frame " << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
        << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " on " << area.width() << "x"
        << area.height();
    auto* scroll = window->findChild<QScrollArea*>(QStringLiteral("ClientScroll"));
    ASSERT_NE(scroll, nullptr);
    for (const QString& name : controls) {
        auto* control = window->findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr) << name.toStdString();
        scroll->ensureWidgetVisible(control, 0, 0);
        const QRect at = GlobalRect(control);
        EXPECT_TRUE(GlobalRect(scroll->viewport()).contains(at)) << name.toStdString() << " is not in sight";
        EXPECT_TRUE(area.contains(at)) << name.toStdString() << " is off the screen";
    }
}

const QStringList kMainControls = {"Label1", "BtnNew",   "Label10",     "BtnEdit", "Label3",
                                   "Label4", "Label11",  "StringGrid1", "Label7",  "Edit1",
                                   "Label2", "CBStrain", "Label8",      "BtnSave", "Button1"};
const QStringList kHowToControls = {"Label1", "Label2", "Memo1"};

struct WindowCase {
    const char* name;
    QPoint place;  // the design's
    QSize client;  // the design's
    QStringList controls;
    bool keepsMinimum;  // cannot be made smaller than its controls need
};

TEST(SmallScreen, WindowsOpenWhereTheScreenAllowsAndEveryControlCanBeReached) {
    MessageRecorder messages;
    TOpen open;
    THowTo howTo;
    const WindowCase cases[] = {{"Open", {207, 105}, {403, 680}, kMainControls, true},
                                {"HowTo", {617, 345}, {488, 542}, kHowToControls, false}};
    QWidget* windows[] = {&open, &howTo};
    for (int i = 0; i < 2; ++i) {
        const WindowCase& c = cases[i];
        QWidget* window = windows[i];
        SCOPED_TRACE(c.name);
        window->show();
        WaitForFrame(window);
        const QRect area = window->screen()->availableGeometry();
        const QMargins frame = window->windowHandle()->frameMargins();
        if (area.contains(QRect(c.place, c.client.grownBy(frame)))) {
            // Room for the design: its place and size, and no smaller.
            EXPECT_EQ(window->pos(), c.place);
            EXPECT_EQ(window->size(), c.client);
            if (c.keepsMinimum) {
                EXPECT_EQ(window->minimumSize(), c.client);
            }
        }
        ExpectEveryControlReachable(window, c.controls);
        if (window == &open) {
            // The keyboard starts on the first control of the tab order, and Tab brings each
            // control it moves to into sight.
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
            EXPECT_EQ(QApplication::focusWidget(), window->findChild<QWidget*>("BtnNew"));
            for (const char* name : {"BtnEdit", "StringGrid1", "Button1", "BtnSave", "Edit1", "CBStrain"}) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                ASSERT_EQ(QApplication::focusWidget(), window->findChild<QWidget*>(name));
                const QWidget* viewport = window->findChild<QScrollArea*>("ClientScroll")->viewport();
                EXPECT_TRUE(GlobalRect(viewport).contains(GlobalRect(QApplication::focusWidget()))) << name;
            }
        }
        if (!c.keepsMinimum) {
            window->hide();
            continue;
        }

        // Made as small as it may be, every control can still be reached.
        window->resize(1, 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->size() == window->minimumSize(); }, 2000));
        ExpectEveryControlReachable(window, c.controls);
        window->hide();
    }
}

// On a screen where the window's client area scrolls, the mouse wheel over the grid scrolls
// its rows, and once they are at their end that way, the client area, as desktop programs
// do; the keys scroll the rows alone.
TEST(SmallScreen, TheWheelAtTheEndOfTheRowsScrollsTheWindow) {
    MessageRecorder messages;
    testing::TempDir dir;
    testing::WriteBytes(dir / "d.csv", "t\n" + testing::Numbered("P", 120) + "\nm\nu\n");
    TOpen open;
    open.show();
    WaitForFrame(&open);
    open.OpenFile(QString::fromStdU16String((dir / "d.csv").u16string()));
    ASSERT_EQ(open.ChannelCount(), 120);
    auto* client = open.findChild<QScrollArea*>(QStringLiteral("ClientScroll"))->verticalScrollBar();
    if (client->maximum() == 0) GTEST_SKIP() << "the window fits the screen: its client area does not scroll ";
    auto* grid = open.findChild<QTableView*>(QStringLiteral("StringGrid1"));
    QScrollBar* rows = grid->verticalScrollBar();
    QWidget* viewport = grid->viewport();
    auto wheel = [&](int notches) {  // positive: towards the bottom
        const QPoint at(viewport->width() / 2, 5);
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    };
    const int rowsEnd = rows->maximum(), clientEnd = client->maximum();
    const struct {
        const char* what;
        std::function<void()> act;
        int rows, client;  // the scroll bars' values after it
    } steps[] = {
        {"wheel down at the top", [&] { wheel(1); }, 3, 0},
        {"keys to the last row", [&] { QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier); }, rowsEnd, 0},
        {"wheel down at the end of the rows", [&] { wheel(1); }, rowsEnd, std::min(clientEnd, client->singleStep() * 3)},
        {"wheel down to the end of both", [&] { for (int i = 0; i < 100; ++i) wheel(1); }, rowsEnd, clientEnd},
        {"wheel up", [&] { wheel(-1); }, rowsEnd - 3, clientEnd},
        {"keys to the first row", [&] { QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier); }, 0, clientEnd},
        {"wheel up at the top of the rows", [&] { wheel(-100); }, 0, 0},
    };
    grid->setFocus();
    client->setValue(0);
    rows->setValue(0);
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(rows->value(), step.rows) << step.what;
        EXPECT_EQ(client->value(), step.client) << step.what;
    }
}

}  // namespace
}  // namespace quillon
