// Window interactions as the user waits for them: the real handlers of the main window,
// each from the moment its event is sent (a double-click, a key, the wheel, a button
// click) until the window has been painted again and its pixels taken by the X server.
// On a real X server (Xvfb with openbox, see scripts/bench) when DISPLAY is set, else on
// the offscreen platform, which draws into memory only. Each figure is the minimum,
// median and maximum over every event of its benchmark.
//
// The new table, the load and the save are timed twice: with the buttons' file dialogs
// answered through their test seam (the work alone), and through the real dialog, from
// the Return key pressed in it, the name typed, until the main window is drawn again
// (what the user waits for: the dialog's closing included). Opening each real dialog
// until it is drawn is timed on its own.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Comparisons.h"
#include "DocumentHooks.h"
#include "FileBytes.h"
#include "FileDialogs.h"
#include "MessageBoxes.h"
#include "OpenWindowAccess.h"
#include "StartUp.h"
#include "TempDir.h"

namespace quillon::bench {
namespace {

constexpr int kChannels = 120;

// Whether the windows go to a real X server: decided from the environment the program
// was started with (the start-up benchmarks set QT_QPA_PLATFORM for their probes).
const bool kRealDisplay = [] {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return std::getenv("DISPLAY") && (!platform || std::string(platform) == "xcb");
}();

// Counts the paints of one window's widgets and, on the first one after Arm(), ends the
// wait once the paint and the flush that follows it are over.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget& window) : window_(window) { qApp->installEventFilter(this); }

    // Runs `act`, then the event loop until `window` (or, when `dialogs` is set, a file
    // dialog) has been painted and the painted pixels handed to the window system.
    // Returns the milliseconds from just before `act`; 0 when nothing was painted in 5 s.
    double Time(const std::function<void()>& act, bool dialogs = false) {
        dialogs_ = dialogs;
        answer_.clear();
        acted_ = true;
        painted_ = false;
        clock_.start();
        act();
        while (!painted_ && clock_.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 1);
        if (!painted_) return 0;
        return static_cast<double>(doneNs_) / 1e6;
    }

    // Runs `act`, which opens a file dialog; once the dialog is drawn, types `answer` into
    // its name field and presses Return. Returns the milliseconds from the key press until
    // the main window has been painted again and its pixels taken; 0 when that did not
    // happen in 5 s.
    double TimeThroughDialog(const std::function<void()>& act, const QString& answer) {
        dialogs_ = true;
        answer_ = answer;
        painted_ = false;
        acted_ = false;
        clock_.start();
        act();
        // Only a paint after the handler has returned shows its work: one while the dialog's
        // own loop was ending may be of the window uncovered.
        acted_ = true;
        while (!painted_ && clock_.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 1);
        if (!painted_) return 0;
        return static_cast<double>(doneNs_) / 1e6;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || painted_ || pending_ || !clock_.isValid() || !watched->isWidgetType())
            return false;
        QWidget* top = static_cast<QWidget*>(watched)->window();
        auto* dialog = qobject_cast<QFileDialog*>(top);
        if (dialogs_ ? !dialog : top != &window_ || !acted_) return false;
        // The rest of this paint and the flush happen before the loop runs a zero timer.
        pending_ = true;
        dialog_ = dialog;
        typed_ = answer_;
        QTimer::singleShot(0, this, &PaintWatch::Done);
        return false;
    }

private:
    void Done() {
        pending_ = false;
        QGuiApplication::sync();  // the window system has taken the pixels
        doneNs_ = clock_.nsecsElapsed();
        if (dialog_ && !answer_.isEmpty()) {
            // The dialog is up: the name typed untimed, then the clock from the key press
            // to the main window's next paint.
            QPointer<QFileDialog> dialog = dialog_;
            dialog_ = nullptr;
            dialogs_ = false;
            answer_.clear();
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (!name) return;
            name->setText(QDir::toNativeSeparators(typed_));
            clock_.restart();
            QTest::keyClick(name, Qt::Key_Return);
            return;
        }
        painted_ = true;
        if (dialog_) dialog_->reject();
    }

    QWidget& window_;
    QPointer<QFileDialog> dialog_;
    QString answer_, typed_;  // the name to type into the next dialog drawn
    QElapsedTimer clock_;
    qint64 doneNs_ = 0;
    bool painted_ = false;
    bool pending_ = false;  // a paint seen, its end not yet
    bool dialogs_ = false;
    bool acted_ = true;  // the act has returned
};

