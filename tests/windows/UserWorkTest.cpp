// The main window keeps the user's work: a flip lands on the row the user chose and can
// see, changes are not thrown away unasked, a memo that would read back cut is refused, a
// file that is not a configuration file is warned about, and cut texts can be read whole.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMap>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <vector>

#include "HookGuard.h"
#include "Messages.h"
#include "OpenWindowFixture.h"
#include "PathLabel.h"
#include "SafeSaveHooks.h"
#include "TextReaderHooks.h"

namespace quillon {
namespace {

using testing::Numbered;

class UserWork : public OpenWindow {
protected:
    // As the labels show it, with the system's separators.
    QString Path(const std::string& name) {
        return QDir::toNativeSeparators(QString::fromStdString((dir / name).string()));
    }
    // A data file of `n` channels named P1 .. Pn.
    std::filesystem::path DataFile(int n) {
        const std::filesystem::path path = dir / ("d" + std::to_string(n) + ".csv");
        WriteBytes(path, "t\n" + Numbered("P", n) + "\n" + Numbered("m", n) + "\n" + Numbered("u", n) + "\n");
        return path;
    }
    QPoint CellCentre(int row, int column = 1) {
        return Grid()->visualRect(Grid()->model()->index(row - 1, column)).center();
    }
    // Types `text` into `box` key by key, as an input method hands it over.
    void Type(QWidget* box, const QString& text) {
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
        }
    }
    bool RowInSight(int row) {
        const QRect cell = Grid()->visualRect(Grid()->model()->index(row - 1, 1));
        return Grid()->viewport()->rect().contains(cell);
    }
    // Sends a tooltip request at `at` of `widget`; the tooltip's text, empty when none shows.
    QString TooltipAt(QWidget* widget, QPoint at) {
        QToolTip::hideText();  // after a short fade
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
        QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
};

// Only a left press on a cell and the navigation keys move the current row.
TEST_F(UserWork, CurrentRowMovesOnlyByLeftPressesAndNavigationKeys) {
    NewTable(DataFile(40));
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, CellCentre(5));
    ASSERT_EQ(CurrentRow(), 5);
    const struct {
        const char* what;
        std::function<void()> act;
    } leave[] = {
        {"right press", [&] { QTest::mouseClick(Grid()->viewport(), Qt::RightButton, {}, CellCentre(9)); }},
        {"middle press", [&] { QTest::mouseClick(Grid()->viewport(), Qt::MiddleButton, {}, CellCentre(9)); }},
        {"right drag",
         [&] {
             QTest::mousePress(Grid()->viewport(), Qt::RightButton, {}, CellCentre(9));
             QTest::mouseMove(Grid()->viewport(), CellCentre(12));
             QTest::mouseRelease(Grid()->viewport(), Qt::RightButton, {}, CellCentre(12));
         }},
        {"letter of a name", [&] { QTest::keyClicks(Grid(), "P3"); }},
        {"digit", [&] { QTest::keyClicks(Grid(), "7"); }},
        {"letter of a memo", [&] { QTest::keyClicks(Grid(), "m"); }},
    };
    Grid()->setFocus();
    for (const auto& c : leave) {
        c.act();
        EXPECT_EQ(CurrentRow(), 5) << c.what;
    }
    EXPECT_EQ(LabelText("Label12"), "0") << "nothing flipped";

    const struct {
        const char* what;
        std::function<void()> act;
        int row;
    } move[] = {
        {"left press", [&] { QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, CellCentre(9)); }, 9},
        {"down", [&] { QTest::keyClick(Grid(), Qt::Key_Down); }, 10},
        {"up", [&] { QTest::keyClick(Grid(), Qt::Key_Up); }, 9},
        {"ctrl+end", [&] { QTest::keyClick(Grid(), Qt::Key_End, Qt::ControlModifier); }, 40},
        {"ctrl+home", [&] { QTest::keyClick(Grid(), Qt::Key_Home, Qt::ControlModifier); }, 1},
    };
    for (const auto& c : move) {
        c.act();
        EXPECT_EQ(CurrentRow(), c.row) << c.what;
        EXPECT_TRUE(RowInSight(c.row)) << c.what;
    }
}

// Space, and a double-click on the header, flip the current row and show it, however far
// the user scrolled away from it.
TEST_F(UserWork, AFlipAfterScrollingAwayShowsTheRowItFlips) {
    NewTable(DataFile(120));
    const struct {
        const char* what;
        std::function<void()> flip;
    } flips[] = {
        {"space", [&] { QTest::keyClick(Grid(), Qt::Key_Space); }},
        {"header double-click", [&] { DoubleClickHeader(); }},
    };
    for (const auto& c : flips) {
        Grid()->setFocus();
        QTest::keyClick(Grid(), Qt::Key_End, Qt::ControlModifier);
        ASSERT_EQ(CurrentRow(), 120);
        Grid()->verticalScrollBar()->setValue(0);
        ASSERT_FALSE(RowInSight(120));
        const QString before = Cell(3, 120);
        c.flip();
        EXPECT_NE(Cell(3, 120), before) << c.what;
        EXPECT_TRUE(RowInSight(120)) << c.what;
        EXPECT_EQ(Column(3, 1, 119), QStringList(119, kKeep)) << c.what;
    }
}

