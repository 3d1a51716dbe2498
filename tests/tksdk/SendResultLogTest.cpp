// The store's log of send results: the file on its own (records, damage,
// generations, one owner), and the store around it (results waiting in the
// log are read by the store at once, reach the file with its next
// operation, survive a kill, and are applied only to messages still sending).
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "StoreFixture.h"
#include "platform/AppHome.h"
#include "protocol-stack/tksdk/detail/SendResultLog.h"
#include "support/PeerProcess.h"

namespace storetest {
namespace {

using tksdk::detail::SendResult;
using tksdk::detail::SendResultLog;
using Results = std::vector<SendResult>;

// The send status and send time of message `id` in a page of JSON text.
std::string SendStateIn(const std::string& page, int64_t id) {
    std::size_t item = page.find("{\"id\":" + std::to_string(id) + ",");
    if (item == std::string::npos) return "missing";
    auto field = [&](const char* name) {
        std::string key = std::string("\"") + name + "\":";
        std::size_t at = page.find(key, item);
        return at == std::string::npos ? std::string("?") : std::to_string(std::stoll(page.substr(at + key.size())));
    };
    return field("send_status") + "/" + field("send_time");
}

class SendResultLogTest : public StoreTest {
protected:
    std::string LogPath() const { return SendResultLog::PathFor(Path()); }
    std::string Status(int64_t id) {
        RawDb raw(Path());
        return raw.Text("SELECT send_status||'/'||send_time FROM TKT_MESSAGE WHERE id=" + std::to_string(id));
    }
};

TEST_F(SendResultLogTest, RecordsComeBackInOrderUntilTheLogIsEmptied) {
    std::string path = home_ + "/log";
    {
        SendResultLog log;
        ASSERT_TRUE(log.Open(path));
        EXPECT_EQ(log.ReadAll(), Results{});
        ASSERT_TRUE(log.Append({7, 1000}));
        ASSERT_TRUE(log.Append({9, 0}));
        EXPECT_EQ(log.ReadAll(), (Results{{7, 1000}, {9, 0}}));
    }
    SendResultLog log;
    ASSERT_TRUE(log.Open(path));
    EXPECT_EQ(log.ReadAll(), (Results{{7, 1000}, {9, 0}}));
    // Emptied, the old records stay in the file behind the head but are
    // never read again, neither before new records nor after them.
    ASSERT_TRUE(log.Clear());
    EXPECT_EQ(log.ReadAll(), Results{});
    log.Close();
    ASSERT_TRUE(log.Open(path));
    EXPECT_EQ(log.ReadAll(), Results{});
    ASSERT_TRUE(log.Append({11, 2000}));
    log.Close();
    ASSERT_TRUE(log.Open(path));
    EXPECT_EQ(log.ReadAll(), (Results{{11, 2000}}));
}

TEST_F(SendResultLogTest, OnlyTheDamagedOrCutShortRecordIsLost) {
    std::string path = home_ + "/log";
    auto fill = [&] {
        platform::fs_util::removeAll(path);
        SendResultLog log;
        ASSERT_TRUE(log.Open(path));
        for (int64_t id = 1; id <= 3; ++id) ASSERT_TRUE(log.Append({id, id * 10}));
    };
    struct Case {
        const char* what;
        std::function<void()> damage;
        Results left;
    };
    const Case cases[] = {
        {"last record cut short", [&] { std::filesystem::resize_file(path, 16 + 24 * 2 + 10); }, {{1, 10}, {2, 20}}},
        {"second record's time changed",
         [&] {
             int fd = ::open(path.c_str(), O_WRONLY);
             char byte = 0x55;
             ASSERT_EQ(pwrite(fd, &byte, 1, 16 + 24 + 9), 1);
             ::close(fd);
         },
         {{1, 10}, {3, 30}}},
        {"first record's check word changed",
         [&] {
             int fd = ::open(path.c_str(), O_WRONLY);
             char byte = 0x55;
             ASSERT_EQ(pwrite(fd, &byte, 1, 16 + 20), 1);
             ::close(fd);
         },
         {{2, 20}, {3, 30}}},
        {"head damaged",
         [&] {
             int fd = ::open(path.c_str(), O_WRONLY);
             ASSERT_EQ(pwrite(fd, "XXXX", 4, 0), 4);
             ::close(fd);
         },
         {}},
    };
    for (const auto& c : cases) {
        fill();
        c.damage();
        SendResultLog log;
        ASSERT_TRUE(log.Open(path)) << c.what;
        EXPECT_EQ(log.ReadAll(), c.left) << c.what;
        // New records follow the intact ones.
        ASSERT_TRUE(log.Append({99, 990}));
        Results expected = c.left;
        expected.push_back({99, 990});
        EXPECT_EQ(log.ReadAll(), expected) << c.what;
    }
}

TEST_F(SendResultLogTest, OneConnectionOwnsTheLog) {
    std::string path = home_ + "/log";
    SendResultLog first, second;
    ASSERT_TRUE(first.Open(path));
    EXPECT_FALSE(second.Open(path));
    EXPECT_FALSE(second.Append({1, 1}));
    first.Close();
    EXPECT_TRUE(second.Open(path));
}

TEST_F(SendResultLogTest, TheStoreShowsResultsAtOnceAndTheFileWithItsNextOperation) {
    int64_t sent = SendOwn("peer", 1, "sent");
    int64_t failed = SendOwn("peer", 1, "failed");
    ASSERT_TRUE(store_->SetSendResult(sent, 5000));
    ASSERT_TRUE(store_->SetSendResult(failed, 0));
    // A read of the store itself.
    std::string page = Paged("peer", 1, -1, 2);
    EXPECT_NE(page.find(R"("send_status":30)"), std::string::npos) << page;
    EXPECT_NE(page.find(R"("send_status":20)"), std::string::npos) << page;
    EXPECT_EQ(Status(sent), "30/5000");
    EXPECT_EQ(Status(failed).substr(0, 3), "20/");

    // The next save commits the waiting results with its message.
    int64_t next = SendOwn("peer", 1, "next");
    ASSERT_TRUE(store_->SetSendResult(next, 6000));
    int64_t after = SendOwn("peer", 1, "after");
    ASSERT_GT(after, 0);
    EXPECT_EQ(Status(next), "30/6000");

    // A duplicate save stores nothing, the waiting results included; they
    // still arrive.
    ASSERT_GT(Receive("peer", 1, "peer", "twice", 42), 0);
    ASSERT_TRUE(store_->SetSendResult(after, 7000));
    bool failedSave = true;
    EXPECT_EQ(store_->SaveMessage("peer", 1, std::string("TK:TxtMsg"), std::string("peer"), std::string("twice"),
                                  std::nullopt, 1, 0, 30, 0, 42, &failedSave),
              -1);
    EXPECT_FALSE(failedSave);
    store_.reset();
    EXPECT_EQ(Status(after), "30/7000");
    // Closing wrote them and left the log empty.
    SendResultLog log;
    ASSERT_TRUE(log.Open(LogPath()));
    EXPECT_EQ(log.ReadAll(), Results{});
}

// The children below are the application's store in a process of its own,
// started afresh: a forked copy of this program could find a lock another
// of its threads held at the fork (the allocator's) held for ever. Each
// finds its folder or file in the environment.
const char* kStoreFolderVar = "ZORVO_CHILD_STORE_FOLDER";
const char* kChildPathVar = "ZORVO_CHILD_PATH";
const char* kKilledStepsVar = "ZORVO_KILLED_STORE_STEPS";
const char* kChildTextVar = "ZORVO_CHILD_TEXT";

// Saves two own texts as sending, takes the first one's acknowledgement
// (8000) and the second one's failure, and ends without closing the store:
// no destructor runs, so the results are only in the log.
TEST(SendResultLogChild, DISABLED_EndsWithResultsInTheLog) {
    ASSERT_TRUE(testsupport::PeerLink::fromEnvironment()) << "runs only as a child of SendResultLogTest";
    const std::string folder = testsupport::PeerLink::env(kStoreFolderVar);
    CStorage store;
    ASSERT_TRUE(store.Open(folder, "me"));
    int64_t sent = store.SaveMessage("peer", 1, std::string("TK:TxtMsg"), std::nullopt, std::string("a"), std::nullopt,
                                     0, 1, 10, 0, 0);
    int64_t failed = store.SaveMessage("peer", 1, std::string("TK:TxtMsg"), std::nullopt, std::string("b"),
                                       std::nullopt, 0, 1, 10, 0, 0);
    ASSERT_EQ(sent, 1);
    ASSERT_EQ(failed, 2);
    ASSERT_TRUE(store.SetSendResult(sent, 8000));
    ASSERT_TRUE(store.SetSendResult(failed, 0));
    _exit(0);
}

TEST_F(SendResultLogTest, AResultSurvivesAKillBeforeItReachesTheDatabase) {
    store_.reset();
    testsupport::PeerProcess app;
    ASSERT_TRUE(app.start("SendResultLogChild.DISABLED_EndsWithResultsInTheLog", {{kStoreFolderVar, folder_}}));
    ASSERT_EQ(app.wait(60), std::optional<int>(0));
    EXPECT_EQ(Status(1).substr(0, 3), "10/");

    store_ = std::make_unique<CStorage>();
    ASSERT_TRUE(store_->Open(folder_, "me"));
    EXPECT_EQ(Status(1), "30/8000");
    EXPECT_EQ(Status(2).substr(0, 3), "20/");
    SendResultLog log;
    store_.reset();
    ASSERT_TRUE(log.Open(LogPath()));
    EXPECT_EQ(log.ReadAll(), Results{});
}

// Saves one own text as sending, then takes the steps it is given, one
// letter each: "F" its failure (900), "L" the late acknowledgement (sent at
// 9000), "S" the save of a received message; tells the test and waits for
// its kill.
TEST(SendResultLogChild, DISABLED_Application) {
    auto& test = testsupport::PeerLink::fromEnvironment();
    ASSERT_TRUE(test) << "runs only as the killed process of SendResultLogTest";
    const std::string folder = testsupport::PeerLink::env(kStoreFolderVar);
    platform::AppHome::setHome(folder);
    CStorage store;
    ASSERT_TRUE(store.Open(folder, "me"));
    int64_t text = store.SaveMessage("peer", 1, std::string("TK:TxtMsg"), std::nullopt, std::string("a"), std::nullopt,
                                     0, 1, 10, 0, 0);
    ASSERT_EQ(text, 1);
    int64_t sendTime = 100;
    for (char step : testsupport::PeerLink::env(kKilledStepsVar)) {
        if (step == 'F') {
            ASSERT_TRUE(store.SetSendResult(text, 0));
        } else if (step == 'L') {
            ASSERT_TRUE(store.SetSendResult(text, 9000));
        } else {
            ASSERT_GT(store.SaveMessage("peer", 1, std::string("TK:TxtMsg"), std::string("peer"), std::string("answer"),
                                        std::nullopt, 1, 0, 30, 0, ++sendTime),
                      0);
        }
    }
    test->send("done");
    test->receive(120);  // killed before any line comes
}

// A text whose acknowledgement came after its wait (failed with 900, then
// sent by the late acknowledgement), the process killed before the store's
// next operation, or after a save that wrote some of it: the reopened store
// has the text where the running process left it, sent with the server's
// time; a text that only failed stays failed.
TEST_F(SendResultLogTest, ALateAcknowledgementSurvivesAKill) {
    struct Round {
        const char* name;
        const char* steps;
        std::string expected;  // send status/send time
        // Another connection writes while the store opens: the opening
        // cannot commit, and pages show what the log holds meanwhile.
        bool openedUnderAWriter = false;
    };
    const std::vector<Round> rounds = {
        {"killed right after the late acknowledgement", "FL", "30/9000"},
        {"the failure saved, killed after the late acknowledgement", "FSL", "30/9000"},
        {"the same, opened while another connection writes", "FSL", "30/9000", true},
        {"both saved, killed before the log's head moved", "FLS", "30/9000"},
        {"killed after the failure only", "F", "20/"},
    };
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.name);
        store_.reset();
        std::filesystem::remove_all(folder_ + "/me");
        std::filesystem::create_directories(folder_ + "/me");
        testsupport::PeerProcess app;
        ASSERT_TRUE(app.start("SendResultLogChild.DISABLED_Application",
                              {{kStoreFolderVar, folder_}, {kKilledStepsVar, round.steps}}));
        ASSERT_EQ(app.receive(60), std::optional<std::string>("done"));
        ASSERT_TRUE(app.signal(SIGKILL));
        ASSERT_EQ(app.wait(30), std::optional<int>(-1));

