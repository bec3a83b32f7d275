// Puts test seams (the testing_hooks function pointers of the core) back as they were when
// a test ends, however it ends: `HookGuard guard(testing_hooks::readErrno);`, then point the
// seam wherever the test needs it.
#pragma once

#include <tuple>

namespace quillon::testing {

template <typename... Hooks>
class HookGuard {
public:
    explicit HookGuard(Hooks&... hooks) : hooks_(hooks...), saved_(hooks...) {}
    ~HookGuard() { hooks_ = saved_; }
    HookGuard(const HookGuard&) = delete;
    HookGuard& operator=(const HookGuard&) = delete;

private:
    std::tuple<Hooks&...> hooks_;
    std::tuple<Hooks...> saved_;
};

}  // namespace quillon::testing