// The application and its windows as start-up makes them, the main window shown, and the
// files the dialogs hand over. Made on first use, kept until the program ends.
struct Ui {
    static std::unique_ptr<Ui>& Made() {
        static std::unique_ptr<Ui> ui;
        return ui;
    }
    static Ui& Get() {
        if (!Made()) Made() = std::make_unique<Ui>();
        return *Made();
    }

    Ui() {
        SetUpApplication();
        windows = std::make_unique<ApplicationWindows>();
        windows->Open.show();
        if (!QTest::qWaitForWindowExposed(&windows->Open, 10000)) std::fprintf(stderr, "the window was not shown\n");
        QApplication::processEvents();
        watch = std::make_unique<PaintWatch>(windows->Open);
        dataFile = Path("data.csv");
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
    }

    QString Path(const std::string& name) { return QString::fromStdString((folder / name).string()); }

    // A configuration file of `rows` channel lines; with `longLines`, each 4 KiB long (its
    // point name fills it).
    QString ConfigFile(int rows, bool longLines) {
        const std::string name = "config-" + std::to_string(rows) + (longLines ? "-4KiB" : "") + ".txt";
        const QString path = Path(name);
        if (std::filesystem::exists(folder / name)) return path;
        std::string bytes = "\x8D\x5C\x90\xAC\x83\x74\x83\x40\x83\x43\x83\x8B\r\nmemo\r\n";
        for (int k = 1; k <= rows; ++k) {
            std::string line = (k % 4 == 1 ? "C," : "T,") + std::to_string(k) + ",";
            char name[16];
            std::snprintf(name, sizeof name, "PT%06d", k);
            line += longLines ? std::string(4096 - line.size() - 4, 'N') : std::string(name);
            bytes += line + ",mm\r\n";
        }
        testing::WriteBytes(path.toStdString(), bytes);
        return path;
    }

    TOpen& Open() { return windows->Open; }
    QTableView* Grid() { return Open().findChild<QTableView*>("StringGrid1"); }
    TFileDialog* Dialog(const char* name) { return Open().findChild<TFileDialog*>(name); }
    void Click(const char* button) { QTest::mouseClick(Open().findChild<QPushButton*>(button), Qt::LeftButton); }

    void NewTable() {
        Dialog("OpenDialog1")->SetNextAnswer(dataFile);
        Click("BtnNew");
    }
    void Load(const QString& file) {
        Dialog("OpenDialog2")->SetNextAnswer(file);
        Click("BtnEdit");
    }
    void Save(const QString& file) {
        Dialog("SaveDialog1")->SetNextAnswer(file);
        Click("BtnSave");
    }
    // Lets every pending paint happen, untimed.
    void Settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    // The platform is named on the command line: it overrides QT_QPA_PLATFORM.
    struct Arguments {
        int argc = 3;
        char name[8] = "bench";
        char option[16] = "-platform";
        char platform[16] = "offscreen";
        char* argv[4] = {name, option, platform, nullptr};
        Arguments() {
            if (kRealDisplay) std::snprintf(platform, sizeof platform, "xcb");
        }
    } arguments;
    QApplication application{arguments.argc, arguments.argv};
    MessageRecorder messages;  // a failure is recorded, never a modal box
    std::unique_ptr<ApplicationWindows> windows;
    std::unique_ptr<PaintWatch> watch;
    testing::TempDir folder{"quillon-bench"};
    QString dataFile;
};

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Sets the counters of a series of frame times: min, median and max in milliseconds.
void Report(benchmark::State& state, std::vector<double> ms, const char* prefix = "") {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    const std::string p = prefix;
    state.counters[p + "min_ms"] = ms.front();
    state.counters[p + "median_ms"] = ms[ms.size() / 2];
    state.counters[p + "max_ms"] = ms.back();
}

// One interaction as a benchmark: `prepare` (untimed) sets the window up, then each
// iteration times `act(k)` (k = 0, 1, ...) to the repaint.
struct Interaction {
    std::string name;   // benchmark name: UI/<what>/<input>
    std::string title;  // as printed
    int events;
    std::function<void(Ui&)> prepare;
    std::function<void(Ui&, int)> act;
    bool dialog = false;  // the paint waited for is a file dialog's
    bool cpu = false;     // also the process's CPU time per event
    // Where set, `act` opens a file dialog, and the name this gives is typed into it and
    // Return pressed: the time runs from the key press.
    std::function<QString(Ui&, int)> answer = nullptr;
};

// Changes left unsaved by an earlier interaction (a flip) are thrown away whenever the
// window asks before a new table or a load: no interaction saves them.
void DiscardUnsaved(Ui& ui) { ui.messages.saveAnswers = {SaveAnswer::Discard}; }