        std::optional<RawDb> writer;
        if (round.openedUnderAWriter) {
            writer.emplace(Path());
            ASSERT_TRUE(writer->Exec("BEGIN IMMEDIATE"));
        }
        store_ = std::make_unique<CStorage>();
        ASSERT_TRUE(store_->Open(folder_, "me"));
        EXPECT_EQ(SendStateIn(Paged("peer", 1, -1, 10), 1).substr(0, round.expected.size()), round.expected);
        if (writer) {
            ASSERT_TRUE(writer->Exec("COMMIT"));
            writer.reset();
            // The store's next operation writes what the opening could not.
            EXPECT_EQ(SendStateIn(Paged("peer", 1, -1, 10), 1).substr(0, round.expected.size()), round.expected);
        }
        EXPECT_EQ(Status(1).substr(0, round.expected.size()), round.expected);
        // And so it stays at the next opening.
        store_ = std::make_unique<CStorage>();
        ASSERT_TRUE(store_->Open(folder_, "me"));
        EXPECT_EQ(Status(1).substr(0, round.expected.size()), round.expected);
    }
}

TEST_F(SendResultLogTest, ALeftoverResultChangesOnlyAMessageStillSending) {
    int64_t marked = SendOwn("peer", 1, "marked");
    int64_t sending = SendOwn("peer", 1, "sending");
    ASSERT_TRUE(store_->SetSendResult(marked, 5000));
    store_.reset();
    EXPECT_EQ(Status(marked), "30/5000");
    {
        // As a process killed after the database took its results but
        // before the log was emptied would leave it, with one result the
        // database never saw.
        SendResultLog log;
        ASSERT_TRUE(log.Open(LogPath()));
        ASSERT_TRUE(log.Append({marked, 0}));
        ASSERT_TRUE(log.Append({sending, 6000}));
    }
    RawDb raw(Path());
    ASSERT_TRUE(raw.Exec("UPDATE TKT_MESSAGE SET send_status = 10 WHERE id = " + std::to_string(sending)));
    store_ = std::make_unique<CStorage>();
    ASSERT_TRUE(store_->Open(folder_, "me"));
    EXPECT_EQ(Status(marked), "30/5000");
    EXPECT_EQ(Status(sending), "30/6000");
}

