/*
 * Checks the process log. Lines written from four threads at once land in a file under the app
 * home, each line whole and each writer's lines in its own order, and the file is readable and
 * writable only by its owner. With standard error switched on, lines go to the terminal instead
 * and no log file is made.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>
#include <vector>

#include "platform/AppHome.h"
#include "platform/Log.h"
#include "support/PlatformFixture.h"

using namespace platform;

namespace {

class LogTest : public testsupport::PlatformTest {};

TEST_F(LogTest, LinesGoToAnOwnerOnlyFileUnderTheHomeWholeAndInOrder) {
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < 50; ++i) log("writer " + std::to_string(t) + " line " + std::to_string(i));
        });
    for (auto& w : writers) w.join();

    ASSERT_EQ(logFilePath().rfind(AppHome::home(), 0), 0u);
    auto text = fs_util::readFile(logFilePath());
    ASSERT_TRUE(text.has_value());
    std::size_t lines = 0, start = 0;
    std::vector<int> next(4, 0);
    // The writer's digit sits seven characters after "writer ", and next holds the line number
    // each writer should reach next. A line that is lost, split or out of order within its writer
    // fails here.
    for (std::size_t end; (end = text->find('\n', start)) != std::string::npos; start = end + 1, ++lines) {
        std::string line = text->substr(start, end - start);
        auto at = line.find("writer ");
        ASSERT_NE(at, std::string::npos) << line;
        int writer = line[at + 7] - '0';
        EXPECT_EQ(line.substr(at), "writer " + std::to_string(writer) + " line " + std::to_string(next[writer]++));
    }
    EXPECT_EQ(lines, 200u);
    struct stat st {};
    ASSERT_EQ(::stat(logFilePath().c_str(), &st), 0);
    // Masking with 0777 keeps the permission bits; 0600 is owner read and write, with nothing for
    // group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LogTest, StandardErrorTakesTheLinesWhenAsked) {
    logToStandardError(true);
    testing::internal::CaptureStderr();
    log("to the terminal");
    std::string err = testing::internal::GetCapturedStderr();
    logToStandardError(false);
    EXPECT_NE(err.find("to the terminal\n"), std::string::npos);
    EXPECT_FALSE(fs_util::exists(logFilePath()));
}

}  // namespace
