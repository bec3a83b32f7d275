// Runs a shown window's events until it has been drawn once.
#pragma once

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "PaintSpy.h"

namespace quillon::bench {

// A value of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 where there is none.
inline long StatusKiB(const char* name) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    const std::size_t length = std::strlen(name);
    char line[256];
    long value = -1;
    while (value < 0 && std::fgets(line, sizeof line, status))
        if (std::strncmp(line, name, length) == 0 && line[length] == ':') value = std::strtol(line + length + 1, nullptr, 10);
    std::fclose(status);
    return value;
}

// Appends this process's peak resident memory so far (VmHWM, KiB) to the file named by
// QUILLON_PEAK_FILE, when set. The benchmark cannot take it from wait4: a child started
// with posix_spawn keeps its parent's high-water mark across exec.
inline void ReportPeakMemory() {
    const char* const path = std::getenv("QUILLON_PEAK_FILE");
    if (!path) return;
    if (std::FILE* out = std::fopen(path, "w")) {
        std::fprintf(out, "%ld\n", StatusKiB("VmHWM"));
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