// The current cell stays drawn in the highlight colour, after a click on the empty area
// too, whether or not the grid has the keyboard focus; a frame in that colour shows when
// the grid has it.
TEST_F(UserWork, TheCurrentCellAndTheFocusAreVisible) {
    NewTable(DataFile(5));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, CellCentre(3));
    const QColor highlight = Grid()->palette().color(QPalette::Active, QPalette::Highlight);
    const QRect cell = Grid()->visualRect(Grid()->model()->index(2, 1));
    const QPoint inCell(cell.right() - 10, cell.center().y());  // clear of the text
    const QPoint edge(0, Grid()->viewport()->height() - 30);    // beside the empty area
    struct State {
        const char* what;
        std::function<void()> make;
        bool focused;
    } states[] = {
        {"after a click on the empty area", [&] { DoubleClickBelowRows(); }, true},
        {"focus elsewhere", [&] { Find<QLineEdit>("Edit1")->setFocus(); }, false},
        {"focus back", [&] { Grid()->setFocus(); }, true},
    };
    for (const State& s : states) {
        s.make();
        QApplication::processEvents();
        const QImage image = Grid()->viewport()->grab().toImage();
        // The style shades a selection with focus a little.
        auto near = [&](QColor c) {
            return std::abs(c.red() - highlight.red()) + std::abs(c.green() - highlight.green()) +
                       std::abs(c.blue() - highlight.blue()) <
                   48;
        };
        EXPECT_EQ(CurrentRow(), 3) << s.what;
        EXPECT_TRUE(near(image.pixelColor(inCell))) << s.what << " " << image.pixelColor(inCell).name().toStdString();
        EXPECT_EQ(near(image.pixelColor(edge)), s.focused)
            << s.what << " " << image.pixelColor(edge).name().toStdString();
    }
}

// What the window shows of `widget` on the screen (the platform's own copy of the window:
// the offscreen backing store, or the X server's pixels), next to the same widget painted
// afresh.
QImage ShownPixels(QWidget* widget) {
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, QPoint(0, 0));
    return window->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage FreshPixels(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The rows of the focused grid look after a scroll exactly as the same rows painted afresh:
// the scroll copies the viewport's pixels, and nothing of the focus frame may ride along
// into the rows.
TEST_F(UserWork, AScrollOfTheFocusedGridLeavesNoMarkOnTheRows) {
    // At a scaling such as 150 % the viewport starts between two device pixels, where a paint
    // of it alone falls on other pixels (and Qt repaints instead of copying when it scrolls).
    const qreal ratio = window->devicePixelRatioF();
    if (ratio != std::floor(ratio)) GTEST_SKIP() << "fractional scaling " << ratio;
    NewTable(DataFile(120));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    Grid()->setFocus();
    auto press = [&](Qt::Key key, int times, Qt::KeyboardModifiers modifiers = {}) {
        return [=, this] {
            for (int i = 0; i < times; ++i) QTest::keyClick(Grid(), key, modifiers);
        };
    };
    auto wheel = [&](int steps) {
        return [=, this] {
            QWidget* viewport = Grid()->viewport();
            const QPoint at = viewport->rect().center();
            for (int i = 0; i < std::abs(steps); ++i) {
                QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, steps > 0 ? -120 : 120),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(viewport, &event);
                QApplication::processEvents();
            }
        };
    };
    const struct {
        const char* what;
        std::function<void()> scroll;
    } scrolls[] = {
        {"25 presses of Down", press(Qt::Key_Down, 25)},
        {"3 wheel steps down", wheel(3)},
        {"2 wheel steps up", wheel(-2)},
        {"Page Down", press(Qt::Key_PageDown, 1)},
        {"25 presses of Up", press(Qt::Key_Up, 25)},
        {"Ctrl+End", press(Qt::Key_End, 1, Qt::ControlModifier)},
        {"the scroll bar moved by one row", [&] { Grid()->verticalScrollBar()->setValue(Grid()->verticalScrollBar()->value() - 1); }},
    };
    for (const auto& c : scrolls) {
        const int before = Grid()->verticalScrollBar()->value();
        c.scroll();
        EXPECT_NE(Grid()->verticalScrollBar()->value(), before) << c.what << ": nothing scrolled";
        ASSERT_TRUE(Grid()->hasFocus());
        QApplication::processEvents();
        QTest::qWait(50);
        const QImage shown = ShownPixels(Grid()->viewport());
        const QImage fresh = FreshPixels(Grid()->viewport());
        ASSERT_EQ(shown.size(), fresh.size()) << c.what;
        int differing = 0;
        int firstLine = -1;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != fresh.pixel(x, y)) {
                    if (firstLine < 0) firstLine = y;
                    ++differing;
                }
        EXPECT_EQ(differing, 0) << c.what << ": first at line " << firstLine;
    }
}

