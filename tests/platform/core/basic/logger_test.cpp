/*
 * Tests the process-wide Logger: its level threshold, the sink that receives lines, the observer
 * that sees every line before the threshold applies, how message pieces are joined, and that
 * concurrent lines written to stderr stay whole. Sink, level and observer are static state shared
 * by all tests, so the fixture resets sink and level after each test, and tests clear the observer
 * themselves.
 */
#include "platform/core/basic/logger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace ostra {
namespace {

class LoggerTest : public ::testing::Test {
protected:
    // The sink captures this, so TearDown must remove it before the fixture object is destroyed.
    void capture_lines() {
        Logger::set_sink([this](Logger::Level level, std::string_view text) {
            lines_.emplace_back(level, std::string{text});
        });
    }
    void TearDown() override {
        Logger::set_sink({});
        Logger::set_level(Logger::Level::info);
    }

    std::vector<std::pair<Logger::Level, std::string>> lines_;
};

TEST_F(LoggerTest, ThresholdDropsLowerLevels) {
    // The default threshold is info; TearDown restores it so each test starts from the same point.
    EXPECT_EQ(Logger::level(), Logger::Level::info);
    capture_lines();
    const auto log_all = [] {
        Logger::trace("t");
        Logger::debug("d");
        Logger::info("i");
        Logger::warn("w");
        Logger::error("e");
    };
    log_all();
    using L = Logger::Level;
    const std::vector<std::pair<L, std::string>> from_info{
        {L::info, "i"}, {L::warn, "w"}, {L::error, "e"}};
    EXPECT_EQ(lines_, from_info);

    lines_.clear();
    Logger::set_level(L::trace);
    log_all();
    EXPECT_EQ(lines_.size(), 5u);

    lines_.clear();
    // off drops even the error line.
    Logger::set_level(L::off);
    log_all();
    EXPECT_TRUE(lines_.empty());
}

// The observer is called for trace lines that the info threshold hides from the sink, so it sees
// both lines while the sink gets only "i".
TEST_F(LoggerTest, ObserverSeesEveryLevelAndMaySetTheStatus) {
    capture_lines();
    std::vector<std::string> observed;
    Logger::set_observer([&observed](Logger::Level, std::string_view text) {
        observed.emplace_back(text);
        Logger::set_status(text);  // no deadlock: called outside the log's lock
    });
    Logger::trace("[Phase] step ", 1);
    Logger::info("i");
    Logger::set_observer({});
    Logger::trace("after");
    EXPECT_EQ(observed, (std::vector<std::string>{"[Phase] step 1", "i"}));
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].second, "i");
}

TEST_F(LoggerTest, PiecesAreJoinedIntoOneLine) {
    capture_lines();
    const std::string name = "smoother";
    // Pieces of mixed types are concatenated with no separator added: 3u becomes "3", -2 becomes
    // "-2" and 1.5 stays "1.5".
    Logger::info("[X] ", 3u, " of ", name, " ", std::string_view{"view"}, " ", -2, " ",
                 1.5);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].second, "[X] 3 of smoother view -2 1.5");
}

TEST_F(LoggerTest, ConcurrentLinesReachStderrWhole) {
    constexpr int nb_threads = 4, nb_lines = 300;
    std::FILE* capture = std::tmpfile();
    ASSERT_NE(capture, nullptr);
    // Flushing before dup2 keeps earlier buffered stderr output out of the capture file, and
    // flushing again before restoring keeps the threads' lines in it.
    std::fflush(stderr);
    const int saved_stderr = ::dup(STDERR_FILENO);
    ::dup2(::fileno(capture), STDERR_FILENO);

    std::vector<std::thread> threads;
    for (int t = 0; t < nb_threads; ++t) {
        threads.emplace_back([t] {
            const std::string payload(300, static_cast<char>('a' + t));
            for (int i = 0; i < nb_lines; ++i) Logger::info("thread ", t, " ", payload);
        });
    }
    for (auto& thread : threads) thread.join();
    std::fflush(stderr);
    ::dup2(saved_stderr, STDERR_FILENO);
    ::close(saved_stderr);

    std::rewind(capture);
    std::vector<int> nb_lines_of(nb_threads, 0);
    // Each expected line is 317 characters with its newline, so one fgets into this 1024-byte
    // buffer reads exactly one line.
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, capture) != nullptr) {
        const std::string line{buffer};
        // "[info] thread " is 14 characters, so index 14 holds the thread digit: a line "[info]
        // thread 2 ccc..." gives t = 2, and a short or mangled line gives a value outside 0..3 and
        // fails.
        const int t = line.size() > 15 ? line[14] - '0' : -1;
        ASSERT_TRUE(t >= 0 && t < nb_threads) << line;
        EXPECT_EQ(line, "[info] thread " + std::to_string(t) + " " +
                            std::string(300, static_cast<char>('a' + t)) + "\n");
        ++nb_lines_of[t];
    }
    std::fclose(capture);
    // Every thread must have all 300 of its lines counted, none lost or merged.
    EXPECT_EQ(nb_lines_of, std::vector<int>(nb_threads, nb_lines));
}

}  // namespace
}  // namespace ostra
