// Message pulls against the TMTP peer on 127.0.0.1: live messages that arrive
// while a pull's answer is outstanding, a store that refuses a message, the
// application killed while a pull's messages are being stored (its client in
// a second process: this test program again), and backlogs larger than one
// frame.
#include <gtest/gtest.h>
#include <signal.h>

#include <sqlite3.h>

#include <filesystem>
#include <set>

#include "CoreFixture.h"
#include "StoreFixture.h"
#include "platform/AppHome.h"
#include "protocol-stack/Sockets/TmtpChannel.h"
#include "protocol-stack/Sockets/TmtpPacket.h"
#include "protocol-stack/tksdk/TkEntries.h"
#include "protocol-stack/tksdk/TkSocialEntries.h"
#include "support/HeapBytes.h"
#include "support/PeerProcess.h"

using namespace coretest;
using testsupport::PeerLink;

namespace {
const char* kPullLocalVar = "ZORVO_PULL_TEST_LOCAL";
const char* kPullDbVar = "ZORVO_PULL_TEST_DB";

int64_t syncOf(TokaloClient& c) {
    int64_t s = 0;
    c.Store().GetSyncTime(&s);
    return s;
}

// The pulled messages a store lost: in `mailbox`, neither stored nor after
// the store's sync time (where the next pull starts); "" when none, else
// their count and the first.
std::string lostMessages(const std::string& storeFile, const std::vector<sdk::DownStreamMessage>& mailbox) {
    storetest::RawDb raw(storeFile);
    int64_t sync = raw.Int("SELECT sync_time FROM TKT_SYNC");
    std::vector<std::string> rows = raw.Column("SELECT content FROM TKT_MESSAGE");
    std::set<std::string> stored(rows.begin(), rows.end());
    int lost = 0;
    std::string first;
    for (const auto& m : mailbox) {
        if (m.sendtime() > sync || stored.count(m.content())) continue;
        if (lost++ == 0) first = m.content();
    }
    return lost == 0 ? std::string() : std::to_string(lost) + " lost, the first " + first;
}

class PullTest : public CoreTest {
protected:
    // Bob connected, his first pull done, the peer holding pull answers.
    void connectAndHoldPulls() {
        connect("tok-b");
        ASSERT_TRUE(tickUntil([&] { return framesOnTopic("pullMsg") == 1 && !client_->SyncInProgress(); }, 1.5));
        tmtp_.holdPullAnswers(true);
    }
    // A notice of `time` and the pull it starts, its answer held.
    void pullHeld(int64_t time) {
        int before = framesOnTopic("pullMsg");
        ASSERT_TRUE(tmtp_.sendNotice("bob", 1, time));
        ASSERT_TRUE(tickUntil([&] { return tmtp_.heldPullAnswers() == 1; }, 1));
        ASSERT_EQ(framesOnTopic("pullMsg"), before + 1);
    }
    // A live message newer than everything in the mailbox, pushed and stored.
    int64_t pushLive(const std::string& text) {
        auto live = textMessage("dave", text);
        live.set_sendtime(tmtp_.addMessage("bob", live));
        EXPECT_TRUE(tmtp_.pushMessage("bob", live));
        EXPECT_TRUE(
            eventually([&] { return rows("bob", "count(*)", "sender_id='dave'") == std::vector<std::string>{"1"}; }));
        return live.sendtime();
    }
    void refuse(const std::string& text) {
        storetest::RawDb raw(db_ + "/" + appKey_ + "/bob/storage");
        ASSERT_TRUE(raw.Exec("CREATE TRIGGER full_disk BEFORE INSERT ON TKT_MESSAGE WHEN NEW.content LIKE '%" + text +
                             "%' BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    }
};
}  // namespace

// A live message stored while a pull's answer is outstanding does not move
// the sync time past the pull's messages: when the store then refuses one of
// them, the next pull still asks for it; when every one is stored, the pull's
// end takes the sync time past the live message.
TEST_F(PullTest, ALiveMessageDuringAPullMovesTheSyncTimeOnlyOnceThePullIsStored) {
    ASSERT_NO_FATAL_FAILURE(connectAndHoldPulls());
    const int64_t before = syncOf(*client_);
    ASSERT_NO_FATAL_FAILURE(refuse("two"));
    tmtp_.addMessage("bob", textMessage("alice", "one"));
    int64_t second = tmtp_.addMessage("bob", textMessage("alice", "two"));
    int64_t third = tmtp_.addMessage("bob", textMessage("carol", "three"));
    ASSERT_NO_FATAL_FAILURE(pullHeld(third));
    int64_t live = pushLive("live");
    EXPECT_EQ(syncOf(*client_), before) << "moved while the pull is in flight";

    tmtp_.releasePullAnswers();
    ASSERT_TRUE(tickUntil([&] { return !client_->SyncInProgress(); }, 1));
    EXPECT_EQ(rows("bob", "count(*)"), std::vector<std::string>{"3"});
    EXPECT_LT(syncOf(*client_), second);

    // Room again: the next pull asks from before the refused message, and
    // ends past the live one.
    {
        storetest::RawDb raw(db_ + "/" + appKey_ + "/bob/storage");
        ASSERT_TRUE(raw.Exec("DROP TRIGGER full_disk"));
    }
    ASSERT_NO_FATAL_FAILURE(pullHeld(live));
    tmtp_.holdPullAnswers(false);
    ASSERT_TRUE(tickUntil([&] { return !client_->SyncInProgress(); }, 1));
    auto pulls = tmtp_.framesOfType(5);
    sdk::SyncRequestMsg asked;
    ASSERT_TRUE(asked.ParseFromString(pulls.back().payload));
    EXPECT_LT(asked.synctime(), second);
    EXPECT_EQ(rows("bob", "content"), (std::vector<std::string>{"{\"content\":\"live\"}", "{\"content\":\"one\"}",
                                                                "{\"content\":\"three\"}", "{\"content\":\"two\"}"}));
    EXPECT_EQ(syncOf(*client_), live);

    // Every message stored: the pull's end moves the sync time past a live
    // message that came during it, later than the pull's own.
    tmtp_.holdPullAnswers(true);
    int64_t fourth = tmtp_.addMessage("bob", textMessage("alice", "four"));
    ASSERT_NO_FATAL_FAILURE(pullHeld(fourth));
    auto late = textMessage("erin", "late");
    late.set_sendtime(tmtp_.addMessage("bob", late));
    ASSERT_TRUE(tmtp_.pushMessage("bob", late));
    ASSERT_TRUE(
        eventually([&] { return rows("bob", "count(*)", "sender_id='erin'") == std::vector<std::string>{"1"}; }));
    EXPECT_EQ(syncOf(*client_), live);
    tmtp_.releasePullAnswers();
    ASSERT_TRUE(tickUntil([&] { return !client_->SyncInProgress(); }, 1));
    EXPECT_EQ(syncOf(*client_), late.sendtime());
    EXPECT_EQ(rows("bob", "count(*)"), std::vector<std::string>{"6"});
}

// A pull that fails (an answer that does not parse) drops the sync time of
// the live messages that came meanwhile: the next pull asks from where the
// failed one did and fetches them again, once.
TEST_F(PullTest, AFailedPullLeavesTheSyncTimeWhereItAsked) {
    ASSERT_NO_FATAL_FAILURE(connectAndHoldPulls());
    const int64_t before = syncOf(*client_);
    tmtp_.setTopicAnswer("pullMsg", std::string("\x12\xff\xff", 3));
    ASSERT_NO_FATAL_FAILURE(pullHeld(before + 1));
    int64_t live = pushLive("live");
    tmtp_.holdPullAnswers(false);
    ASSERT_TRUE(tickUntil([&] { return !client_->SyncInProgress(); }, 1));
    EXPECT_EQ(syncOf(*client_), before);
    {
        // The service's answer again.
        sdk::DownStreamMessages answer;
        for (const auto& m : tmtp_.mailbox("bob")) *answer.add_list() = m;
        answer.set_synctime(live);
        tmtp_.setTopicAnswer("pullMsg", answer.SerializeAsString());
    }
    ASSERT_TRUE(tmtp_.sendNotice("bob", 1, live));
    ASSERT_TRUE(tickUntil([&] { return !client_->SyncInProgress() && syncOf(*client_) == live; }, 1));
    EXPECT_EQ(rows("bob", "count(*)"), std::vector<std::string>{"1"});
}

// ---- The application killed during a pull ------------------------------------

// Bob's application: connects, pulls (the parent holds the answer) and runs
// until the parent kills it.
TEST(PullKillPeer, DISABLED_PullingClient) {
    auto& parent = PeerLink::fromEnvironment();
    ASSERT_TRUE(parent) << "runs only as the killed process of PullTest";
    std::string local = PeerLink::env(kPullLocalVar), db = PeerLink::env(kPullDbVar);
    platform::AppHome::setHome(std::filesystem::path(local).parent_path().string());
    Recorder rec;
    TokaloClient client;
    ASSERT_TRUE(client.InitClient("key1", "app", "dev-b", local, db));
    client.Connect("tok-b", &rec);
    parent->receive(120);  // killed before any line comes
}

// Rounds that kill bob's application at different moments of storing a
// pull's backlog, a live message having come while the answer was
// outstanding: no pulled message is lost (each is stored, or after the sync
// time the next pull asks from), and after the last round the next
// connect's pull brings the store whole.
TEST_F(PullTest, AKillWhileAPullIsStoredLosesNoMessage) {
    constexpr int kBacklog = 3000;
    tmtp_.floodMailbox("bob", kBacklog, 60);
    // Rows stored when the kill comes: none yet, some, most.
    const std::vector<int> killAt = {0, 1, kBacklog / 2, kBacklog - 600};
    for (std::size_t round = 0; round < killAt.size(); ++round) {
        SCOPED_TRACE("kill after " + std::to_string(killAt[round]) + " rows");
        const bool last = round + 1 == killAt.size();
        std::string local = last ? local_ : home_ + "/r" + std::to_string(round) + "/local";
        std::string db = last ? db_ : home_ + "/r" + std::to_string(round) + "/db";
        platform::fs_util::createDirectories(local);
        platform::fs_util::createDirectories(db);
        platform::fs_util::writeFileAtomically(local + "/setting", navi_.settingFile());
        const std::string storeFile = db + "/" + appKey_ + "/bob/storage";

        tmtp_.holdPullAnswers(true);
        testsupport::PeerProcess bob;
        ASSERT_TRUE(bob.start("PullKillPeer.DISABLED_PullingClient", {{kPullLocalVar, local}, {kPullDbVar, db}}));
        ASSERT_TRUE(tmtp_.waitFor([&] { return tmtp_.heldPullAnswers() == 1; }, 60));
        auto live = textMessage("dave", "live " + std::to_string(round));
        live.set_sendtime(tmtp_.addMessage("bob", live));
        ASSERT_TRUE(tmtp_.pushMessage("bob", live));
        auto storedRows = [&] {
            if (!platform::fs_util::exists(storeFile)) return int64_t{0};
            storetest::RawDb raw(storeFile);
            return raw.Int("SELECT count(*) FROM TKT_MESSAGE");
        };
        ASSERT_TRUE(tmtp_.waitFor([&] { return storedRows() >= 1; }, 30));
        tmtp_.releasePullAnswers();
        if (killAt[round] > 0) {
            ASSERT_TRUE(tmtp_.waitFor([&] { return storedRows() >= killAt[round] + 1; }, 60));
        }
        bob.signal(SIGKILL);
        bob.wait(30);
        EXPECT_EQ(lostMessages(storeFile, tmtp_.mailbox("bob")), "");
    }
    tmtp_.holdPullAnswers(false);
    // The next start: the pull brings every message, each once.
    connect("tok-b");
    const auto mailbox = tmtp_.mailbox("bob");
    // The killed process may have stored every row already: the store is
    // whole once this start's pull has also moved the sync time on.
    tickUntil(
        [&] {
            return !client_->SyncInProgress() &&
                   rows("bob", "count(*)") == std::vector<std::string>{std::to_string(mailbox.size())} &&
                   syncOf(*client_) == mailbox.back().sendtime();
        },
        30, 0.25);
    EXPECT_EQ(rows("bob", "count(*)"), std::vector<std::string>{std::to_string(mailbox.size())});
    EXPECT_EQ(rows("bob", "count(DISTINCT content)"), std::vector<std::string>{std::to_string(mailbox.size())});
    EXPECT_EQ(syncOf(*client_), mailbox.back().sendtime());
}

// ---- Texts sent while a backlog arrives on a slow link ------------------------

// A pull answered with a backlog on a slow link (about 20 KB at 1 KB a
// second); three seconds into it the user sends two texts. Their
// acknowledgements come on the one stream behind the answer. While its bytes
// arrive, the texts stay sending and end sent, the listener hearing 0 once.
// When the answer stops for longer than the wait, the texts fail (900) as on
// a silent link; the acknowledgements that come after all mark them sent,
// and the listener's late listener hears them.
TEST_F(PullTest, TextsSentWhileABacklogTricklesInEndSent) {
    ASSERT_NO_FATAL_FAILURE(connectAndHoldPulls());
    client_->RegisterMessageType("TK:TxtMsg", 3);
    for (bool stalls : {false, true}) {
        SCOPED_TRACE(stalls ? "the answer stops for 12 s" : "the answer keeps arriving");
        const std::size_t acksBefore = rec_.publishAcks().size();
        ASSERT_NO_FATAL_FAILURE(pullHeld(tmtp_.floodMailbox("bob", 40, 500)));
        ASSERT_TRUE(tmtp_.trickleHeldPullAnswer());
        ASSERT_GT(tmtp_.trickleWaiting(), 20000u);
        for (int i = 0; i < 3; ++i) trickleStep(1000);
        std::vector<int64_t> ids;
        for (const char* text : {"first", "second"}) {
            const std::string content = std::string("{\"content\":\"") + text + "\"}";
            ids.push_back(client_->Store().SaveMessage("alice", 1, std::string("TK:TxtMsg"), std::nullopt, content,
                                                       std::nullopt, 0, 1, 10, 0, 0));
            client_->SendMessage("alice", 1, 3, "TK:TxtMsg", content, "", ids.back(), &rec_);
        }
        const std::string ours = "id IN (" + std::to_string(ids[0]) + "," + std::to_string(ids[1]) + ")";
        ASSERT_TRUE(tmtp_.waitFor([&] { return tmtp_.mailbox("alice").size() == (stalls ? 4u : 2u); }))
            << "the service took both texts";
        if (!stalls) {
            std::size_t acksWhileArriving = 0;
            while (trickleStep(1000) > 0) acksWhileArriving = std::max(acksWhileArriving, rec_.publishAcks().size());
            EXPECT_EQ(acksWhileArriving, acksBefore) << "no wait ran out while the answer arrived";
        } else {
            trickleStep(1000);
            tick(10);
            EXPECT_EQ(rec_.publishAcks().size(), acksBefore) << "10 s after the last byte";
            ASSERT_TRUE(tickUntil([&] { return rec_.publishAcks().size() == acksBefore + 2; }, 3));
            EXPECT_EQ(rec_.publishAcks().back(), 900);
            EXPECT_EQ(rows("bob", "send_status", ours), (std::vector<std::string>{"20", "20"}));
            EXPECT_TRUE(rec_.lateAcks().empty());
            tmtp_.trickle(SIZE_MAX);
        }
        ASSERT_TRUE(tickUntil([&] { return !client_->SyncInProgress(); }, 3));
        ASSERT_TRUE(eventually([&] {
            return rows("bob", "send_status||'|'||send_time", ours) ==
                   std::vector<std::string>{"30|1700000000000", "30|1700000000000"};
        }));
        if (!stalls) {
            EXPECT_EQ(rec_.publishAcks(), (std::vector<int>{0, 0}));
            EXPECT_TRUE(rec_.lateAcks().empty());
        } else {
            EXPECT_EQ(rec_.publishAcks(), (std::vector<int>{0, 0, 900, 900}));
            ASSERT_TRUE(eventually([&] { return rec_.lateAcks().size() == 2; }));
            EXPECT_EQ(rec_.lateAcks(), (std::vector<int>{0, 0}));
        }
        EXPECT_EQ(rows("bob", "count(*)", "sender_id='flood'"), std::vector<std::string>{stalls ? "80" : "40"});
        EXPECT_EQ(tmtp_.connections(), 1);
    }
}

// ---- Backlogs larger than a frame of any other kind ---------------------------

// A pull's answer holds every message since the last sync in one frame: a
// backlog of long texts, or of very many short ones, larger than the limit
// of every other frame, is received and stored whole by one pull.
TEST_F(PullTest, ABacklogLargerThanOtherFramesIsReceivedWhole) {
    struct Case {
        int count;
        std::size_t bytes;
    };
    connect("tok-b");
    ASSERT_TRUE(tickUntil([&] { return framesOnTopic("pullMsg") == 1 && !client_->SyncInProgress(); }, 1.5));
    int total = 0;
    for (const Case& c : {Case{500, 10000}, Case{60000, 80}}) {
        SCOPED_TRACE(std::to_string(c.count) + " texts of " + std::to_string(c.bytes) + " bytes");
        ASSERT_GT(static_cast<std::size_t>(c.count) * c.bytes, kTmtpMaxBodyLength);
        int64_t newest = tmtp_.floodMailbox("bob", c.count, c.bytes);
        total += c.count;
        ASSERT_TRUE(tmtp_.sendNotice("bob", 1, newest));
        // Real time only: the clock stands still (no acknowledgement time-out).
        ASSERT_TRUE(eventually([&] { return syncOf(*client_) == newest && !client_->SyncInProgress(); }, 120));
        EXPECT_EQ(rows("bob", "count(*)"), std::vector<std::string>{std::to_string(total)});
        EXPECT_EQ(tmtp_.connections(), 1);
    }
}

// ---- A backlog waiting for its paced delivery ---------------------------------

namespace {
// What the process holds outside SQLite (whose page cache fills as a backlog
// is stored).
std::int64_t heldOutsideTheStore() {
    return static_cast<std::int64_t>(testsupport::heapBytesInUse()) - sqlite3_memory_used();
}
}  // namespace

// The messages of a pull go to the listener 10 ms apart, long after they are
// stored (10,000 of them take 100 s): while they wait, they are held as their
// place in the store, not as copies of the texts.
TEST_F(PullTest, ABacklogWaitingForItsDeliveryHoldsNoCopyOfItsTexts) {
    constexpr int kCount = 10000;
    constexpr std::size_t kBytes = 1000;
    connect("tok-b");
    ASSERT_TRUE(tickUntil([&] { return framesOnTopic("pullMsg") == 1 && !client_->SyncInProgress(); }, 1.5));
    const int64_t newest = tmtp_.floodMailbox("bob", kCount, kBytes);
    const std::int64_t before = heldOutsideTheStore();
    ASSERT_TRUE(tmtp_.sendNotice("bob", 1, newest));
    // Real time only: the clock stands still, so only the first is delivered.
    ASSERT_TRUE(eventually([&] { return syncOf(*client_) == newest && !client_->SyncInProgress(); }, 120));
    ASSERT_TRUE(eventually([&] { return rec_.received().size() == 1; }));
    // The peer beside the client in this process may still be letting its
    // copy of the answer go, so the figure is waited for; held copies of the
    // texts would stay.
    const auto bound = static_cast<std::int64_t>(kCount * kBytes / 10);
    std::int64_t waiting = 0;
    EXPECT_TRUE(eventually([&] { return (waiting = heldOutsideTheStore() - before) < bound; }, 10))
        << waiting << " bytes held while " << kCount - 1 << " texts of " << kBytes << " bytes wait";
    // The next ones come from the store, in order, with what the first had.
    // Each waits 10 ms of the clock after the one before, so the clock goes
    // on in small steps for as long as a busy machine's delivery thread
    // takes to hand three over (once it stands still, none more is due).
    ASSERT_TRUE(tickUntil([&] { return rec_.received().size() == 4; }, 5, 0.005));
    auto got = rec_.received();
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].left, kCount - 1 - static_cast<int>(i));
        EXPECT_EQ(got[i].senderId, "flood");
        EXPECT_EQ(got[i].targetId, "flood");
        EXPECT_EQ(got[i].objectName, got[0].objectName);
        EXPECT_EQ(got[i].received, 1);
        EXPECT_GE(got[i].content.size(), kBytes);
        EXPECT_EQ(rows("bob", "content||'|'||send_time", "id=" + std::to_string(got[i].messageId)),
                  std::vector<std::string>{got[i].content + "|" + std::to_string(got[i].sentTime)});
        if (i > 0) {
            EXPECT_GT(got[i].messageId, got[i - 1].messageId);
        }
    }
}