// A new table shows its first row, wherever the grid was scrolled to.
TEST_F(UserWork, ANewTableShowsFromItsFirstRow) {
    NewTable(DataFile(120));
    Grid()->verticalScrollBar()->setValue(Grid()->verticalScrollBar()->maximum());
    NewTable(DataFile(60));
    EXPECT_EQ(Grid()->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(RowInSight(1));
}

// Every way out of the table (closing the window, a new table, a load, a file opened from
// outside) asks about changes not saved, and does what the answer says.
TEST_F(UserWork, UnsavedChangesAreAskedAboutOnEveryWayOutAndIn) {
    WriteBytes(dir / "c.txt", kTitle + "\r\nloaded\r\nT,1,a,u\r\n");
    const std::filesystem::path data = DataFile(3);
    struct Way {
        const char* name;
        std::function<void()> take;
        std::function<bool()> wentOn;
    };
    auto loaded = [&] { return LabelText("Label5") == Path("c.txt"); };
    auto built = [&] { return LabelText("Label5") == Path("d60.csv"); };
    DataFile(60);
    const Way ways[] = {
        {"close box", [&] { window->close(); }, [&] { return !window->isVisible(); }},
        {"終了", [&] { Click("Button1"); }, [&] { return !window->isVisible(); }},
        {"menu 終了", [&] { Find<QAction>("N7")->trigger(); }, [&] { return !window->isVisible(); }},
        {"新規作成",
         [&] {
             Dialog("OpenDialog1")->SetNextAnswer(Path("d60.csv"));
             Click("BtnNew");
         },
         built},
        {"menu 新規作成",
         [&] {
             Dialog("OpenDialog1")->SetNextAnswer(Path("d60.csv"));
             Find<QAction>("N2")->trigger();
         },
         built},
        {"編集",
         [&] {
             Dialog("OpenDialog2")->SetNextAnswer(Path("c.txt"));
             Click("BtnEdit");
         },
         loaded},
        {"menu 編集",
         [&] {
             Dialog("OpenDialog2")->SetNextAnswer(Path("c.txt"));
             Find<QAction>("N3")->trigger();
         },
         loaded},
        {"file from outside", [&] { window->OpenFile(Path("c.txt")); }, loaded},
    };
    enum class Change { None, Flip, FlipAndBack, Memo, MemoTypedBack };
    const struct {
        Change change;
        std::optional<SaveAnswer> answer;  // none: nothing may be asked
        bool saveDialogAnswered;
        bool goesOn, saved;
    } cases[] = {
        {Change::None, std::nullopt, false, true, false},
        {Change::MemoTypedBack, std::nullopt, false, true, false},
        {Change::FlipAndBack, std::nullopt, false, true, false},
        {Change::Flip, SaveAnswer::Save, true, true, true},
        {Change::Memo, SaveAnswer::Save, true, true, true},
        {Change::Flip, SaveAnswer::Save, false, false, false},  // the save dialog cancelled
        {Change::Flip, SaveAnswer::Discard, false, true, false},
        {Change::Memo, SaveAnswer::Discard, false, true, false},
        {Change::Flip, SaveAnswer::Cancel, false, false, false},
        {Change::Memo, SaveAnswer::Cancel, false, false, false},
    };
    int n = 0;
    for (const Way& way : ways) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.name) + " case " + std::to_string(&c - cases));
            window = std::make_unique<TOpen>();
            window->show();
            NewTable(data);
            auto* memo = Find<QLineEdit>("Edit1");
            if (c.change == Change::Flip || c.change == Change::FlipAndBack) DoubleClickRow(2);
            if (c.change == Change::FlipAndBack) QTest::keyClick(Grid(), Qt::Key_Space);
            if (c.change == Change::Memo || c.change == Change::MemoTypedBack) QTest::keyClicks(memo, "x");
            if (c.change == Change::MemoTypedBack) QTest::keyClick(memo, Qt::Key_Backspace);
            const QStringList before = VisibleState();
            const std::filesystem::path out = dir / ("out" + std::to_string(++n) + ".txt");
            messages.questions.clear();
            messages.saveAnswers.clear();
            if (c.answer) messages.saveAnswers << *c.answer;
            Dialog("SaveDialog1")
                ->SetNextAnswer(c.saveDialogAnswered ? std::optional(QString::fromStdString(out.string()))
                                                     : std::nullopt);
            way.take();
            EXPECT_EQ(messages.questions,
                      c.answer ? QStringList{QString::fromStdString(UnsavedChangesQuestion())} : QStringList{});
            EXPECT_EQ(way.wentOn(), c.goesOn);
            EXPECT_EQ(std::filesystem::exists(out), c.saved);
            if (c.saved) {
                EXPECT_EQ(ReadBytes(out).substr(0, kTitle.size() + 2), kTitle + "\r\n");
            }
            if (!c.goesOn) {
                EXPECT_TRUE(window->isVisible());
                EXPECT_EQ(VisibleState(), before);
                EXPECT_TRUE(window->HasUnsavedChanges());
            }
            EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join("\n").toStdString();
        }
    }
}

// After a save, a new table or a load nothing is left unsaved; a flip after a save is.
// A file a colleague saved after it was loaded here is not overwritten unasked: the window
// asks whether to overwrite it, load it as they saved it, or cancel.
TEST_F(UserWork, AFileChangedSinceItWasLoadedIsNotOverwrittenUnasked) {
    const std::string ours = kTitle + "\r\nmemo\r\nT,1,a,u\r\nT,2,b,u\r\n";
    const std::string theirs = kTitle + "\r\ntheir memo\r\nC,1,a,u\r\nT,2,b,u\r\nT,3,c,u\r\n";
    const struct {
        std::optional<ChangedFileAnswer> answer;  // none: nobody changed the file, nothing is asked
        const char* fileHolds;                    // "ours" (the flip saved) or "theirs"
        int channelsShown;
        bool unsavedAfter;
    } cases[] = {
        {std::nullopt, "ours", 2, false},
        {ChangedFileAnswer::Overwrite, "ours", 2, false},
        {ChangedFileAnswer::LoadTheirs, "theirs", 3, false},
        {ChangedFileAnswer::Cancel, "theirs", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer ? static_cast<int>(*c.answer) : -1);
        const std::filesystem::path file = dir / "shared.txt";
        WriteBytes(file, ours);
        Load(file);
        DoubleClickRow(1);
        if (c.answer) {
            // The colleague replaces the file as a save does, with a new file of another size.
            WriteBytes(dir / "colleague.tmp", theirs);
            std::filesystem::rename(dir / "colleague.tmp", file);
        }
        messages.questions.clear();
        messages.changedFileAnswers.clear();
        if (c.answer) messages.changedFileAnswers << *c.answer;
        Save(QString::fromStdString(file.string()));
        EXPECT_EQ(messages.questions,
                  c.answer ? QStringList{QString::fromStdString(ChangedSinceReadQuestion(
                                 QDir::toNativeSeparators(QString::fromStdString(file.string())).toStdString()))}
                           : QStringList{});
        if (std::string(c.fileHolds) == "theirs") {
            EXPECT_EQ(ReadBytes(file), theirs);
        } else {
            EXPECT_EQ(ReadBytes(file).substr(0, kTitle.size() + 13), kTitle + "\r\nmemo\r\nC,1,a");
        }
        EXPECT_EQ(window->ChannelCount(), c.channelsShown);
        EXPECT_EQ(window->HasUnsavedChanges(), c.unsavedAfter);
        if (c.answer == ChangedFileAnswer::LoadTheirs) {
            EXPECT_EQ(Find<QLineEdit>("Edit1")->text(), "their memo");
        }
        EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join("\n").toStdString();
        messages.saveAnswers = {SaveAnswer::Discard};
    }
}