// What a killed process leaves: three messages still sending in the file,
// the results of the first two in the log only.
struct LeftBehind {
    int64_t sent = 0, failed = 0, unanswered = 0;
};

LeftBehind LeaveResultsInTheLog(std::unique_ptr<CStorage>& store, const std::string& logPath,
                                const std::function<int64_t(const char*)>& sendOwn) {
    LeftBehind left{sendOwn("sent"), sendOwn("failed"), sendOwn("unanswered")};
    store.reset();  // closing fails nothing: the three stay sending
    SendResultLog log;
    EXPECT_TRUE(log.Open(logPath));
    EXPECT_TRUE(log.Append({left.sent, 5000}));
    EXPECT_TRUE(log.Append({left.failed, 0}));
    return left;
}

// Holds the log's lock while alive, as a killed process's lock may outlive
// it: through another descriptor of this process, or in another process.
class LockHolder {
public:
    LockHolder(const std::string& path, bool otherProcess) {
        if (!otherProcess) {
            fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            locked_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
            return;
        }
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) return;
        child_ = fork();
        if (child_ == 0) {
            // System calls only: no lock another thread held at the fork
            // can stop this child.
            int fd = ::open(path.c_str(), O_RDWR);
            char byte = (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) ? 'y' : 'n';
            if (write(ready[1], &byte, 1) != 1) _exit(1);
            close(release[1]);
            while (read(release[0], &byte, 1) > 0) {
            }
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        char byte = 0;
        locked_ = read(ready[0], &byte, 1) == 1 && byte == 'y';
        close(ready[0]);
    }
    ~LockHolder() { Release(); }
    bool Locked() const { return locked_; }
    void Release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (release_ >= 0) {
            ::close(release_);
            release_ = -1;
            waitpid(child_, nullptr, 0);
        }
    }