void Run(benchmark::State& state, const Interaction& interaction) {
    Ui& ui = Ui::Get();
    DiscardUnsaved(ui);
    interaction.prepare(ui);
    ui.Settle();
    ui.messages.errors.clear();
    std::vector<double> ms, cpu;
    int k = 0;
    for (auto _ : state) {
        DiscardUnsaved(ui);
        const double before = ProcessCpuMs();
        const auto act = [&] { interaction.act(ui, k); };
        const QString answer = interaction.answer ? interaction.answer(ui, k) : QString();
        const double t =
            interaction.answer ? ui.watch->TimeThroughDialog(act, answer) : ui.watch->Time(act, interaction.dialog);
        ++k;
        // The name typed was taken: a save's new file is there.
        if (interaction.answer && !std::filesystem::exists(answer.toStdString())) {
            state.SkipWithError("the dialog did not take the name typed");
            break;
        }
        cpu.push_back(ProcessCpuMs() - before);
        if (t <= 0) {
            state.SkipWithError("the window was not painted again");
            break;
        }
        ms.push_back(t);
        state.SetIterationTime(t / 1e3);
        ui.Settle();
    }
    if (!ui.messages.errors.isEmpty()) state.SkipWithError(ui.messages.errors.front().toStdString().c_str());
    Report(state, ms);
    if (interaction.cpu) Report(state, cpu, "cpu_");
}

void SendKey(Ui& ui, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(ui.Grid(), key, modifiers);
}