// A load, a new table or a save that meets the copy of the old bytes a save cut short left
// beside the file asks what to do with it, showing both files' sizes and times: the copy's
// bytes put back, the file kept as it is (the copy removed either way, and the work goes
// on), or nothing done at all.
TEST_F(UserWork, ALeftoverCopyIsPutBackOrDroppedWhenTheUserSaysSo) {
    const std::string now = kTitle + "\r\nnow\r\nT,1,a,u\r\nT,2,b,u\r\nT,3,c,u\r\n";
    const std::string old = kTitle + "\r\nold\r\nC,1,a,u\r\n";
    const struct {
        const char* work;  // "load", "new" (a data file) or "save"
        LeftoverAnswer answer;
    } cases[] = {
        {"load", LeftoverAnswer::Restore}, {"load", LeftoverAnswer::KeepFile}, {"load", LeftoverAnswer::Cancel},
        {"new", LeftoverAnswer::KeepFile}, {"save", LeftoverAnswer::Restore}, {"save", LeftoverAnswer::Cancel},
    };
    for (const auto& c : cases) {
        const std::string work = c.work;
        SCOPED_TRACE(work + " " + std::to_string(static_cast<int>(c.answer)));
        const std::filesystem::path file = dir / (work == "new" ? "n.csv" : "c.txt");
        const std::filesystem::path copy = dir / (work == "new" ? ".n.csv.quillon-backup" : ".c.txt.quillon-backup");
        const std::string fileBytes = work == "new" ? "t\nP1,P2\nm1,m2\nu1,u2\n" : now;
        WriteBytes(file, fileBytes);
        WriteBytes(copy, old);
        NewTable(DataFile(4));
        const QStringList before = VisibleState();
        messages.questions.clear();
        messages.leftoverAnswers = {c.answer};
        const std::string question =
            LeftoverQuestion(QDir::toNativeSeparators(QString::fromStdU16String(file.u16string())).toStdString(),
                             Document::FindLeftover(file));
        if (work == "load") Load(file);
        if (work == "new") NewTable(file);
        if (work == "save") Save(QString::fromStdU16String(file.u16string()));
        EXPECT_EQ(messages.questions, QStringList{QString::fromStdString(question)});
        EXPECT_NE(question.find(std::to_string(fileBytes.size()) + " バイト"), std::string::npos) << question;
        EXPECT_NE(question.find(std::to_string(old.size()) + " バイト"), std::string::npos) << question;
        EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join("\n").toStdString();
        if (c.answer == LeftoverAnswer::Cancel) {
            EXPECT_EQ(VisibleState(), before);
            EXPECT_EQ(ReadBytes(file), fileBytes);
            EXPECT_EQ(ReadBytes(copy), old);
            std::filesystem::remove(copy);
            continue;
        }
        EXPECT_FALSE(std::filesystem::exists(copy));
        if (work == "save") {
            EXPECT_EQ(LabelText("Label9"), QDir::toNativeSeparators(QString::fromStdU16String(file.u16string())));
            EXPECT_EQ(window->ChannelCount(), 4);
            EXPECT_EQ(ReadBytes(file).substr(0, kTitle.size() + 2), kTitle + "\r\n");
            EXPECT_NE(ReadBytes(file).find("T,4,P4,u4"), std::string::npos);
            continue;
        }
        const bool restored = c.answer == LeftoverAnswer::Restore;
        EXPECT_EQ(ReadBytes(file), restored ? old : fileBytes);
        EXPECT_EQ(window->ChannelCount(), restored ? 1 : work == "new" ? 2 : 3);
        if (work == "load") {
            EXPECT_EQ(Find<QLineEdit>("Edit1")->text(), restored ? "old" : "now");
        }
    }
}

// A read seam that sleeps: a file system that takes this long to open a file.
std::atomic<int> slowOpenMs{0};
void SlowOpen(const std::filesystem::path&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(slowOpenMs.load()));
}

// A slow share never freezes the window: the read runs off the event loop, a progress
// window shows after a moment and can be cancelled, leaving everything as it was; the table
// changes only once the whole file has been read.
TEST_F(UserWork, ASlowReadNeitherFreezesTheWindowNorChangesTheTableBeforeItEnds) {
    const char* seconds = std::getenv("QUILLON_SLOW_READ_SECONDS");  // 20 for the figure in the notes
    const int slowMs = seconds ? std::atoi(seconds) * 1000 : 1500;
    WriteBytes(dir / "c.txt", kTitle + "\r\nloaded\r\nT,1,a,u\r\nC,2,b,u\r\nT,3,c,u\r\n");
    testing::HookGuard guard(testing_hooks::beforeOpen);
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "waited for");
        NewTable(DataFile(2));
        const QStringList before = VisibleState();
        slowOpenMs = slowMs;
        testing_hooks::beforeOpen = SlowOpen;
        Pulse pulse;  // the event loop's pulse while the file is read
        bool progressShown = false, unchangedWhileReading = true;
        QTimer::singleShot(slowMs / 2, [&] {
            auto* progress = window->findChild<QProgressDialog*>("ReadingProgress");
            progressShown = progress && progress->isVisible();
            unchangedWhileReading = VisibleState() == before;
            if (progress && cancel) {
                for (QPushButton* button : progress->findChildren<QPushButton*>())
                    if (button->text() == QStringLiteral("キャンセル")) QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        const auto start = std::chrono::steady_clock::now();
        Load(dir / "c.txt");
        const auto took = std::chrono::steady_clock::now() - start;
        pulse.Stop();
        const qint64 longestGap = pulse.Longest();
        testing_hooks::beforeOpen = nullptr;
        std::printf("read of %d ms %s: the event loop's longest pause %lld ms\n", slowMs,
                    cancel ? "cancelled halfway" : "waited for", static_cast<long long>(longestGap));
        EXPECT_TRUE(progressShown);
        EXPECT_TRUE(unchangedWhileReading);
        EXPECT_LT(longestGap, 150);
        EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join("\n").toStdString();
        if (cancel) {
            EXPECT_LT(took, std::chrono::milliseconds(slowMs));  // the window did not wait for the read
            EXPECT_EQ(VisibleState(), before);
            // The read goes on by itself to its end and is dropped.
            QTest::qWait(slowMs);
            EXPECT_EQ(VisibleState(), before);
        } else {
            EXPECT_EQ(window->ChannelCount(), 3);
            EXPECT_EQ(Find<QLineEdit>("Edit1")->text(), "loaded");
        }
    }
}

// A save seam that sleeps: a file system that takes this long before a save can begin.
std::atomic<int> slowSaveMs{0};
void SlowSave(const std::filesystem::path&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(slowSaveMs.load()));
}

