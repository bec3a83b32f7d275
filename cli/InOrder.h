// Work on many items on every core, each result handed on in the items' order.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace quillon::cli {

// Calls work(k) for k = 0 .. count - 1 on as many threads as the machine has cores, and
// emit(k, result) on the calling thread in the order of k. Items go in batches of a few
// hundred, each emitted once it is done whole, so the results held at once stay few and
// output comes as it goes. `work` must be safe to run on several threads at once; what it
// throws is thrown again here when its item's turn comes.
template <typename Result, typename Work, typename Emit>
void InOrder(std::size_t count, Work&& work, Emit&& emit) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t batch = 128 * cores;
    std::vector<Result> results;
    std::vector<std::exception_ptr> errors;
    for (std::size_t first = 0; first < count; first += batch) {
        const std::size_t n = std::min(batch, count - first);
        results.assign(n, Result{});
        errors.assign(n, nullptr);
        std::atomic<std::size_t> next{0};
        const auto run = [&] {
            for (std::size_t k; (k = next.fetch_add(1)) < n;) {
                try {
                    results[k] = work(first + k);
                } catch (...) {
                    errors[k] = std::current_exception();
                }
            }
        };
        std::vector<std::thread> threads;
        for (std::size_t t = 1; t < std::min(cores, n); ++t) threads.emplace_back(run);
        run();
        for (std::thread& thread : threads) thread.join();
        for (std::size_t k = 0; k < n; ++k) {
            if (errors[k]) std::rethrow_exception(errors[k]);
            emit(first + k, results[k]);
        }
    }
}

}  // namespace quillon::cli