private:
    int fd_ = -1;
    int release_ = -1;
    pid_t child_ = -1;
    bool locked_ = false;
};

TEST_F(SendResultLogTest, NothingAcknowledgedComesBackFailedWhileTheLogIsHeld) {
    for (bool otherProcess : {false, true}) {
        SCOPED_TRACE(otherProcess ? "held by another process" : "held by another descriptor");
        platform::fs_util::removeAll(folder_ + "/me");
        MakeUserFolder(folder_, "me");
        store_ = std::make_unique<CStorage>();
        ASSERT_TRUE(store_->Open(folder_, "me"));
        LeftBehind left =
            LeaveResultsInTheLog(store_, LogPath(), [&](const char* text) { return SendOwn("peer", 1, text); });
        LockHolder holder(LogPath(), otherProcess);
        ASSERT_TRUE(holder.Locked());

        store_ = std::make_unique<CStorage>();
        ASSERT_TRUE(store_->Open(folder_, "me"));
        EXPECT_EQ(Status(left.sent), "30/5000");
        EXPECT_EQ(Status(left.failed).substr(0, 3), "20/");
        EXPECT_EQ(Status(left.unanswered).substr(0, 3), "20/");
        // Without a log of its own the store writes results at once.
        int64_t next = SendOwn("peer", 1, "next");
        ASSERT_TRUE(store_->SetSendResult(next, 7000));
        EXPECT_EQ(Status(next), "30/7000");

        // The log stays as it was until an opening that owns it empties it;
        // what it holds changes nothing that was marked since.
        holder.Release();
        store_.reset();
        EXPECT_EQ(SendResultLog::ReadUnowned(LogPath()), (Results{{left.sent, 5000}, {left.failed, 0}}));
        store_ = std::make_unique<CStorage>();
        ASSERT_TRUE(store_->Open(folder_, "me"));
        EXPECT_EQ(Status(left.sent), "30/5000");
        EXPECT_EQ(Status(next), "30/7000");
        store_.reset();
        EXPECT_EQ(SendResultLog::ReadUnowned(LogPath()), Results{});
    }
}