// Clicks the cancel button of the progress window `name` where it shows; whether it did.
bool CancelProgress(QWidget* window, const char* name) {
    auto* progress = window->findChild<QProgressDialog*>(name);
    if (!progress || !progress->isVisible()) return false;
    for (QPushButton* button : progress->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("キャンセル")) QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// A slow save never freezes the window: it is written off the event loop, a progress window
// shows after a moment and can be cancelled, leaving the file as it was and the changes
// unsaved; the window counts the table as saved only once the file is.
TEST_F(UserWork, ASlowSaveNeitherFreezesTheWindowNorCountsAsSavedBeforeItEnds) {
    const char* seconds = std::getenv("QUILLON_SLOW_SAVE_SECONDS");  // 20 for the figure in the notes
    const int slowMs = seconds ? std::atoi(seconds) * 1000 : 1500;
    const std::filesystem::path file = dir / "c.txt";
    const std::string old = kTitle + "\r\nloaded\r\nT,1,a,u\r\nC,2,b,u\r\n";
    testing::HookGuard guard(testing_hooks::beforeSave);
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "waited for");
        WriteBytes(file, old);
        Load(file);
        DoubleClickRow(1);
        const QStringList before = VisibleState();
        slowSaveMs = slowMs;
        testing_hooks::beforeSave = SlowSave;
        Pulse pulse;
        bool progressShown = false, unsavedWhileSaving = false, fileAsItWasWhileSaving = false;
        QTimer::singleShot(slowMs / 2, [&] {
            unsavedWhileSaving = window->HasUnsavedChanges() && VisibleState() == before;
            fileAsItWasWhileSaving = ReadBytes(file) == old;
            progressShown = cancel ? CancelProgress(window.get(), "SavingProgress")
                                   : window->findChild<QProgressDialog*>("SavingProgress") != nullptr;
        });
        const auto start = std::chrono::steady_clock::now();
        Save(QString::fromStdString(file.string()));
        const auto took = std::chrono::steady_clock::now() - start;
        std::printf("save of %d ms %s: the event loop's longest pause %lld ms\n", slowMs,
                    cancel ? "cancelled halfway" : "waited for", static_cast<long long>(pulse.Longest()));
        EXPECT_TRUE(progressShown);
        EXPECT_TRUE(unsavedWhileSaving);
        EXPECT_TRUE(fileAsItWasWhileSaving);
        EXPECT_LT(pulse.Longest(), 150);
        EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join("\n").toStdString();
        if (cancel) {
            EXPECT_LT(took, std::chrono::milliseconds(slowMs));  // the window did not wait for the save
            // The save goes on by itself, finds itself called off and leaves the file alone.
            QTest::qWait(slowMs + 500);
            testing_hooks::beforeSave = nullptr;
            EXPECT_EQ(ReadBytes(file), old);
            EXPECT_EQ(VisibleState(), before);
            EXPECT_TRUE(window->HasUnsavedChanges());
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
                      1);  // no temporary left
        } else {
            testing_hooks::beforeSave = nullptr;
            EXPECT_EQ(ReadBytes(file).substr(0, kTitle.size() + 15), kTitle + "\r\nloaded\r\nC,1,a");
            EXPECT_FALSE(window->HasUnsavedChanges());
            EXPECT_EQ(LabelText("Label9"), QDir::toNativeSeparators(QString::fromStdString(file.string())));
        }
        messages.saveAnswers = {SaveAnswer::Discard};
    }
}