// Each message of a pull is read back from the store once on its way to the
// listener: the one a delivery announces goes as it was read then, unless a
// message left the store meanwhile; after a removal the next one is read
// again, and only the removed one is missing.
TEST_F(PullTest, APulledMessageIsReadFromTheStoreOnce) {
    constexpr int kCount = 40;
    connect("tok-b");
    ASSERT_TRUE(tickUntil([&] { return framesOnTopic("pullMsg") == 1 && !client_->SyncInProgress(); }, 1.5));
    const int64_t newest = tmtp_.floodMailbox("bob", kCount, 100);
    const uint64_t before = client_->Store().MessageReadsForTesting();
    ASSERT_TRUE(tmtp_.sendNotice("bob", 1, newest));
    ASSERT_TRUE(eventually([&] { return rec_.received().size() == 1 && !client_->SyncInProgress(); }));
    ASSERT_TRUE(tickUntil([&] { return rec_.received().size() == kCount; }, 5, 0.005));
    tick(0.2, 0.01);
    auto got = rec_.received();
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kCount));
    EXPECT_EQ(client_->Store().MessageReadsForTesting() - before, static_cast<uint64_t>(kCount));
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].left, kCount - 1 - static_cast<int>(i));
        EXPECT_EQ(rows("bob", "content", "id=" + std::to_string(got[i].messageId)),
                  std::vector<std::string>{got[i].content});
    }

    // A batch whose second message is deleted after the first announced it:
    // at its turn the store is read again, and the third goes in its place.
    const std::size_t delivered = got.size();
    tmtp_.addMessage("bob", textMessage("alice", "one"));
    tmtp_.addMessage("bob", textMessage("alice", "two"));
    int64_t last = tmtp_.addMessage("bob", textMessage("alice", "three"));
    const uint64_t beforeBatch = client_->Store().MessageReadsForTesting();
    ASSERT_TRUE(tmtp_.sendNotice("bob", 1, last));
    ASSERT_TRUE(eventually([&] { return rec_.received().size() == delivered + 1 && !client_->SyncInProgress(); }));
    const int64_t second = rec_.received().back().messageId + 1;
    ASSERT_EQ(rows("bob", "content", "id=" + std::to_string(second)),
              std::vector<std::string>{"{\"content\":\"two\"}"});
    ASSERT_TRUE(client_->Store().DeleteMessage({second}));
    ASSERT_TRUE(tickUntil([&] { return rec_.received().size() >= delivered + 2; }, 5, 0.005));
    tick(0.2, 0.01);
    got = rec_.received();
    std::vector<std::pair<std::string, int>> seen;
    for (std::size_t i = delivered; i < got.size(); ++i) seen.emplace_back(got[i].content, got[i].left);
    EXPECT_EQ(seen,
              (std::vector<std::pair<std::string, int>>{{"{\"content\":\"one\"}", 2}, {"{\"content\":\"three\"}", 0}}));
    // One, two (announced), and at the second's turn, the deletion seen,
    // the first still stored of the two left: the third.
    EXPECT_EQ(client_->Store().MessageReadsForTesting() - beforeBatch, 3u);
}

