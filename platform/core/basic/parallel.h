#pragma once

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/parallel_reduce.h>

#if defined(__SANITIZE_THREAD__)
#define OSTRA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OSTRA_THREAD_SANITIZER 1
#endif
#endif

#ifdef OSTRA_THREAD_SANITIZER
#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <thread>
#include <vector>
#endif

namespace ostra {

// The parallel loops of the library: oneTBB's, with the same arguments.
//
// A ThreadSanitizer build cannot see the ordering oneTBB's scheduler gives
// (Debian's oneTBB is not instrumented) and reports races that are none. In
// such a build the loops run their chunks on std::threads joined at the
// end, an ordering it does see, so that what it reports is about this code.
// Results are then those of another chunking: that build checks races only.

#ifndef OSTRA_THREAD_SANITIZER

template <typename Range, typename Body>
void parallel_for(const Range& range, const Body& body) {
    tbb::parallel_for(range, body);
}

template <typename First, typename Second>
void parallel_invoke(const First& first, const Second& second) {
    tbb::parallel_invoke(first, second);
}

template <typename Range, typename Value, typename Body, typename Combine>
Value parallel_deterministic_reduce(const Range& range, const Value& identity,
                                    const Body& body, const Combine& combine) {
    return tbb::parallel_deterministic_reduce(range, identity, body, combine);
}

#else

namespace detail {

// At most this many threads at once, so that recursive invokes stay small.
inline std::atomic<int>& sanitizer_threads() {
    static std::atomic<int> count{0};
    return count;
}
constexpr int MAX_SANITIZER_THREADS = 8;

template <typename Index>
std::vector<tbb::blocked_range<Index> > chunks(const tbb::blocked_range<Index>& range) {
    const auto size = static_cast<std::size_t>(range.size());
    const auto grain = std::max<std::size_t>(range.grainsize(), 1);
    const auto count = std::clamp<std::size_t>(
        (size + grain - 1) / grain, 1, std::max(2u, std::thread::hardware_concurrency()));
    std::vector<tbb::blocked_range<Index> > result;
    for (std::size_t k = 0; k < count; ++k) {
        const auto begin = range.begin() + static_cast<Index>(size * k / count);
        const auto end = range.begin() + static_cast<Index>(size * (k + 1) / count);
        if (begin != end) result.emplace_back(begin, end, range.grainsize());
    }
    return result;
}

// Runs each task on a thread of its own, joins them all, then rethrows the
// first exception one of them threw.
template <typename Task>
void run_on_threads(const std::vector<Task>& tasks) {
    std::vector<std::exception_ptr> errors(tasks.size());
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < tasks.size(); ++k) {
        threads.emplace_back([&, k] {
            try {
                tasks[k]();
            } catch (...) {
                errors[k] = std::current_exception();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& error : errors) {
        if (error) std::rethrow_exception(error);
    }
}

}  // namespace detail

template <typename Index, typename Body>
void parallel_for(const tbb::blocked_range<Index>& range, const Body& body) {
    std::vector<std::function<void()> > tasks;
    for (const auto& chunk : detail::chunks(range)) {
        tasks.emplace_back([&body, chunk] { body(chunk); });
    }
    detail::run_on_threads(tasks);
}

template <typename First, typename Second>
void parallel_invoke(const First& first, const Second& second) {
    auto& active = detail::sanitizer_threads();
    if (active.fetch_add(1) >= detail::MAX_SANITIZER_THREADS) {
        active.fetch_sub(1);
        first();
        second();
        return;
    }
    std::exception_ptr error;
    std::thread thread{[&] {
        try {
            first();
        } catch (...) {
            error = std::current_exception();
        }
    }};
    try {
        second();
    } catch (...) {
        thread.join();
        active.fetch_sub(1);
        throw;
    }
    thread.join();
    active.fetch_sub(1);
    if (error) std::rethrow_exception(error);
}

template <typename Index, typename Value, typename Body, typename Combine>
Value parallel_deterministic_reduce(const tbb::blocked_range<Index>& range,
                                    const Value& identity, const Body& body,
                                    const Combine& combine) {
    const auto pieces = detail::chunks(range);
    std::vector<Value> partial(pieces.size(), identity);
    std::vector<std::function<void()> > tasks;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        tasks.emplace_back([&, k] { partial[k] = body(pieces[k], identity); });
    }
    detail::run_on_threads(tasks);
    auto result = identity;
    for (const auto& value : partial) result = combine(result, value);
    return result;
}

#endif

}  // namespace ostra