TEST_F(SendResultLogTest, ResultsTheOpeningCannotWriteWaitForTheNextOpening) {
    LeftBehind left =
        LeaveResultsInTheLog(store_, LogPath(), [&](const char* text) { return SendOwn("peer", 1, text); });
    {
        // Another connection writes throughout the opening.
        RawDb writer(Path());
        ASSERT_TRUE(writer.Exec("BEGIN IMMEDIATE"));
        store_ = std::make_unique<CStorage>();
        ASSERT_TRUE(store_->Open(folder_, "me"));
        store_.reset();
        ASSERT_TRUE(writer.Exec("COMMIT"));
    }
    EXPECT_EQ(Status(left.sent).substr(0, 3), "10/");
    EXPECT_EQ(Status(left.unanswered).substr(0, 3), "10/");
    store_ = std::make_unique<CStorage>();
    ASSERT_TRUE(store_->Open(folder_, "me"));
    EXPECT_EQ(Status(left.sent), "30/5000");
    EXPECT_EQ(Status(left.failed).substr(0, 3), "20/");
    EXPECT_EQ(Status(left.unanswered).substr(0, 3), "20/");
}

TEST_F(SendResultLogTest, ASecondConnectionTakesTheResultsWaitingInTheOwnersLog) {
    int64_t acknowledged = SendOwn("peer", 1, "acknowledged");
    ASSERT_TRUE(store_->SetSendResult(acknowledged, 5000));
    ASSERT_EQ(Status(acknowledged).substr(0, 3), "10/");  // in the log only
    CStorage second;
    ASSERT_TRUE(second.Open(folder_, "me"));
    EXPECT_EQ(Status(acknowledged), "30/5000");
}

// Mounts a tmpfs of `size` (mount option) at `where` for this process, in a
// mount namespace of its own (so nothing is left mounted): false when it may
// not mount.
bool MountSmallFileSystem(const std::string& where, const char* size) {
    if (unshare(CLONE_NEWNS) != 0) {
        // Not allowed to this user: a user namespace of its own may.
        uid_t uid = getuid();
        gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        auto put = [](const char* file, const std::string& text) {
            int fd = ::open(file, O_WRONLY | O_CLOEXEC);
            bool written = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            if (fd >= 0) ::close(fd);
            return written;
        };
        if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", where.c_str(), "tmpfs", 0, size) == 0;
}
constexpr int kCannotMount = 77;

// Fills the file system of `path` until it is full, then gives `spare`
// bytes back.
bool FillUpTo(const std::string& path, off_t spare) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::string block(4096, 'f');
    off_t size = 0;
    for (ssize_t n; (n = write(fd, block.data(), block.size())) > 0;) size += n;
    bool full = errno == ENOSPC && ftruncate(fd, std::max<off_t>(0, size - spare)) == 0;
    ::close(fd);
    return full;
}