// A message removed from the store before its turn (the parent cleared the
// conversation) is not delivered; the others still are.
TEST_F(PullTest, AMessageRemovedBeforeItsTurnIsNotDelivered) {
    connect("tok-b");
    ASSERT_TRUE(tickUntil([&] { return framesOnTopic("pullMsg") == 1 && !client_->SyncInProgress(); }, 1.5));
    tmtp_.addMessage("bob", textMessage("alice", "one"));
    tmtp_.addMessage("bob", textMessage("carol", "two"));
    int64_t last = tmtp_.addMessage("bob", textMessage("alice", "three"));
    ASSERT_TRUE(tmtp_.sendNotice("bob", 1, last));
    ASSERT_TRUE(eventually([&] { return rec_.received().size() == 1 && !client_->SyncInProgress(); }));
    ASSERT_TRUE(client_->Store().ClearMessages("carol", 1));
    // The last one delivered ends the pull: the removed one could only have
    // come before it.
    EXPECT_TRUE(tickUntil([&] { return rec_.received().size() >= 2; }, 5, 0.005));
    auto got = rec_.received();
    std::vector<std::pair<std::string, int>> seen;
    for (const auto& r : got) seen.emplace_back(r.content, r.left);
    EXPECT_EQ(seen,
              (std::vector<std::pair<std::string, int>>{{"{\"content\":\"one\"}", 2}, {"{\"content\":\"three\"}", 0}}));
}

