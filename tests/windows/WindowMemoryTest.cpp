// Memory running out at any one allocation of a load or a new table shown in the main
// window: the window shows all of the old file or all of the new one (grid, labels and memo
// box together, and the memo a save would write), and the program goes on. The program's
// operator new is replaced by one that fails once, at the allocation a test names.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>

#include "OpenWindowAccess.h"
#include "OpenWindowFixture.h"
#include "ShiftJis.h"

namespace {
std::atomic<long> allocations{0};
std::atomic<long> failAt{0};  // the allocation that fails; 0 for none
std::atomic<bool> failed{false};

// As the standard operator new: where memory cannot be had, the new handler is called and
// the allocation tried again, and without a handler it fails.
void* Allocate(std::size_t size) {
    bool fails = failAt.load() != 0 && ++allocations == failAt.load();
    failed = failed || fails;
    for (;;) {
        if (!fails)
            if (void* p = std::malloc(size ? size : 1)) return p;
        fails = false;
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}
void* AllocateOrNull(std::size_t size) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace quillon {
namespace {

const std::string kA = std::string(kTitle) + "\r\nmemo a\r\nT,1,A1,mm\r\nC,2,A2,kN\r\n";
const std::string kB = std::string(kTitle) + "\r\nmemo b\r\nC,1,B1,V\r\nT,2,B2,mm\r\nC,3,B3,mm\r\nT,4,B4,kN\r\n";
const std::string kData = "header\r\nP1,P2,P3\r\nm1,m2,m3\r\nmm,kN,mm\r\n";

TEST_F(OpenWindow, MemoryRunningOutAtAnyAllocationLeavesTheWindowAllOldOrAllNew) {
    WriteBytes(dir / "a.txt", kA);
    WriteBytes(dir / "b.txt", kB);
    WriteBytes(dir / "c.csv", kData);
    const QString a = QString::fromStdString((dir / "a.txt").string());
    auto state = [&] {
        // What the window shows, and the memo a save would write.
        return VisibleState() << DecodeShiftJis(OpenWindowAccess::Doc(*window).Memo());
    };
    for (const char* name : {"b.txt", "c.csv"}) {
        SCOPED_TRACE(name);
        const QString path = QString::fromStdString((dir / name).string());
        // (Once: a new table leaves its memo column to the loads after it.)
        window->OpenFile(path);
        window->OpenFile(a);
        const QStringList oldState = state();
        window->OpenFile(path);
        const QStringList newState = state();
        ASSERT_NE(oldState, newState);
        ASSERT_TRUE(messages.errors.isEmpty()) << messages.errors.join("\n").toStdString();
        long points = 0, keptOld = 0;
        for (long n = 1;; ++n) {
            window->OpenFile(a);
            ASSERT_EQ(state(), oldState);
            messages.errors.clear();
            allocations = 0;
            failed = false;
            failAt = n;
            window->OpenFile(path);
            failAt = 0;
            if (!failed) {
                EXPECT_EQ(state(), newState);
                break;
            }
            ++points;
            const QStringList now = state();
            if (now == oldState) {
                ++keptOld;
                EXPECT_FALSE(messages.errors.isEmpty()) << "allocation " << n << ": nothing said";
            } else {
                EXPECT_EQ(now, newState) << "allocation " << n << " left the window mixed";
                EXPECT_TRUE(messages.errors.isEmpty()) << "allocation " << n << ": a failure reported for a load "
                                                       << "that went through";
            }
        }
        std::printf("%s: %ld allocations failed one at a time: %ld left the old file, %ld the new one\n", name, points,
                    keptOld, points - keptOld);
        EXPECT_GT(points, 10);
    }
}

// The same without the reserve of memory, which is what a failure finds once the reserve is
// spent: the load must then be undone whole wherever the failure comes out as an exception.
// Each failure runs in a child process of its own, since one inside a step of Qt's that
// cannot let an exception through ends the process (the reserve is there for those); they
// are counted, not failed.
TEST_F(OpenWindow, WithoutTheReserveAFailedLoadIsUndoneWhole) {
    WriteBytes(dir / "a.txt", kA);
    WriteBytes(dir / "b.txt", kB);
    WriteBytes(dir / "c.csv", kData);
    const QString a = QString::fromStdString((dir / "a.txt").string());
    auto state = [&] { return VisibleState() << DecodeShiftJis(OpenWindowAccess::Doc(*window).Memo()); };
    enum Outcome { KeptOld = 10, KeptOldSilently, ShowsNew, Mixed, Beyond };
    for (const char* name : {"b.txt", "c.csv"}) {
        SCOPED_TRACE(name);
        const QString path = QString::fromStdString((dir / name).string());
        window->OpenFile(path);
        window->OpenFile(a);
        const QStringList oldState = state();
        window->OpenFile(path);
        const QStringList newState = state();
        window->OpenFile(a);
        std::map<int, int> outcomes;  // outcome, or 128 + signal, -> how many
        for (long n = 1;; ++n) {
            std::fflush(nullptr);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // An exception through Qt's inner steps can also leave it to crash later;
                // that ends the child as quietly as an abort, under a sanitizer too.
                std::signal(SIGSEGV, [](int) { _exit(128 + SIGSEGV); });
                std::set_new_handler(nullptr);
                messages.errors.clear();
                allocations = 0;
                failed = false;
                failAt = n;
                window->OpenFile(path);
                failAt = 0;
                const QStringList now = state();
                _exit(!failed                   ? Beyond
                      : now == newState         ? ShowsNew
                      : now != oldState         ? Mixed
                      : messages.errors.empty() ? KeptOldSilently
                                                : KeptOld);
            }
            int status = 0;
            waitpid(child, &status, 0);
            const int outcome = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            if (outcome == Beyond) break;
            ++outcomes[outcome];
            EXPECT_NE(outcome, Mixed) << "allocation " << n << " left the window mixed";
            EXPECT_NE(outcome, KeptOldSilently) << "allocation " << n << ": the load failed and nothing was said";
        }
        int ended = 0;
        for (const auto& [outcome, count] : outcomes) ended += outcome >= 128 ? count : 0;
        std::printf("%s without the reserve: old kept %d, new shown %d, mixed %d, silent %d, ended by a signal %d\n",
                    name, outcomes[KeptOld], outcomes[ShowsNew], outcomes[Mixed], outcomes[KeptOldSilently], ended);
        EXPECT_GT(outcomes[KeptOld], 0);
    }
}

}  // namespace
}  // namespace quillon
