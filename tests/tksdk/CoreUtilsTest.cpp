/*
 * Checks the small helpers of the core library against the fixture's home folder and clock: folder
 * creation and listing, string splitting and replacement, names for media and category values,
 * time and sleep read from the process clock, an owned text buffer, MD5 hex digests and a
 * self-ending thread. Each test gets its own home folder and settable clock from the platform
 * fixture, so the times, dates and sleeps below are set or advanced by the test and not taken from
 * the wall clock.
 */
#include "protocol-stack/tksdk/CoreUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <regex>
#include <thread>

#include "platform/AppHome.h"
#include "support/PlatformFixture.h"

namespace {

class CoreUtilsTest : public testsupport::PlatformTest {};

// True only when the path exists and is a folder; a missing path or a plain file gives false.
bool IsDir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST_F(CoreUtilsTest, MakeDirsCreatesOnlyPrefixesFollowedByASlash) {
    EXPECT_TRUE(MakeDirs(home_ + "/a/b/c/", 0777));
    EXPECT_TRUE(IsDir(home_ + "/a/b/c"));
    // Without a trailing slash the last part counts as a file name, so x and y are made but z is
    // not.
    EXPECT_TRUE(MakeDirs(home_ + "/x/y/z", 0777));
    EXPECT_TRUE(IsDir(home_ + "/x/y"));
    EXPECT_FALSE(PathExists(home_ + "/x/y/z"));

    EXPECT_FALSE(MakeDirs("", 0777));
    // An overlong path is refused rather than made in part.
    EXPECT_FALSE(MakeDirs("/" + std::string(1100, 'a') + "/", 0777));
    // A file in the way cannot become a folder.
    std::ofstream(home_ + "/file") << "x";
    EXPECT_FALSE(MakeDirs(home_ + "/file/sub/", 0777));
}

// Only folders that hold a storage file count as users, so the empty folder is left out.
TEST_F(CoreUtilsTest, ListUserDirsFindsFoldersHoldingAStore) {
    MakeDirs(home_ + "/k/alice/", 0777);
    MakeDirs(home_ + "/k/bob/", 0777);
    MakeDirs(home_ + "/k/empty/", 0777);
    std::ofstream(home_ + "/k/alice/storage") << "";
    std::ofstream(home_ + "/k/bob/storage") << "";
    std::ofstream(home_ + "/k/storage") << "";  // a file, not a user folder
    std::vector<std::string> users;
    ASSERT_TRUE(ListUserDirs(home_ + "/k", users));
    // Sorted because the test relies on no listing order.
    std::sort(users.begin(), users.end());
    EXPECT_EQ(users, (std::vector<std::string>{"alice", "bob"}));
    // A folder that does not exist makes the call fail.
    EXPECT_FALSE(ListUserDirs(home_ + "/missing", users));
}

TEST_F(CoreUtilsTest, SplitAndReplace) {
    struct Case {
        std::string text, separator;
        std::vector<std::string> pieces;
    } cases[] = {
        {"\n1\n2\n\n3", "\n", {"1", "2", "3"}}, {"", "\n", {}},        {"a,,b,", ",", {"a", "b"}},
        {"--a--b", "--", {"a", "b"}},           {"abc", ";", {"abc"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> out;
        SplitString(c.text, out, c.separator);
        EXPECT_EQ(out, c.pieces) << c.text;
    }
    std::string text = "a/b/c";
    ReplaceAll(text, "/", "_");
    EXPECT_EQ(text, "a_b_c");
    text = "aa";
    ReplaceAll(text, "a", "aa");  // continues after each inserted text
    EXPECT_EQ(text, "aaaa");
    // An empty pattern leaves the text as it was, with no endless insertion.
    ReplaceAll(text, "", "x");
    EXPECT_EQ(text, "aaaa");
}

TEST_F(CoreUtilsTest, WordsForMediaAndCategories) {
    struct Case {
        int value;
        const char *mime, *media, *category;
    } cases[] = {
        {0, "text/plain", "image", "private"},   {1, "image/jpeg", "image", "private"},
        {2, "audio/amr", "video", "discussion"}, {3, "video/3gpp", "audio", "group"},
        {4, "text/plain", "file", "chatroom"},   {5, "text/plain", "image", "reception"},
        {6, "text/plain", "image", "private"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MimeTypeOf(c.value), c.mime) << c.value;
        EXPECT_EQ(MediaTypeName(c.value), c.media) << c.value;
        EXPECT_EQ(CategoryName(c.value), c.category) << c.value;
    }
}

TEST_F(CoreUtilsTest, TimeReadsTheProcessClock) {
    // 1700000000.123456 s becomes 1700000000123 ms.
    clock_->set(1700000000.123456);
    EXPECT_EQ(NowMs(), 1700000000123);
    // UTC fixes the date in the key; in another zone the day could differ.
    setenv("TZ", "UTC", 1);
    tzset();
    std::string key = MakeFileKey(1);
    // The key is the media path, TK-, the date, a one to three digit field, then the whole seconds
    // of the clock.
    EXPECT_TRUE(std::regex_match(key, std::regex(R"(image/jpeg/TK-2023-11-14_\d{1,3}_1700000000)"))) << key;
    EXPECT_EQ(MakeFileKey(2).rfind("audio/amr/TK-", 0), 0u);
}

TEST_F(CoreUtilsTest, SleepWaitsForTheClock) {
    // The sleeper may start late on a loaded machine, so the clock is moved
    // in small steps until it wakes; it must have slept 10 ms of clock time.
    std::atomic<bool> started{false}, woke{false};
    std::atomic<double> slept{0};
    std::thread sleeper([&] {
        double before = platform::clock().now();
        started = true;
        SleepMs(10);
        slept = platform::clock().now() - before;
        woke = true;
    });
    while (!started) std::this_thread::yield();
    // Nothing moves until the clock does.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(woke);
    while (!woke) {
        // Two milliseconds of clock per step with a short real pause lets the sleeper see each
        // step.
        clock_->advance(0.002);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sleeper.join();
    // The tiny tolerance absorbs floating-point error from summing 0.002 five times.
    EXPECT_GE(slept.load(), 0.010 - 1e-9);
}

TEST_F(CoreUtilsTest, TextBufferOwnsACopy) {
    CTextBuffer buffer;
    EXPECT_EQ(buffer.Data(), nullptr);
    buffer.Set("hello");
    EXPECT_STREQ(buffer.Data(), "hello");
    EXPECT_EQ(buffer.Length(), 5);
    buffer.Set(static_cast<const char*>(nullptr));  // a null text changes nothing
    EXPECT_STREQ(buffer.Data(), "hello");
    buffer.Set("a\0b", 3);
    EXPECT_EQ(buffer.Length(), 3);
    // A length-given Set copies the embedded NUL and still terminates the copy at index 3.
    EXPECT_EQ(buffer.Data()[3], '\0');
    buffer.Free();
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.Length(), 0);
}

TEST_F(CoreUtilsTest, Md5GivesLowerCaseHex) {
    struct Case {
        const char *text, *digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    };
    for (const auto& c : cases) {
        CMd5 md5(c.text);
        EXPECT_EQ(md5.HexDigest(), c.digest);
        EXPECT_EQ(md5.HexDigest(), c.digest);  // same text on later calls
    }
}

// Finished runs after Run on the thread, and may delete the object that was started.
TEST_F(CoreUtilsTest, ThreadRunsThenFinishesAndMayDeleteItself) {
    struct Work : CThread {
        std::mutex* mutex;
        std::condition_variable* cv;
        std::vector<std::string>* calls;
        void Run() override {
            std::lock_guard<std::mutex> lock(*mutex);
            calls->push_back("run");
        }
        void Finished() override {
            // The pointers are copied first because members cannot be read once the object is
            // deleted.
            auto* m = mutex;
            auto* c = cv;
            auto* log = calls;
            delete this;
            std::lock_guard<std::mutex> lock(*m);
            log->push_back("finished");
            c->notify_all();
        }
    };
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> calls;
    auto* work = new Work;
    work->mutex = &mutex;
    work->cv = &cv;
    work->calls = &calls;
    // Start gives 0 when the thread was started.
    ASSERT_EQ(work->Start(), 0);
    std::unique_lock<std::mutex> lock(mutex);
    // Waiting for both entries under the same mutex shows that Run came before Finished.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return calls.size() == 2; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"run", "finished"}));
}

}  // namespace