// On a file system of 512 KiB at the path it is given (exits with
// kCannotMount when it may not mount one): a store with an acknowledged
// text, then opened again without its log on that file system once full.
TEST(SendResultLogChild, DISABLED_OpensOnAFullFileSystem) {
    ASSERT_TRUE(testsupport::PeerLink::fromEnvironment()) << "runs only as a child of SendResultLogTest";
    const std::string mounted = testsupport::PeerLink::env(kChildPathVar);
    if (!MountSmallFileSystem(mounted, "size=512k")) _exit(kCannotMount);
    std::string folder = mounted + "/db";
    std::string storePath = MakeUserFolder(folder, "me");
    int64_t acknowledged = 0;
    {
        CStorage store;
        ASSERT_TRUE(store.Open(folder, "me"));
        acknowledged = store.SaveMessage("peer", 1, std::string("TK:TxtMsg"), std::nullopt, std::string("a"),
                                         std::nullopt, 0, 1, 10, 0, 0);
        ASSERT_GE(acknowledged, 1);
        ASSERT_TRUE(store.SetSendResult(acknowledged, 5000));
    }
    // No log yet, and room for the store's shared memory (32 KiB) and the
    // database log's frames of a few writes, but not for the send-result
    // log (64 KiB).
    ASSERT_EQ(::unlink(SendResultLog::PathFor(storePath).c_str()), 0);
    ASSERT_TRUE(FillUpTo(mounted + "/filler", 56 * 1024));
    CStorage store;
    ASSERT_TRUE(store.Open(folder, "me"));
    CTextBuffer out;
    ASSERT_TRUE(store.GetPagedMessage("peer", 1, -1, 20, out));
    EXPECT_NE(out.Text().find(R"("send_status":30)"), std::string::npos) << out.Text();
}

TEST_F(SendResultLogTest, TheStoreOpensOnAFullFileSystemWithoutItsLog) {
    store_.reset();
    std::string mounted = home_ + "/small";
    ASSERT_TRUE(platform::fs_util::createDirectories(mounted));
    testsupport::PeerProcess child;
    ASSERT_TRUE(child.start("SendResultLogChild.DISABLED_OpensOnAFullFileSystem", {{kChildPathVar, mounted}}));
    std::optional<int> status = child.wait(120);
    ASSERT_NE(status, std::optional<int>(kCannotMount))
        << "needs a small file system: this user may not mount a tmpfs here";
    EXPECT_EQ(status, std::optional<int>(0)) << "-1: ended by a signal; nothing: still running after 120 s";
}