// The peer answers a pull with the message at the asked sync time again, as
// a server may. The newest message of a conversation the parent removed
// (deleted, the chat cleared) heads the next pull's batch and comes live
// once more: it is neither stored nor delivered again, and only the
// messages after it are. A removed conversation and a discussion left keep
// their messages, so their repeats stay single as well.
TEST_F(PullTest, AMessageTheParentRemovedComesBackNeitherWithTheNextPullNorLive) {
    struct Case {
        const char* name;
        int type;  // the conversation's category
        std::function<void(const std::string& target, int64_t newestId)> remove;
    };
    const std::vector<Case> cases = {
        {"the newest deleted", 1, [](const std::string&, int64_t id) { ASSERT_EQ(DeleteMessage(&id, 1), 1); }},
        {"the chat cleared", 1,
         [](const std::string& target, int64_t) { ASSERT_EQ(ClearMessages(target.c_str(), 1), 1); }},
        {"the conversation removed", 1,
         [](const std::string& target, int64_t) { ASSERT_EQ(RemoveConversation(target.c_str(), 1), 1); }},
        {"the discussion left", 2,
         [this](const std::string& target, int64_t) {
             const std::size_t acks = rec_.publishAcks().size();
             QuitDiscussion(target.c_str(), &rec_);
             ASSERT_TRUE(eventually([&] { return rec_.publishAcks().size() > acks; }));
             ASSERT_EQ(rec_.publishAcks().back(), 0);
         }},
    };
    tmtp_.social.putDiscussion({"diz-1", "Trip", "alice", {"alice", "bob"}, 0});
    connect("tok-b");
    ASSERT_TRUE(tickUntil([&] { return framesOnTopic("pullMsg") == 1 && !client_->SyncInProgress(); }, 1.5));
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(++round);
        const std::string target = c.type == 2 ? "diz-1" : "alice";
        auto message = [&](const std::string& text) {
            auto m = textMessage("alice", text + tag, 0, 0x31, c.type, c.type == 2 ? target : "");
            m.set_sendtime(tmtp_.addMessage("bob", m));
            return m;
        };
        auto contentsSince = [&](std::size_t from) {
            std::vector<std::pair<std::string, int>> seen;
            auto got = rec_.received();
            for (std::size_t i = from; i < got.size(); ++i) seen.emplace_back(got[i].content, got[i].left);
            return seen;
        };
        message("older");
        auto newest = message("newest");
        const std::size_t before = rec_.received().size();
        ASSERT_TRUE(tmtp_.sendNotice("bob", 1, newest.sendtime()));
        // The clock moves in small steps for as long as a busy machine takes
        // to answer the pull and hand both over (they go 10 ms apart).
        ASSERT_TRUE(tickUntil([&] { return rec_.received().size() == before + 2 && !client_->SyncInProgress(); }, 20));
        ASSERT_EQ(syncOf(*client_), newest.sendtime());
        ASSERT_NO_FATAL_FAILURE(c.remove(target, rec_.received().back().messageId));
        const auto kept = rows("bob", "content", "target_id='" + target + "'");

        // The next pull's batch: the removed newest, then a new one.
        auto later = message("later");
        ASSERT_TRUE(tmtp_.sendNotice("bob", 1, later.sendtime()));
        ASSERT_TRUE(tickUntil([&] { return syncOf(*client_) == later.sendtime() && !client_->SyncInProgress(); }, 20));
        // Live again, then a new one.
        ASSERT_TRUE(tmtp_.pushMessage("bob", newest));
        auto after = message("after");
        ASSERT_TRUE(tmtp_.pushMessage("bob", after));
        ASSERT_TRUE(tickUntil(
            [&] {
                return contentsSince(before + 2).size() >= 2 &&
                       contentsSince(before + 2).back().first == after.content();
            },
            20));
        tick(0.2, 0.01);
        EXPECT_EQ(contentsSince(before + 2),
                  (std::vector<std::pair<std::string, int>>{{later.content(), 0}, {after.content(), 0}}));
        auto expected = kept;
        expected.push_back(later.content());
        expected.push_back(after.content());
        auto stored = rows("bob", "content", "target_id='" + target + "'");
        std::sort(expected.begin(), expected.end());
        std::sort(stored.begin(), stored.end());
        EXPECT_EQ(stored, expected);
    }
}

