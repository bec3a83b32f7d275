// Window interactions, timed on the offscreen platform inside this program: a table shown
// after its dialog has returned, and a double-click flipping a row, each until the window
// has been drawn again. Each for an ordinary table of 120 channels and for one with a cell
// of 1 MiB. Lines of a file are capped at 4 KiB, so no file can bring such a cell: it is
// put into the window's table through the table's own SetCell.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "ChannelTable.h"
#include "Comparisons.h"
#include "FileBytes.h"
#include "FileDialogs.h"
#include "MessageBoxes.h"
#include "StartUp.h"
#include "TempDir.h"

namespace quillon::bench {
namespace {

constexpr int kChannels = 120;

// The application and its windows as start-up makes them, the main window shown, and the
// files the dialogs hand over. Made on first use, kept until the program ends.
struct Ui {
    static Ui& Get() {
        static std::unique_ptr<Ui> ui = [] {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            return std::make_unique<Ui>();
        }();
        return *ui;
    }

    Ui() : application(argc, argv) {
        SetUpApplication();
        windows = std::make_unique<ApplicationWindows>();
        windows->Open.show();
        QApplication::processEvents();
        dataFile = QString::fromStdString((folder / "data.csv").string());
        configFile = QString::fromStdString((folder / "config.txt").string());
        std::string bytes = "Orrery standard data\r\n";
        for (const char* format : {"PT%06d", "memo%04d", "mm"}) {
            bytes += testing::JoinFields(kChannels, [format](int k) {
                char field[32];
                std::snprintf(field, sizeof field, format, k);
                return std::string(field);
            });
            bytes += "\r\n";
        }
        testing::WriteBytes(dataFile.toStdString(), bytes);
        NewTable();
        Open().Table().Save(configFile.toStdString(), "memo");
    }

    TOpen& Open() { return windows->Open; }
    // The table behind the window, for cells no file can bring.
    ChannelTable& Table() { return const_cast<ChannelTable&>(Open().Table()); }

    void NewTable() {
        Open().findChild<TFileDialog*>("OpenDialog1")->SetNextAnswer(dataFile);
        Open().BtnNewClick();
    }
    void LoadConfig() {
        Open().findChild<TFileDialog*>("OpenDialog2")->SetNextAnswer(configFile);
        Open().BtnEditClick();
    }
    // Draws what has changed, as the event loop would before the next event.
    void Draw() { Open().repaint(); }

    int argc = 1;
    char name[8] = "bench";
    char* argv[2] = {name, nullptr};
    QApplication application;
    MessageRecorder messages;  // a failure is recorded, never a modal box
    std::unique_ptr<ApplicationWindows> windows;
    testing::TempDir folder{"quillon-bench"};
    QString dataFile, configFile;
};

// Two Shift-JIS bytes per character: 計 over and over.
std::string LongCell() {
    std::string text;
    for (int i = 0; i < 512 * 1024; ++i) text += "\x8C\x76";
    return text;
}

void CheckNoErrors(benchmark::State& state) {
    if (!Ui::Get().messages.errors.isEmpty())
        state.SkipWithError(Ui::Get().messages.errors.front().toStdString().c_str());
}

// 編集: the configuration file is loaded and shown. A load keeps the memo column, so a
// long memo put into row 1 stays through every load.
void ShowLoaded(benchmark::State& state, bool longCell) {
    Ui& ui = Ui::Get();
    ui.NewTable();  // ordinary memos
    if (longCell) ui.Table().SetCell(ChannelTable::kMemo, 1, LongCell());
    for (auto _ : state) {
        ui.LoadConfig();
        ui.Draw();
    }
    if (ui.Open().ChannelCount() != kChannels) state.SkipWithError("the table was not loaded");
    CheckNoErrors(state);
}

// 新規作成: a new table from the data file, shown.
void ShowNew(benchmark::State& state) {
    Ui& ui = Ui::Get();
    for (auto _ : state) {
        ui.NewTable();
        ui.Draw();
    }
    if (ui.Open().ChannelCount() != kChannels) state.SkipWithError("the table was not made");
    CheckNoErrors(state);
}

// A double-click on row 1 (the current row), shown.
void Toggle(benchmark::State& state, bool longCell) {
    Ui& ui = Ui::Get();
    ui.NewTable();
    if (longCell) {
        ui.Table().SetCell(ChannelTable::kName, 1, LongCell());
        ui.Table().SetCell(ChannelTable::kMemo, 1, LongCell());
    }
    auto* grid = ui.Open().findChild<QTableView*>("StringGrid1");
    grid->setCurrentIndex(grid->model()->index(0, 0));
    const int before = ui.Table().ConvertedCount();
    for (auto _ : state) {
        ui.Open().StringGrid1DblClick();
        ui.Draw();
    }
    if (state.iterations() % 2 == 1 && ui.Table().ConvertedCount() == before)
        state.SkipWithError("the double-click flipped nothing");
    CheckNoErrors(state);
}

const int kUiBenchmarks = [] {
    const auto each = [](benchmark::internal::Benchmark* b) {
        Fastest(b)->UseRealTime()->Unit(benchmark::kMillisecond);
    };
    each(benchmark::RegisterBenchmark("UI_ShowNew/120_channels", ShowNew));
    each(benchmark::RegisterBenchmark("UI_ShowLoaded/120_channels", ShowLoaded, false));
    each(benchmark::RegisterBenchmark("UI_ShowLoaded/1_MiB_cell", ShowLoaded, true));
    each(benchmark::RegisterBenchmark("UI_Toggle/120_channels", Toggle, false));
    each(benchmark::RegisterBenchmark("UI_Toggle/1_MiB_cell", Toggle, true));
    // Within one frame, and a long cell no slower than half as much again.
    for (const char* name : {"UI_ShowNew/120_channels", "UI_ShowLoaded/120_channels", "UI_ShowLoaded/1_MiB_cell",
                             "UI_Toggle/120_channels", "UI_Toggle/1_MiB_cell"})
        AddComparison({std::string(name) + ", one frame", name, "", 16, "", "real"});
    AddComparison({"Load shown, 1 MiB cell against 120 channels", "UI_ShowLoaded/1_MiB_cell",
                   "UI_ShowLoaded/120_channels", 1.5, "", "real"});
    AddComparison({"Double-click shown, 1 MiB cell against 120 ch.", "UI_Toggle/1_MiB_cell",
                   "UI_Toggle/120_channels", 1.5, "", "real"});
    return 0;
}();

}  // namespace
}  // namespace quillon::bench