#ifndef _WIN32
// A cancel that comes once the save has put the new file in place cannot leave the file as
// it was: the window waits for the save's end and says that the file was saved.
std::atomic<bool> folderFlushSlow{false};
int SlowFolderFlush(int fd) {
    struct stat st {};
    if (folderFlushSlow && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
    return ::fsync(fd);
}

TEST_F(UserWork, ASaveCancelledTooLateSaysTheFileWasSaved) {
    const std::filesystem::path file = dir / "c.txt";
    WriteBytes(file, kTitle + "\r\nloaded\r\nT,1,a,u\r\n");
    Load(file);
    DoubleClickRow(1);
    testing::HookGuard guard(testing_hooks::syncFile);
    testing_hooks::syncFile = SlowFolderFlush;
    folderFlushSlow = true;
    bool cancelled = false;
    QTimer::singleShot(400, [&] { cancelled = CancelProgress(window.get(), "SavingProgress"); });
    Save(QString::fromStdString(file.string()));
    folderFlushSlow = false;
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(messages.informations,
              QStringList{QString::fromStdString(SavedBeforeCancelMessage(
                  QDir::toNativeSeparators(QString::fromStdString(file.string())).toStdString()))});
    EXPECT_EQ(ReadBytes(file).substr(kTitle.size() + 10, 3), "C,1");
    EXPECT_FALSE(window->HasUnsavedChanges());
}

// A file with a second name in a folder others may write (a colleague may have made it, to
// a file of the user's elsewhere) is rewritten only once the user has said yes.
TEST_F(UserWork, AFileWithMoreNamesInAGroupFolderIsRewrittenOnlyAfterAsking) {
    std::filesystem::create_directories(dir / "group");
    chmod((dir / "group").c_str(), 0775);
    const std::filesystem::path file = dir / "group" / "c.txt", other = dir / "other.txt";
    const std::string old = kTitle + "\r\nloaded\r\nT,1,a,u\r\n";
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        std::filesystem::remove(other);
        WriteBytes(file, old);
        std::filesystem::create_hard_link(file, other);
        Load(file);
        DoubleClickRow(1);
        messages.questions.clear();
        messages.answers = {yes};
        Save(QString::fromStdString(file.string()));
        EXPECT_EQ(messages.questions,
                  QStringList{QString::fromStdString(OtherNamesQuestion(
                      QDir::toNativeSeparators(QString::fromStdString(file.string())).toStdString(), 2))});
        EXPECT_EQ(ReadBytes(other) == old, !yes);
        EXPECT_EQ(ReadBytes(file), ReadBytes(other));
        EXPECT_EQ(window->HasUnsavedChanges(), !yes);
        EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join("\n").toStdString();
        messages.saveAnswers = {SaveAnswer::Discard};
    }
}
#endif

// Another user's file at the name of a loaded file's backup (planted in a shared folder)
// is not taken for the backup: the file loads, and a warning names the planted file.
TEST_F(UserWork, AnotherUsersFileAtTheBackupsNameIsNamedInAWarning) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX owners";
#else
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's file (CI runs tests as root)";
    WriteBytes(dir / "c.txt", kTitle + "\r\nmemo\r\nT,1,a,u\r\n");
    const std::filesystem::path planted = dir / ".c.txt.quillon-backup";
    WriteBytes(planted, kTitle + "\r\nattacker\r\nC,1,x,u\r\n");
    ASSERT_EQ(chown(planted.c_str(), 40001, 40001), 0);
    messages.warnings.clear();
    Load(dir / "c.txt");
    EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join("\n").toStdString();
    EXPECT_EQ(window->ChannelCount(), 1);
    EXPECT_EQ(Find<QLineEdit>("Edit1")->text(), "memo");
    EXPECT_EQ(messages.warnings, QStringList{QString::fromStdString(ForeignBackupWarning(planted.string()))});
#endif
}

// After a save, a new table or a load nothing is left unsaved.
TEST_F(UserWork, NothingIsUnsavedAfterASaveANewTableOrALoad) {
    WriteBytes(dir / "c.txt", kTitle + "\r\nloaded\r\nT,1,a,u\r\n");
    NewTable(DataFile(3));
    EXPECT_FALSE(window->HasUnsavedChanges());
    DoubleClickRow(1);
    QTest::keyClicks(Find<QLineEdit>("Edit1"), "x");
    EXPECT_TRUE(window->HasUnsavedChanges());
    Save(Path("saved"));
    EXPECT_FALSE(window->HasUnsavedChanges());
    DoubleClickRow(1);
    messages.saveAnswers = {SaveAnswer::Discard};
    Load(dir / "c.txt");
    EXPECT_FALSE(window->HasUnsavedChanges());
    EXPECT_EQ(messages.questions.size(), 1);

    // A memo handed to the document by a save whose dialog was cancelled, then typed back to
    // the file's: nothing differs from the file.
    auto* memo = Find<QLineEdit>("Edit1");
    QTest::keyClicks(memo, "y");
    Dialog("SaveDialog1")->SetNextAnswer(std::nullopt);
    Click("BtnSave");
    EXPECT_TRUE(window->HasUnsavedChanges());
    QTest::keyClick(memo, Qt::Key_Backspace);
    EXPECT_EQ(memo->text(), "loaded");
    EXPECT_FALSE(window->HasUnsavedChanges());
}

// The question itself: Japanese buttons with their access keys, 保存 the default, and
// Escape cancels.
TEST(UnsavedChangesQuestion, HasTheProgramsButtonsAndEscapeCancels) {
    struct Case {
        const char* press;  // a button's text, or nothing for a key
        Qt::Key key;        // Escape
        SaveAnswer answer;
    };
    std::vector<Case> cases = {{nullptr, Qt::Key_Escape, SaveAnswer::Cancel},
                               {"保存しない(&N)", Qt::Key_unknown, SaveAnswer::Discard},
                               {"保存(&S)", Qt::Key_unknown, SaveAnswer::Save},
                               {"キャンセル", Qt::Key_unknown, SaveAnswer::Cancel}};
    // The access keys are checked as the buttons' shortcuts below: a simulated Alt with a
    // letter does not reach the box's shortcuts in these offscreen runs.
    for (const Case& c : cases) {
        QStringList buttons;
        QString defaultButton;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* b : box->buttons())
                buttons << b->text() + "=" + b->shortcut().toString(QKeySequence::PortableText);
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            // Whatever happens, the box does not stay: a key that does nothing fails the case.
            QTimer::singleShot(5000, box, [box] { box->done(-1); });
            if (c.press == nullptr) {
                QTest::keyClick(box, c.key);
                return;
            }
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QString::fromUtf8(c.press)) b->click();
        });
        EXPECT_EQ(AskToSave(nullptr, QString::fromStdString(UnsavedChangesQuestion())), c.answer);
        buttons.sort();
        EXPECT_EQ(buttons, QStringList({"キャンセル=", "保存(&S)=Alt+S", "保存しない(&N)=Alt+N"}));
        EXPECT_EQ(defaultButton, "保存(&S)");
    }
}

