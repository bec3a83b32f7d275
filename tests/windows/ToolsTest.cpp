// The Tools menu: the marks carried onto a re-wired data file (the question about unsaved
// changes first, the summary, the rows to look at), and the check and the preview in
// windows of their own that never change the table.
#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTableWidget>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "HookGuard.h"
#include "Messages.h"
#include "OpenWindowAccess.h"
#include "OpenWindowFixture.h"
#include "TextReaderHooks.h"

namespace quillon {
namespace {

class Tools : public OpenWindow {
protected:
    void Trigger(const char* action, const std::filesystem::path& chosen) {
        Dialog("OpenDialog1")->SetNextAnswer(QString::fromStdString(chosen.string()));
        Find<QAction>(action)->trigger();
    }
    // Each channel row's reason to be looked at, as the number cell's tooltip gives it when
    // the cell is marked; "-" for a row not marked.
    QStringList Looks() {
        QStringList looks;
        for (int row = 1; row < GridRows(); ++row) {
            const QModelIndex number = Grid()->model()->index(row - 1, 0);
            const bool marked = number.data(Qt::BackgroundRole).isValid();
            EXPECT_EQ(Grid()->model()->index(row - 1, 1).data(Qt::BackgroundRole).isValid(), marked);
            EXPECT_FALSE(Grid()->model()->index(row - 1, 3).data(Qt::BackgroundRole).isValid());  // never the marks
            looks << (marked ? number.data(Qt::ToolTipRole).toString() : QStringLiteral("-"));
        }
        return looks;
    }
    // Last week: A converted, B kept, C converted with the strain unit, D kept.
    void LoadLastWeek() {
        WriteBytes(dir / "old.txt", kTitle + "\r\nmemo\r\nC,1,A,mm\r\nT,2,B,V\r\nC,3,C," + kMu + "\r\nT,4,D,kN\r\n");
        Load(dir / "old.txt");
    }
};

TEST_F(Tools, MenuStandsAfterFileWithItsThreeCommands) {
    QStringList menus;
    for (QAction* action : window->menuBar()->actions()) menus << action->text();
    EXPECT_EQ(menus, (QStringList{"ファイル", "ツール", "ヘルプ"}));
    QStringList items;
    for (QAction* action : Find<QMenu>("N9")->actions()) items << action->text();
    EXPECT_EQ(items, (QStringList{"データに合わせる…", "データと照合…", "符号の確認…"}));
}

TEST_F(Tools, CarriesTheMarksAfterTheQuestionAndMarksTheRowsToLookAt) {
    LoadLastWeek();
    Find<QLineEdit>("Edit1")->setText(QStringLiteral("今週"));
    DoubleClickRow(4);  // an unsaved flip: D converted
    // Re-wired: C and A swapped, B renamed to B2, D's unit changed, E added.
    WriteBytes(dir / "new.csv", "t\r\nC,B2,A,D,E\r\nm,m,m,m,m\r\n" + kMu + ",V,mm,N," + kMu + "\r\n");

    // Cancelled at the question: nothing happens, no file is asked for.
    const QStringList before = VisibleState();
    Trigger("N10", dir / "new.csv");
    EXPECT_EQ(messages.questions, QStringList{QString::fromStdString(UnsavedChangesQuestion())});
    EXPECT_EQ(VisibleState(), before);
    EXPECT_TRUE(messages.informations.isEmpty());

    messages.saveAnswers = {SaveAnswer::Discard};
    Find<QAction>("N10")->trigger();
    EXPECT_EQ(messages.questions.size(), 2);
    EXPECT_EQ(Column(1, 1, 5), (QStringList{"C", "B2", "A", "D", "E"}));
    // C and A follow their names, D keeps the flip on screen, B2 and E take the strain rule.
    EXPECT_EQ(Column(3, 1, 5), (QStringList{kConvert, kKeep, kConvert, kConvert, kConvert}));
    EXPECT_EQ(LabelText("Label12"), "4");
    EXPECT_EQ(Find<QLineEdit>("Edit1")->text(), "今週");  // the memo is kept
    EXPECT_TRUE(window->HasUnsavedChanges());
    const QStringList looks = Looks();
    EXPECT_EQ(looks[0], "-");
    EXPECT_TRUE(looks[1].contains("（新規）")) << looks[1].toStdString();
    EXPECT_EQ(looks[2], "-");
    EXPECT_TRUE(looks[3].contains("単位が")) << looks[3].toStdString();
    EXPECT_TRUE(looks[4].contains("（新規）")) << looks[4].toStdString();
    ASSERT_EQ(messages.informations.size(), 1);
    const QString box = messages.informations[0];
    for (const char* words : {"同じ番号 1、移動 2、新規 2、重複 0、削除 1（確認が必要なチャンネル 4）",
                              "CH 1 「C」: 旧 CH 3 の ● を引き継ぎました（移動 3 → 1）", "旧 CH 2 「B」", "黄色"})
        EXPECT_TRUE(box.contains(QString::fromUtf8(words))) << words << "\n" << box.toStdString();

    // The rows stay marked through a flip, and go with the next new table.
    DoubleClickRow(2);
    EXPECT_EQ(Looks(), looks);
    messages.saveAnswers = {SaveAnswer::Discard};
    NewTable(dir / "new.csv");
    EXPECT_EQ(Looks(), QStringList(5, "-"));
}

TEST_F(Tools, RefusesToCarryFromAnEmptyTable) {
    WriteBytes(dir / "new.csv", "t\r\nA\r\nm\r\nV\r\n");
    const QStringList before = VisibleState();
    Trigger("N10", dir / "new.csv");
    EXPECT_EQ(messages.errors, QStringList{QString::fromStdString(CarryNeedsTableRefusal())});
    EXPECT_EQ(VisibleState(), before);
}

TEST_F(Tools, ChecksAndPreviewsInWindowsOfTheirOwnWithoutChangingTheTable) {
    LoadLastWeek();
    WriteBytes(dir / "swap.csv", "t\r\nC,B,A,D\r\nm,m,m,m\r\n" + kMu + ",V,mm,kN\r\n1,2,-3,0\r\n5,x,7,1\r\n");
    const QStringList before = VisibleState();

    Trigger("N11", dir / "swap.csv");
    auto* check = window->findChild<QWidget*>("CheckWindow");
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->isVisible());
    EXPECT_FALSE(check->isModal());
    const QString text = check->findChild<QPlainTextEdit*>("ResultText")->toPlainText();
    EXPECT_TRUE(
        text.startsWith(QtPath(dir / "swap.csv").replace('/', QDir::separator()) + ": 適合しません（違い 2 件）"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("CH 1: 計測点 「A」 はデータの CH 3 にあります（移動）")) << text.toStdString();
    EXPECT_EQ(VisibleState(), before);
    EXPECT_FALSE(window->HasUnsavedChanges());
    EXPECT_EQ(Looks(), (QStringList{"CH 1: 計測点 「A」 はデータの CH 3 にあります（移動）", "-",
                                    "CH 3: 計測点 「C」 はデータの CH 1 にあります（移動）", "-"}));

    Trigger("N12", dir / "swap.csv");
    auto* preview = window->findChild<QWidget*>("PreviewWindow");
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(check->isVisible());  // the two windows stand side by side
    auto* table = preview->findChild<QTableWidget*>("ResultTable");
    ASSERT_EQ(table->rowCount(), 4);
    auto row = [&](int r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c) cells << table->item(r, c)->text();
        return cells;
    };
    // Paired by number, named as the data file names the channel: CH 1 is C now, and the
    // table's ● (A's) turns its values over.
    EXPECT_EQ(row(0), (QStringList{"1", "●", "C", "μ", "1", "1", "5", "-1", "-5", "-1", "0"}));
    EXPECT_EQ(row(1), (QStringList{"2", "○", "B", "V", "2", "2", "2", "2", "2", "2", "1"}));
    const QString heading = preview->findChild<QLabel*>("Heading")->text();
    EXPECT_TRUE(heading.contains(QString::fromStdString(PreviewByNumberNote()))) << heading.toStdString();
    EXPECT_EQ(VisibleState(), before);
    EXPECT_FALSE(window->HasUnsavedChanges());

