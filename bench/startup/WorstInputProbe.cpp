// Worst-input probe: starts as the program does, shows the main window until it has been
// drawn, then opens the largest input the readers take through the window's own handler
// and draws the window again. The benchmark program starts it as a process of its own and
// takes its wall time and peak memory; run by hand, it also prints the time of the open
// and draw alone and the memory before and after.
//   data          a data file of 120 channels whose four header lines are each as long as
//                 a line may be
//   config        a configuration file of as many channel lines as a file may have, each
//                 as long as a line may be, double-byte names and units
//   config-twice  that file opened twice: the old table and the new one are both held
//                 while the new one is swapped in
#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <string>

#include "ConfigFile.h"
#include "DataFile.h"
#include "FileBytes.h"
#include "FileDialogs.h"
#include "FirstPaint.h"
#include "MessageBoxes.h"
#include "StartUp.h"
#include "TempDir.h"
#include "TextReader.h"

namespace {

// `unit` repeated to `bytes` bytes at most.
std::string Fill(const std::string& unit, std::size_t bytes) {
    std::string text;
    while (text.size() + unit.size() <= bytes) text += unit;
    return text;
}

// Every line holds its reader's cap: its text and its CR.
std::string LargestDataFile() {
    constexpr std::size_t content = quillon::kMaxDataLineBytes - 1;
    std::string bytes = Fill("x", content) + "\r\n";
    for (const std::string& unit : {std::string("\x8C\x76"), std::string("m"), quillon::testing::kMu}) {  // 計, m, μ
        const std::string field = Fill(unit, (content - (quillon::kMaxChannels - 1)) / quillon::kMaxChannels);
        bytes += quillon::testing::JoinFields(quillon::kMaxChannels, [&field](int) { return field; }) + "\r\n";
    }
    return bytes;
}

std::string LargestConfigFile() {
    constexpr std::size_t content = quillon::kMaxConfigLineBytes - 1;
    std::string bytes = quillon::kConfigTitle + std::string("\r\n") + Fill("\x83\x81", content) + "\r\n";
    for (int k = 1; k <= quillon::kMaxConfigChannels; ++k) {
        std::string line = (k % 2 ? "T," : "C,") + std::to_string(k) + ",";
        line += Fill("\x8C\x76", (content - line.size()) / 2) + ",";  // 計
        line += Fill(quillon::testing::kMu, content - line.size());    // μ
        bytes += line + "\r\n";
    }
    return bytes;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const std::string kind = argc > 1 ? argv[1] : "";
    if (kind != "data" && kind != "config" && kind != "config-twice") {
        std::fprintf(stderr, "usage: %s data|config|config-twice\n", argv[0]);
        return 2;
    }
    quillon::SetUpApplication();
    quillon::ApplicationWindows windows;
    quillon::MessageRecorder messages;  // an error is counted, never shown
    windows.Open.show();
    if (!quillon::bench::WaitForFirstPaint(windows.Open)) return 1;

    quillon::testing::TempDir dir("quillon-bench");
    const bool data = kind == "data";
    const QString path = QString::fromStdString((dir / (data ? "largest.csv" : "largest.txt")).string());
    {
        const std::string bytes = data ? LargestDataFile() : LargestConfigFile();
        quillon::testing::WriteBytes(path.toStdString(), bytes);
    }
    const long idleKiB = quillon::bench::StatusKiB("VmRSS");

    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < (kind == "config-twice" ? 2 : 1); ++round) {
        if (data) {
            windows.Open.findChild<quillon::TFileDialog*>("OpenDialog1")->SetNextAnswer(path);
            windows.Open.BtnNewClick();
        } else {
            windows.Open.findChild<quillon::TFileDialog*>("OpenDialog2")->SetNextAnswer(path);
            windows.Open.BtnEditClick();
        }
        windows.Open.grab();  // draws the window with the new grid
    }
    const qint64 elapsed = clock.elapsed();

    const long peakKiB = quillon::bench::StatusKiB("VmHWM");
    quillon::bench::ReportPeakMemory();  // the peak with the file open, not the one at the first paint
    const int expected = data ? quillon::kMaxChannels : quillon::kMaxConfigChannels;
    const bool ok = messages.errors.isEmpty() && windows.Open.ChannelCount() == expected;
    std::printf("%s: %s, %lld ms to open and draw; resident %.1f MiB before, peak %.1f MiB (%+.1f MiB)\n",
                kind.c_str(), ok ? "taken" : "NOT TAKEN", static_cast<long long>(elapsed), idleKiB / 1024.0,
                peakKiB / 1024.0, (peakKiB - idleKiB) / 1024.0);
    for (const QString& error : messages.errors) std::printf("  %s\n", qPrintable(error));
    return ok ? 0 : 1;
}
