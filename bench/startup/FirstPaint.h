// Runs a shown window's events until it has been drawn once.
#pragma once

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "PaintSpy.h"

namespace quillon::bench {

// Appends this process's peak resident memory so far (VmHWM, KiB) to the file named by
// QUILLON_PEAK_FILE, when set. The benchmark cannot take it from wait4: a child started
// with posix_spawn keeps its parent's high-water mark across exec.
inline void ReportPeakMemory() {
    const char* const path = std::getenv("QUILLON_PEAK_FILE");
    if (!path) return;
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return;
    char line[256];
    long peak = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0) peak = std::strtol(line + 6, nullptr, 10);
    std::fclose(status);
    if (std::FILE* out = std::fopen(path, "w")) {
        std::fprintf(out, "%ld\n", peak);
        std::fclose(out);
    }
}

// Returns true once `window` has handled its first paint event; false if that does not
// happen within a generous number of event rounds.
inline bool WaitForFirstPaint(QWidget& window) {
    testing::PaintSpy spy(window);
    for (int round = 0; round < 1000 && spy.paints == 0; ++round)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    ReportPeakMemory();
    return spy.paints > 0;
}

}  // namespace quillon::bench