    // Both go with the main window.
    window->close();
    EXPECT_FALSE(check->isVisible());
    EXPECT_FALSE(preview->isVisible());
}

// A file system that takes this long to open a file.
constexpr int kSlowOpenMs = 800;
void SlowOpen(const std::filesystem::path&) { std::this_thread::sleep_for(std::chrono::milliseconds(kSlowOpenMs)); }

// A slow share freezes none of the three commands: each reads its data file off the event
// loop behind the progress window, and shows its result once the read has ended.
TEST_F(Tools, ReadsASlowDataFileWithoutFreezingTheWindow) {
    WriteBytes(dir / "slow.csv", "t\r\nA,B,C,D\r\nm,m,m,m\r\nmm,V," + kMu + ",kN\r\n1,2,3,4\r\n");
    const struct {
        const char* action;
        std::function<bool()> shown;
    } commands[] = {
        {"N11", [&] { return window->findChild<QWidget*>("CheckWindow") != nullptr; }},
        {"N12", [&] { return window->findChild<QWidget*>("PreviewWindow") != nullptr; }},
        {"N10", [&] { return !messages.informations.isEmpty(); }},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.action);
        LoadLastWeek();
        testing::HookGuard guard(testing_hooks::beforeOpen);
        testing_hooks::beforeOpen = SlowOpen;
        Pulse pulse;
        bool progressShown = false, shownWhileReading = true;
        QTimer::singleShot(kSlowOpenMs / 2, [&] {
            auto* progress = window->findChild<QProgressDialog*>("ReadingProgress");
            progressShown = progress && progress->isVisible();
            shownWhileReading = c.shown();
        });
        Trigger(c.action, dir / "slow.csv");
        pulse.Stop();
        const qint64 longest = pulse.Longest();
        EXPECT_TRUE(progressShown);
        EXPECT_FALSE(shownWhileReading);
        EXPECT_LT(longest, 150);
        EXPECT_TRUE(c.shown());
        EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join("\n").toStdString();
    }
}

}  // namespace
}  // namespace quillon