// A comma ends the memo in the file: a memo with one is refused before the save dialog.
TEST_F(UserWork, AMemoWithACommaIsRefusedBeforeTheSaveDialog) {
    NewTable(DataFile(3));
    auto* memo = Find<QLineEdit>("Edit1");
    for (const QString& typed : {QStringLiteral("支点A,B 補正"), QStringLiteral(","), QStringLiteral("末尾,")}) {
        messages.errors.clear();
        memo->selectAll();
        Type(memo, typed);
        Dialog("SaveDialog1")->SetNextAnswer(Path("comma"));
        Click("BtnSave");
        ASSERT_EQ(messages.errors.size(), 1) << typed.toStdString();
        EXPECT_TRUE(messages.errors[0].contains("カンマでメモが終わる")) << messages.errors[0].toStdString();
        EXPECT_TRUE(messages.errors[0].contains("「、」"));
        EXPECT_FALSE(std::filesystem::exists(dir / "comma.txt"));
        EXPECT_FALSE(std::filesystem::exists(dir / "comma"));
        EXPECT_EQ(Dialog("SaveDialog1")->FileName, QString()) << "the dialog did not run";
    }
    memo->selectAll();
    Type(memo, QStringLiteral("支点A、B 補正"));
    Save(Path("ok"));
    EXPECT_TRUE(messages.errors.size() == 1) << messages.errors.join("\n").toStdString();
    EXPECT_TRUE(std::filesystem::exists(dir / "ok.txt"));
}

// 編集 loads any file, and warns when line 1 is not the configuration file's title.
TEST_F(UserWork, ALoadedFileWithoutTheTitleIsWarnedAbout) {
    WriteBytes(dir / "data.txt", "title\r\nP1,P2\r\nm1,m2\r\nmm,kN\r\n");
    WriteBytes(dir / "c.txt", kTitle + "\r\nmemo\r\nT,1,a,u\r\n");
    WriteBytes(dir / "lf.txt", kTitle + "\nmemo\nT,1,a,u\n");
    WriteBytes(dir / "spaced.txt", kTitle + " \r\nmemo\r\nT,1,a,u\r\n");
    const struct {
        std::string name;
        int channels;
        bool warned;
    } cases[] = {{"data.txt", 2, true}, {"c.txt", 1, false}, {"lf.txt", 1, false}, {"spaced.txt", 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.warnings.clear();
        Load(dir / c.name);
        EXPECT_TRUE(messages.errors.isEmpty());
        EXPECT_EQ(window->ChannelCount(), c.channels) << "loaded as ever";
        ASSERT_EQ(messages.warnings.size(), c.warned ? 1 : 0);
        if (c.warned) {
            EXPECT_EQ(messages.warnings[0], QString::fromStdString(NotConfigFileWarning(Path(c.name).toStdString())));
            EXPECT_TRUE(messages.warnings[0].contains("構成ファイルではない"));
        }
    }
}

// A cell or a path label that shows only part of its text gives the whole as a tooltip.
TEST_F(UserWork, CutCellsAndPathsShowTheirWholeTextAsATooltip) {
    const std::string longName = std::string(40, 'N') + "\x8C\x76\x91\xAA";  // 40 N, then 計測
    const QString longShown = QString(40, 'N') + "計測";
    const std::string folder = std::string(120, 'f');
    std::filesystem::create_directory(dir / folder);
    WriteBytes(dir / folder / "d.csv", "t\n" + longName + ",P2\nm1,m2\nmm,kN\n");
    NewTable(dir / folder / "d.csv");
    EXPECT_EQ(TooltipAt(Grid()->viewport(), CellCentre(1, 1)), longShown);
    EXPECT_EQ(TooltipAt(Grid()->viewport(), CellCentre(2, 1)), "") << "P2 is shown whole";
    EXPECT_EQ(TooltipAt(Grid()->viewport(), CellCentre(1, 3)), "") << "a mark is shown whole";
    auto* label5 = Find<QLabel>("Label5");
    EXPECT_EQ(TooltipAt(label5, QPoint(5, 5)), Path(folder + "/d.csv"));
    // The path is drawn without its middle, within the window, so that the file name shows.
    const auto cutInTheMiddle = [](QLabel* label, const QString& name) {
        auto* path = dynamic_cast<PathLabel*>(label);
        ASSERT_NE(path, nullptr);
        const QString shown = path->ShownText();
        EXPECT_TRUE(shown.endsWith(name)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(label->text().startsWith(shown.left(shown.indexOf(QChar(0x2026))))) << shown.toStdString();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), path->Room());
        EXPECT_LE(label->x() + path->Room(), label->parentWidget()->width());
    };
    cutInTheMiddle(label5, "d.csv");

    NewTable(DataFile(2));
#ifndef _WIN32  // Windows' temporary folder makes no path short enough to be shown whole
    EXPECT_EQ(TooltipAt(Find<QLabel>("Label5"), QPoint(5, 5)), "") << "a short path is shown whole";
#endif
    Save(QString::fromStdString((dir / folder / "out").string()));
    EXPECT_EQ(TooltipAt(Find<QLabel>("Label9"), QPoint(5, 5)), Path(folder + "/out.txt"));
    cutInTheMiddle(Find<QLabel>("Label9"), "out.txt");
    QToolTip::hideText();
}