TEST_F(SendResultLogTest, ALogShrunkUnderTheStoreIsGivenUpWithoutLosingAResult) {
    struct Case {
        const char* what;
        off_t size;
        bool resultFirst;  // the next touch of the log is a result, else a save
    };
    const Case cases[] = {
        {"emptied, then a save", 0, false},
        {"emptied, then a result", 0, true},
        {"cut to one page, then a result", 4096, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int64_t waiting = SendOwn("peer", 1, std::string("waiting ") + c.what);
        int64_t next = SendOwn("peer", 1, std::string("next ") + c.what);
        ASSERT_TRUE(store_->SetSendResult(waiting, 5000));
        ASSERT_EQ(truncate(LogPath().c_str(), c.size), 0);
        if (c.resultFirst) {
            // The waiting result goes into the database with this one.
            ASSERT_TRUE(store_->SetSendResult(next, 6000));
            EXPECT_EQ(Status(waiting), "30/5000");
            EXPECT_EQ(Status(next), "30/6000");
        } else {
            ASSERT_GT(SendOwn("peer", 1, std::string("after ") + c.what), 0);
            EXPECT_EQ(Status(waiting), "30/5000");
            ASSERT_TRUE(store_->SetSendResult(next, 6000));
            EXPECT_EQ(Status(next), "30/6000");
        }
        // A new opening takes a whole log again.
        store_ = std::make_unique<CStorage>();
        ASSERT_TRUE(store_->Open(folder_, "me"));
        int64_t later = SendOwn("peer", 1, std::string("later ") + c.what);
        ASSERT_TRUE(store_->SetSendResult(later, 7000));
        EXPECT_EQ(Status(later).substr(0, 3), "10/");  // in the log
        EXPECT_EQ(std::filesystem::file_size(LogPath()), 64u * 1024);
    }
}

TEST_F(SendResultLogTest, ASecondConnectionToTheStoreWritesResultsAtOnce) {
    CStorage second;
    ASSERT_TRUE(second.Open(folder_, "me"));
    int64_t id = second.SaveMessage("peer", 1, std::string("TK:TxtMsg"), std::nullopt, std::string("from two"),
                                    std::nullopt, 0, 1, 10, 0, 0);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(second.SetSendResult(id, 9000));
    EXPECT_EQ(Status(id), "30/9000");
}

TEST_F(SendResultLogTest, AResultThatFindsTheLogFullGoesStraightToTheDatabase) {
    std::vector<int64_t> ids;
    for (std::size_t i = 0; i <= SendResultLog::kCapacity; ++i) ids.push_back(SendOwn("peer", 1, std::to_string(i)));
    for (int64_t id : ids) ASSERT_TRUE(store_->SetSendResult(id, 100000 + id));
    EXPECT_EQ(Status(ids.back()), "30/" + std::to_string(100000 + ids.back()));
    store_.reset();
    RawDb raw(Path());
    EXPECT_EQ(raw.Int("SELECT count(*) FROM TKT_MESSAGE WHERE send_status = 30 AND send_time = 100000 + id"),
              static_cast<int64_t>(ids.size()));
}

TEST_F(SendResultLogTest, AnInMemoryStoreKeepsNoLog) {
    CStorage memory;
    ASSERT_TRUE(memory.Open("", "me"));
    int64_t id = memory.SaveMessage("peer", 1, std::string("TK:TxtMsg"), std::nullopt, std::string("m"), std::nullopt,
                                    0, 1, 10, 0, 0);
    ASSERT_TRUE(memory.SetSendResult(id, 9000));
    CTextBuffer out;
    ASSERT_TRUE(memory.GetPagedMessage("peer", 1, -1, 1, out));
    EXPECT_NE(out.Text().find(R"("send_status":30)"), std::string::npos) << out.Text();
    EXPECT_FALSE(std::filesystem::exists(":memory:-acks"));
}

// Ended by SIGALRM after 10 s: opens the store (a FIFO in the log's place
// opened for reading would wait for a writer for ever), saves the text it is
// given as its own and takes its acknowledgement, which the database has at
// once.
TEST(SendResultLogChild, DISABLED_OpensBesideNoLog) {
    ASSERT_TRUE(testsupport::PeerLink::fromEnvironment()) << "runs only as a child of SendResultLogTest";
    alarm(10);
    const std::string folder = testsupport::PeerLink::env(kStoreFolderVar);
    CStorage store;
    ASSERT_TRUE(store.Open(folder, "me"));
    int64_t id = store.SaveMessage("peer", 1, std::string("TK:TxtMsg"), std::nullopt,
                                   testsupport::PeerLink::env(kChildTextVar), std::nullopt, 0, 1, 10, 0, 0);
    ASSERT_GE(id, 1);
    ASSERT_TRUE(store.SetSendResult(id, 9000));
    RawDb raw(folder + "/me/storage");
    EXPECT_EQ(raw.Text("SELECT send_status||'/'||send_time FROM TKT_MESSAGE WHERE id=" + std::to_string(id)),
              "30/9000");
}

TEST_F(SendResultLogTest, AnythingButAFileInTheLogsPlaceIsNoLogAndIsLeftAlone) {
    namespace fs = std::filesystem;
    std::string elsewhere = home_ + "/elsewhere";
    struct Case {
        const char* what;
        std::function<bool()> make;
        fs::file_type type;
    };
    const Case cases[] = {
        {"a FIFO", [&] { return mkfifo(LogPath().c_str(), 0600) == 0; }, fs::file_type::fifo},
        {"a link to a file", [&] { return symlink(elsewhere.c_str(), LogPath().c_str()) == 0; },
         fs::file_type::symlink},
        {"a folder", [&] { return fs::create_directory(LogPath()); }, fs::file_type::directory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store_.reset();
        fs::remove_all(LogPath());
        {
            std::ofstream file(elsewhere, std::ios::trunc);
            file << "x";
        }
        ASSERT_TRUE(c.make());
        // The opening comes back and the store writes its results at once.
        testsupport::PeerProcess child;
        ASSERT_TRUE(child.start("SendResultLogChild.DISABLED_OpensBesideNoLog",
                                {{kStoreFolderVar, folder_}, {kChildTextVar, c.what}}));
        EXPECT_EQ(child.wait(60), std::optional<int>(0)) << "-1: ended by a signal (its alarm: the opening waited)";
        EXPECT_EQ(fs::symlink_status(LogPath()).type(), c.type);
        EXPECT_EQ(fs::file_size(elsewhere), 1u);
    }
}

TEST_F(SendResultLogTest, ResultsTheOpeningCouldNotCommitAreShownAndSurviveTheNextEmptying) {
    LeftBehind left =
        LeaveResultsInTheLog(store_, LogPath(), [&](const char* text) { return SendOwn("peer", 1, text); });
    RawDb writer(Path());
    ASSERT_TRUE(writer.Exec("BEGIN IMMEDIATE"));
    store_ = std::make_unique<CStorage>();
    ASSERT_TRUE(store_->Open(folder_, "me"));
    // The opening could not commit: a page shows the results the log holds,
    // not a failure for what the server has.
    std::string page = Paged("peer", 1, 1000, 10);
    EXPECT_EQ(SendStateIn(page, left.sent), "30/5000") << page;
    EXPECT_EQ(SendStateIn(page, left.failed).substr(0, 3), "20/") << page;
    EXPECT_EQ(SendStateIn(page, left.unanswered).substr(0, 3), "20/") << page;
    ASSERT_TRUE(writer.Exec("COMMIT"));

    // The store can write again: a new message is acknowledged, and the
    // commit that takes its result empties the log.
    int64_t next = SendOwn("peer", 1, "next");
    ASSERT_TRUE(store_->SetSendResult(next, 7000));
    ASSERT_GT(SendOwn("peer", 1, "after"), 0);
    EXPECT_EQ(Status(left.sent), "30/5000");
    EXPECT_EQ(Status(next), "30/7000");
    store_ = std::make_unique<CStorage>();
    ASSERT_TRUE(store_->Open(folder_, "me"));
    EXPECT_EQ(Status(left.sent), "30/5000");
    EXPECT_EQ(Status(left.failed).substr(0, 3), "20/");
    EXPECT_EQ(Status(left.unanswered).substr(0, 3), "20/");
    EXPECT_EQ(Status(next), "30/7000");
}

// Ended by SIGALRM after 120 s: opens the log at the path it is given,
// tells the test, and once the test says "go" appends to it, then opens it
// again and again and appends, however its size changes meanwhile.
TEST(SendResultLogChild, DISABLED_AppendsWhileTheLogShrinks) {
    auto& test = testsupport::PeerLink::fromEnvironment();
    ASSERT_TRUE(test) << "runs only as a child of SendResultLogTest";
    alarm(120);
    const std::string path = testsupport::PeerLink::env(kChildPathVar);
    SendResultLog first;
    ASSERT_TRUE(first.Open(path));
    ASSERT_TRUE(test->send("open"));
    ASSERT_EQ(test->receive(60), std::optional<std::string>("go"));
    for (int64_t id = 1; id <= 5000 && first.Append({id, id}); ++id) {
    }
    // Opened again and again while the file keeps changing size.
    for (int round = 0; round < 2000; ++round) {
        SendResultLog log;
        if (!log.Open(path)) continue;
        for (int64_t id = 1; id <= 50 && log.Append({id, id}); ++id) {
        }
    }
}

TEST_F(SendResultLogTest, ALogShrunkByAnotherProcessWhileAppendingKillsNothing) {
    std::string path = home_ + "/log";
    {
        SendResultLog log;
        ASSERT_TRUE(log.Open(path));
    }
    // The shrinker starts once the appending side holds the log open, so
    // appends always race the shrinking, however the two are scheduled.
    int go[2];
    ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
    pid_t shrinker = fork();
    ASSERT_GE(shrinker, 0);
    if (shrinker == 0) {
        // Until killed: the file is whole half of the time, so appends pass
        // their check of the file and then find it shrunk. (A fork: the
        // child makes system calls only, so no lock another thread held at
        // the fork can stop it.)
        char c = 0;
        if (read(go[0], &c, 1) != 1) _exit(2);
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        while (fd >= 0 && ftruncate(fd, 0) == 0 && ftruncate(fd, 64 * 1024) == 0) {
        }
        _exit(1);
    }
    testsupport::PeerProcess appender;
    bool open = appender.start("SendResultLogChild.DISABLED_AppendsWhileTheLogShrinks", {{kChildPathVar, path}}) &&
                appender.receive(60) == std::optional<std::string>("open");
    bool racing = open && write(go[1], "g", 1) == 1 && appender.send("go");
    std::optional<int> status = racing ? appender.wait(180) : std::nullopt;
    close(go[0]);
    close(go[1]);
    kill(shrinker, SIGKILL);
    waitpid(shrinker, nullptr, 0);
    ASSERT_TRUE(open) << "the appender did not open the log";
    ASSERT_TRUE(racing) << "the shrinker was not started";
    EXPECT_EQ(status, std::optional<int>(0)) << "-1: ended by a signal; nothing: still running after 180 s";
    // Left alone again, the log works as before. (It may be full: when the
    // shrinker seldom ran, the appends above filled it.)
    SendResultLog log;
    ASSERT_TRUE(log.Open(path));
    ASSERT_TRUE(log.Clear());
    ASSERT_TRUE(log.Append({7, 70}));
    EXPECT_EQ(log.ReadAll().back(), (SendResult{7, 70}));
}

}  // namespace
}  // namespace storetest