// Messages at the end of a batch removed from the store before their turn
// (the parent cleared that conversation while the batch was being handed
// over) still leave the batch with an end: its last delivery goes with 0
// still to come, which is what the kit's sound, notification and badge wait
// for. Removed before the message before them went: that one goes with 0.
// Removed just after a delivery that announced them: the announced one ends
// the batch. Either way the next batch starts as usual.
TEST_F(PullTest, ABatchWhoseLastMessagesAreRemovedBeforeTheirTurnStillEndsWithNoneLeft) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> batch;  // sender, text
        std::vector<std::pair<std::string, int>> delivered;      // content, left
    };
    auto text = [](const std::string& t) { return "{\"content\":\"" + t + "\"}"; };
    const std::vector<Case> cases = {
        {"cleared before the one before went",
         {{"alice", "a1"}, {"alice", "a2"}, {"carol", "c1"}, {"carol", "c2"}, {"carol", "c3"}},
         {{text("a1"), 4}, {text("a2"), 0}}},
        {"cleared right after the one announcing them went",
         {{"alice", "a3"}, {"carol", "c4"}, {"carol", "c5"}},
         {{text("a3"), 2}, {text("c4"), 0}}},
    };
    connect("tok-b");
    ASSERT_TRUE(tickUntil([&] { return framesOnTopic("pullMsg") == 1 && !client_->SyncInProgress(); }, 1.5));
    std::size_t before = 0;
    // The peer answers a pull with the message at the asked time again; the
    // last batch's one was cleared, so a live message moves the sync time
    // past it first.
    auto pastTheClearedOnes = [&] {
        auto live = textMessage("erin", "live");
        live.set_sendtime(tmtp_.addMessage("bob", live));
        EXPECT_TRUE(tmtp_.pushMessage("bob", live));
        EXPECT_TRUE(eventually([&] { return rec_.received().size() == before + 1; }));
        before = rec_.received().size();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (before > 0) pastTheClearedOnes();
        int64_t last = 0;
        for (const auto& [from, t] : c.batch) last = tmtp_.addMessage("bob", textMessage(from, t));
        ASSERT_TRUE(tmtp_.sendNotice("bob", 1, last));
        // The first goes at once; the clock stands still, so no other yet.
        ASSERT_TRUE(eventually([&] { return rec_.received().size() == before + 1 && !client_->SyncInProgress(); }));
        ASSERT_TRUE(client_->Store().ClearMessages("carol", 1));
        ASSERT_TRUE(tickUntil([&] { return rec_.received().size() >= before + c.delivered.size(); }, 5, 0.005));
        // Nothing more comes for the removed ones.
        tick(0.2, 0.01);
        auto got = rec_.received();
        std::vector<std::pair<std::string, int>> seen;
        for (std::size_t i = before; i < got.size(); ++i) seen.emplace_back(got[i].content, got[i].left);
        EXPECT_EQ(seen, c.delivered);
        before = got.size();
    }
    // The next batch goes as any other.
    pastTheClearedOnes();
    tmtp_.addMessage("bob", textMessage("alice", "n1"));
    int64_t last = tmtp_.addMessage("bob", textMessage("alice", "n2"));
    ASSERT_TRUE(tmtp_.sendNotice("bob", 1, last));
    ASSERT_TRUE(eventually([&] { return rec_.received().size() == before + 1; }));
    ASSERT_TRUE(tickUntil([&] { return rec_.received().size() == before + 2; }, 5, 0.005));
    auto got = rec_.received();
    EXPECT_EQ(got[before].left, 1);
    EXPECT_EQ(got[before + 1].left, 0);
    EXPECT_EQ(got[before + 1].content, text("n2"));
}