// Long point names can be read whole by making the window larger or by dragging a column's
// header line. Made larger, the window grows the grid, whose name and memo columns take the
// width; the controls below the grid stay at the bottom and the others where the design puts
// them; made small again, everything is back at the design's place and size.
TEST_F(UserWork, TheWindowAndTheColumnsCanBeMadeWiderForLongNames) {
    // 120 strain gauges whose 40-byte names differ only in their gauge number near the end:
    // 左主翼下面ひずみゲージ第, three full-width digits, 号測点ＡＢ.
    std::string names;
    for (int k = 1; k <= 120; ++k) {
        std::string number;
        for (int digit : {k / 100, k / 10 % 10, k % 10}) number += std::string("\x82") + static_cast<char>(0x4F + digit);
        names += (k > 1 ? "," : "") +
                 std::string("\x8D\xB6\x8E\xE5\x97\x83\x89\xBA\x96\xCA\x82\xD0\x82\xB8\x82\xDD\x83\x51\x81\x5B\x83\x57\x91\xE6") +
                 number + "\x8D\x86\x91\xAA\x93\x5F\x82\x60\x82\x61";
    }
    ASSERT_EQ(names.size(), 120 * 41 - 1);
    const std::filesystem::path data = dir / "long.csv";
    WriteBytes(data, "t\n" + names + "\n" + Numbered("m", 120) + "\n" + Numbered("u", 120) + "\n");
    NewTable(data);
    const QString last = QStringLiteral("左主翼下面ひずみゲージ第１２０号測点ＡＢ");
    ASSERT_EQ(Cell(1, 120), last);
    auto nameCut = [&] {
        Grid()->scrollTo(Grid()->model()->index(119, 1));
        return TooltipAt(Grid()->viewport(), CellCentre(120, 1)) == last;
    };
    EXPECT_TRUE(nameCut()) << "at the design's width the name is cut";

    const QSize design(403, 680);
    ASSERT_EQ(window->size(), design);
    EXPECT_EQ(window->minimumSize(), design) << "the design's size is the smallest";
    const QStringList top = {"Label1", "BtnNew", "Label10", "BtnEdit", "Label3", "Label5",
                             "Label4", "Label6", "Label11", "Label12"};
    const QStringList bottom = {"Label7", "Edit1", "Label2", "CBStrain", "Label8", "Label9", "BtnSave", "Button1"};
    QMap<QString, QRect> placed;
    for (const QString& name : top + bottom) placed[name] = Find<QWidget>(name.toLatin1())->geometry();
    const QRect grid = Grid()->geometry();
    const int widths[] = {41, 109, 41, 39, 108};

    const QSize extras[] = {{300, 200}, {0, 150}, {501, 0}, {0, 0}};
    for (const QSize extra : extras) {
        SCOPED_TRACE(QStringLiteral("%1 x %2 more").arg(extra.width()).arg(extra.height()).toStdString());
        window->resize(design + extra);
        QApplication::processEvents();
        ASSERT_EQ(window->size(), design + extra);
        EXPECT_EQ(Grid()->geometry(), QRect(grid.topLeft(), grid.size() + extra));
        for (const QString& name : top) EXPECT_EQ(Find<QWidget>(name.toLatin1())->geometry(), placed[name]) << name.toStdString();
        for (const QString& name : bottom)
            EXPECT_EQ(Find<QWidget>(name.toLatin1())->geometry(), placed[name].translated(0, extra.height()))
                << name.toStdString();
        const int w = extra.width();
        const int expected[] = {widths[0], widths[1] + w - w / 2, widths[2], widths[3], widths[4] + w / 2};
        for (int column = 0; column < 5; ++column) EXPECT_EQ(Grid()->columnWidth(column), expected[column]) << column;
        EXPECT_FALSE(Grid()->horizontalScrollBar()->isVisible());
    }
    window->resize(design + QSize(300, 0));
    EXPECT_FALSE(nameCut()) << "300 pixels more show the name whole";
    window->resize(design);
    ASSERT_TRUE(nameCut());

    // The line between the name and the unit column dragged 200 pixels to the right.
    QHeaderView* header = Grid()->horizontalHeader();
    QWidget* line = header->viewport();
    const QPoint from(header->sectionViewportPosition(1) + header->sectionSize(1) - 1, header->height() / 2);
    const QPoint to = from + QPoint(200, 0);
    const int row = CurrentRow();
    QTest::mousePress(line, Qt::LeftButton, {}, from);
    for (const QPoint at : {from + QPoint(50, 0), to}) {
        QMouseEvent move(QEvent::MouseMove, at, line->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(line, &move);
    }
    QTest::mouseRelease(line, Qt::LeftButton, {}, to);
    EXPECT_EQ(Grid()->columnWidth(1), widths[1] + 200);
    EXPECT_EQ(CurrentRow(), row) << "a drag on the header moves no row";
    EXPECT_EQ(LabelText("Label12"), "0") << "and flips nothing";
    EXPECT_TRUE(Grid()->horizontalScrollBar()->isVisible()) << "the columns are wider than the grid now";
    EXPECT_FALSE(nameCut()) << "the dragged column shows the name whole";
    // The window made larger and back keeps the dragged width.
    window->resize(design + QSize(100, 0));
    EXPECT_EQ(Grid()->columnWidth(1), widths[1] + 200 + 50);
    window->resize(design);
    EXPECT_EQ(Grid()->columnWidth(1), widths[1] + 200);
}

// The caption of the memo box is drawn whole, beside the box.
TEST_F(UserWork, TheMemoCaptionIsDrawnWhole) {
    auto* label = Find<QLabel>("Label7");
    auto* memo = Find<QLineEdit>("Edit1");
    EXPECT_LE(label->geometry().right(), memo->geometry().left() - 1)
        << "label " << label->x() << "+" << label->width() << ", box at " << memo->x();
    EXPECT_GE(label->width(), label->sizeHint().width());
    EXPECT_EQ(label->y(), 560);
}

}  // namespace
}  // namespace quillon