// The grid scrolled by the wheel: three rows a notch, down then up.
void Wheel(Ui& ui, int k) {
    QWidget* viewport = ui.Grid()->viewport();
    const QPointF at(60, 60);
    const int delta = k % 2 == 0 ? -120 : 120;
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

// A real double-click on the current row's name cell.
void DoubleClick(Ui& ui, int) {
    QTableView* grid = ui.Grid();
    const QPoint at = grid->visualRect(grid->currentIndex().siblingAtColumn(1)).center();
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

// The table behind the window, for cells no file can bring.
void SetCell(Ui& ui, int column, int row, std::string text) {
    testing_hooks::SetCell(OpenWindowAccess::Doc(ui.Open()), column, row, std::move(text));
}

// Two Shift-JIS bytes per character: 計 over and over.
std::string LongCell() {
    std::string text;
    for (int i = 0; i < 512 * 1024; ++i) text += "\x8C\x76";
    return text;
}

// A table of `rows` rows loaded, the first row current and shown.
std::function<void(Ui&)> Loaded(int rows, bool longLines = false) {
    return [rows, longLines](Ui& ui) {
        ui.Load(ui.ConfigFile(rows, longLines));
        ui.Grid()->setCurrentIndex(ui.Grid()->model()->index(0, 0));
        ui.Grid()->setFocus();
    };
}

std::vector<Interaction> Interactions() {
    std::vector<Interaction> list;
    struct Size {
        int rows;
        bool longLines;
        const char* name;
        const char* title;
    };
    const Size sizes[] = {{120, false, "120_rows", "120 rows"},
                          {1000, false, "1000_rows", "1,000 rows"},
                          {5000, false, "5000_rows", "5,000 rows"},
                          {5000, true, "5000_rows_4KiB", "5,000 rows of 4 KiB"}};
    for (const Size& size : sizes) {
        const std::string n = std::string("/") + size.name, t = std::string(", ") + size.title;
        const int heavy = size.longLines ? 10 : 30;  // events of the slow interactions
        list.push_back({"UI_Load" + n, "Load" + t, heavy, Loaded(size.rows, size.longLines),
                        [size](Ui& ui, int) { ui.Load(ui.ConfigFile(size.rows, size.longLines)); }});
        list.push_back({"UI_Save" + n, "Save" + t + ", wall", heavy, Loaded(size.rows, size.longLines),
                        [](Ui& ui, int k) { ui.Save(ui.Path(k % 2 ? "saved-a.txt" : "saved-b.txt")); }, false, true});
        if (size.longLines) continue;
        list.push_back({"UI_DoubleClick" + n, "Double-click" + t, 40, Loaded(size.rows), DoubleClick});
        list.push_back(
            {"UI_Space" + n, "Space" + t, 40, Loaded(size.rows), [](Ui& ui, int) { SendKey(ui, Qt::Key_Space); }});
        list.push_back({"UI_Wheel" + n, "Wheel, 3 rows" + t, 40, Loaded(size.rows), Wheel});
        list.push_back({"UI_PageDown" + n, "Page Down / Up" + t, 40, Loaded(size.rows),
                        [](Ui& ui, int k) { SendKey(ui, k % 8 < 4 ? Qt::Key_PageDown : Qt::Key_PageUp); }});
        list.push_back({"UI_CtrlHomeEnd" + n, "Ctrl+End / Ctrl+Home" + t, 40, Loaded(size.rows),
                        [](Ui& ui, int k) { SendKey(ui, k % 2 ? Qt::Key_Home : Qt::Key_End, Qt::ControlModifier); }});
    }
    list.push_back({"UI_NewTable/120_channels", "New table of 120 channels", 30, Loaded(5000),
                    [](Ui& ui, int) { ui.NewTable(); }});
    // A cell of 1 MiB, which no file can bring (lines are capped at 4 KiB): put into the
    // table through its own SetCell, a memo for the load (which keeps the memo column), a
    // name and a memo for the double-click.
    list.push_back({"UI_Load/1_MiB_cell", "Load, 120 rows with a 1 MiB cell", 30,
                    [](Ui& ui) {
                        ui.NewTable();
                        SetCell(ui, Document::kMemo, 1, LongCell());
                        DiscardUnsaved(ui);
                        Loaded(120)(ui);
                    },
                    [](Ui& ui, int) { ui.Load(ui.ConfigFile(120, false)); }});
    list.push_back({"UI_DoubleClick/1_MiB_cell", "Double-click, a 1 MiB cell", 40,
                    [](Ui& ui) {
                        Loaded(120)(ui);
                        SetCell(ui, Document::kName, 1, LongCell());
                        SetCell(ui, Document::kMemo, 1, LongCell());
                    },
                    DoubleClick});
    // The new table, the load and the save through the real dialog: the name typed into
    // it, then timed from the Return key to the main window drawn again.
    const auto click = [](const char* button) { return [button](Ui& ui, int) { ui.Click(button); }; };
    for (int rows : {120, 5000}) {
        const std::string n = rows == 120 ? "/120_rows" : "/5000_rows", t = rows == 120 ? ", 120 rows" : ", 5,000 rows";
        list.push_back({"UI_LoadThroughDialog" + n, "Load through the dialog" + t, 20, Loaded(rows), click("BtnEdit"),
                        false, false, [rows](Ui& ui, int) { return ui.ConfigFile(rows, false); }});
        list.push_back({"UI_SaveThroughDialog" + n, "Save through the dialog" + t, 20, Loaded(rows), click("BtnSave"),
                        false, false, [](Ui& ui, int k) {
                            // A new name each time: the dialog would ask before replacing a file.
                            const std::string name = "through-dialog-" + std::to_string(k) + ".txt";
                            std::filesystem::remove(ui.folder / name);
                            return ui.Path(name);
                        }});
    }
    list.push_back({"UI_NewTableThroughDialog/120_channels", "New table of 120 channels through the dialog", 20,
                    Loaded(5000), click("BtnNew"), false, false, [](Ui& ui, int) { return ui.dataFile; }});
    // The real dialogs, shown until drawn, then cancelled.
    for (auto [button, name] :
         {std::pair{"BtnNew", "new table"}, std::pair{"BtnEdit", "load"}, std::pair{"BtnSave", "save"}})
        list.push_back({std::string("UI_Dialog/") + button, std::string("Open the dialog of ") + name, 15, Loaded(120),
                        [button = button](Ui& ui, int) { ui.Click(button); }, true});
    return list;
}

const int kUiBenchmarks = [] {
    for (const Interaction& interaction : Interactions()) {
        benchmark::RegisterBenchmark(interaction.name.c_str(), Run, interaction)
            ->Iterations(interaction.events)
            ->Repetitions(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        // A file dialog within 50 ms (median) of the click; any other event within a frame,
        // and two at most.
        if (interaction.dialog)
            AddComparison({interaction.title, interaction.name, "", 50, "", "frame"});
        else
            AddComparison({interaction.title, interaction.name, "", 16, "", "frame", 33});
        if (interaction.cpu)
            AddComparison({interaction.title.substr(0, interaction.title.size() - 6) + ", CPU", interaction.name, "",
                           16, "", "cpu_frame", 33});
    }
    return 0;
}();

}  // namespace

// The windows and the application go before the program's end: the X connection's
// thread data is gone by the time static objects are destroyed.
void EndWindowBenchmarks() { Ui::Made().reset(); }

const char* WindowPlatform() { return kRealDisplay ? "a real X server (DISPLAY set)" : "the offscreen platform"; }

}  // namespace quillon::bench
