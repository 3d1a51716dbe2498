// Two users talking through TKIMClient: alice's client runs in this process
// on the manual clock, bob's in a second process (this test program again,
// limited to TwoUsersPeer.DISABLED_Bob) on the real clock, both against the
// navigation, TMTP and storage peers of this process on 127.0.0.1. The two
// processes keep in step through lines: alice says what she did, bob answers
// with what he saw, and each side checks what it can see itself.
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "AudioSamples.h"
#include "messaging/lib/TKGroup.h"
#include "messaging/lib/TKImageMessage.h"
#include "messaging/lib/TKNotificationMessages.h"
#include "messaging/lib/TKTextMessage.h"
#include "messaging/lib/TKVoiceMessage.h"
#include "platform/AppHome.h"
#include "platform/Crypto.h"
#include "platform/DeviceInfo.h"
#include "platform/Reachability.h"
#include "support/IMClientFixture.h"
#include "support/PeerProcess.h"

using namespace imtest;
using testsupport::PeerLink;

namespace {

// Names the environment variable through which alice's process passes the navigation setting file
// to bob's.
const char* kSettingVar = "ZORVO_TWOUSERS_SETTING";

// What the callbacks of each named call heard. Every call must be answered
// exactly once: `one` waits for the first answer, `extra` lists calls that
// were answered more than once.
class Calls {
public:
    void add(const std::string& call, const std::string& what) {
        // Callbacks may arrive on client threads while the test thread reads, so every access to
        // heard_ takes the lock.
        std::lock_guard<std::mutex> g(m_);
        heard_[call].push_back(what);
    }
    TKIMClient::VoidBlock ok(const std::string& call) {
        return [this, call] { add(call, "ok"); };
    }
    TKIMClient::ErrorBlock error(const std::string& call) {
        return [this, call](int32_t code) { add(call, "error:" + std::to_string(code)); };
    }
    TKIMClient::DiscussionBlock discussion(const std::string& call) {
        return [this, call](std::shared_ptr<TKDiscussion> d) { add(call, describe(d)); };
    }
    // Returns the first answer heard for the call within the given seconds (default 15), or "(no
    // answer)". Later answers do not change the result, but extra() reports them.
    std::string one(const std::string& call, double seconds = 15) {
        std::string first = "(no answer)";
        eventually(
            [&] {
                std::lock_guard<std::mutex> g(m_);
                auto it = heard_.find(call);
                if (it == heard_.end() || it->second.empty()) return false;
                first = it->second.front();
                return true;
            },
            seconds);
        return first;
    }
    // A call's entry exists only after its first answer, so in practice this lists calls answered
    // more than once, each as "name xN".
    std::vector<std::string> extra() {
        std::lock_guard<std::mutex> g(m_);
        std::vector<std::string> out;
        for (auto& [call, answers] : heard_)
            if (answers.size() != 1) out.push_back(call + " x" + std::to_string(answers.size()));
        return out;
    }
    static std::string describe(const std::shared_ptr<TKDiscussion>& d) {
        // Members are joined without a trailing comma, e.g. "Trip|alice,bob"; a null discussion is
        // "nil".
        if (!d) return "nil";
        std::string members;
        for (auto& m : d->memberIdList) members += (members.empty() ? "" : ",") + m;
        return d->discussionName + "|" + members;
    }

private:
    std::mutex m_;
    std::map<std::string, std::vector<std::string>> heard_;
};

std::string textOf(const std::shared_ptr<TKMessage>& m) {
    // An empty text gives "", and a null or non-text message gives "(not a text)".
    auto t = m ? std::dynamic_pointer_cast<TKTextMessage>(m->content) : nullptr;
    return t ? t->content.value_or("") : "(not a text)";
}

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    // Joins with commas; an empty list gives "".
    for (auto& p : parts) out += (out.empty() ? "" : ",") + p;
    return out;
}

// Bob's chat messages (discussion notices left out), in arrival order.
std::vector<std::shared_ptr<TKMessage>> chatMessages(Recorder& rec) {
    std::vector<std::shared_ptr<TKMessage>> out;
    for (auto& [m, left] : rec.read(&Recorder::received))
        if (m->objectName != "TK:DizNtf") out.push_back(m);
    return out;
}

std::vector<std::string> notices(Recorder& rec) {
    std::vector<std::string> out;
    for (auto& [m, left] : rec.read(&Recorder::received)) {
        auto n = std::dynamic_pointer_cast<TKDiscussionNotification>(m->content);
        if (n)
            out.push_back(std::to_string(n->type) + ":" + n->operatorId.value_or("") + ":" + n->extension.value_or(""));
    }
    return out;
}

// The discussion as bob's client gives it (from the store once it holds it).
std::string bobsDiscussion(Calls& calls, const std::string& id, int& serial) {
    // A fresh serial per call keeps each poll's answer separate in Calls, so one() reads this
    // call's answer and not an earlier one.
    std::string call = "getDiscussion#" + std::to_string(++serial);
    TKIMClient::sharedTKIMClient().getDiscussion(id, calls.discussion(call), calls.error(call));
    return calls.one(call);
}

}  // namespace

// Bob's side; run only by the test below (alone it fails, saying so).
TEST(TwoUsersPeer, DISABLED_Bob) {
    auto& alice = PeerLink::fromEnvironment();
    // The link exists only when alice's process started this one, so running this test alone fails
    // here.
    ASSERT_TRUE(alice) << "runs only as Bob's process of TwoUsersTest";
    platform::AppHome::setHome(PeerLink::env("ZORVO_HOME"));
    // Bob gets his own home directory and the navigation setting file that alice passed in.
    startClient(platform::AppHome::documents(), PeerLink::env(kSettingVar));
    auto& client = TKIMClient::sharedTKIMClient();
    auto rec = std::make_shared<Recorder>();
    Calls calls;
    client.setReceiveMessageDelegate(rec, std::string("bob-kit"));
    client.setConnectionStatusDelegate(rec);
    TKIMClient::connect(std::string("tok-b"), rec);
    // Bob reports his connect results so alice can check for exactly "ok:bob".
    ASSERT_TRUE(eventually([&] { return !rec->read(&Recorder::connects).empty(); }, 30));
    alice->send("connected " + join(rec->read(&Recorder::connects)));

    // ---- messages
    ASSERT_EQ(alice->receive(60).value_or(""), "sent 6");
    // Bob waits until alice's six messages have arrived.
    ASSERT_TRUE(eventually([&] { return chatMessages(*rec).size() >= 6; }, 30));
    auto got = chatMessages(*rec);
    std::vector<std::string> kinds, texts;
    for (auto& m : got) {
        kinds.push_back(m->objectName + "/" + m->senderUserId + "/" + m->targetId + "/" +
                        std::to_string(m->messageDirection));
        if (m->objectName == "TK:TxtMsg") texts.push_back(textOf(m));
    }
    alice->send("received " + join(kinds));
    alice->send("texts " + join(texts));

    // Index 4 holds the image because alice sends four texts, then the image, then the voice.
    auto image = std::dynamic_pointer_cast<TKImageMessage>(got[4]->content);
    ASSERT_TRUE(image);
    client.downloadMedia(1, "alice", 1, image->imageUrl, rec, std::string("img"));
    ASSERT_TRUE(eventually([&] { return !rec->read(&Recorder::downloads).empty(); }, 30));
    std::string download = rec->read(&Recorder::downloads)[0];
    // On success the result reads "ok:" plus a path, and bob reports the file's MD5 so alice can
    // compare it with the uploaded bytes; otherwise the failure text is passed on.
    std::string file = download.rfind("ok:", 0) == 0
                           ? platform::md5Hex(platform::fs_util::readFile(download.substr(3)).value_or(""))
                           : download;
    alice->send("image " + image->imageUrl.value_or("(none)") + " " + file + " thumbnail " +
                (image->thumbnailImage ? std::to_string(image->thumbnailImage->pixelWidth()) : "none"));

    auto voice = std::dynamic_pointer_cast<TKVoiceMessage>(got[5]->content);
    ASSERT_TRUE(voice && voice->wavAudioData);
    auto heard = audiotest::samplesOf(*voice->wavAudioData, 48);
    // Alice compares the result against "like the sine", so a correlation of 0.9 or less makes the
    // check fail and shows the value.
    double match = audiotest::bestCorrelation(audiotest::samplesOf(audiotest::sinePcm(1.0), 0), heard, 200);
    alice->send("voice " + std::to_string(voice->duration) + "s " + std::to_string(heard.size()) + " samples " +
                (match > 0.9 ? "like the sine" : "unlike the sine: " + std::to_string(match)));

    auto list = client.getConversationList({1});
    std::string conversations;
    for (auto& c : list.value_or(std::vector<std::shared_ptr<TKConversation>>{}))
        conversations += c->targetId + ":" + std::to_string(c->unreadMessageCount) + ";";
    // Alice expects 6 unread for her conversation and in total, since nothing has been read yet.
    alice->send("unread " + std::to_string(client.getUnreadCount(1, "alice")) + " total " +
                std::to_string(client.getTotalUnreadCount()) + " conversations " + conversations);

    // Paging, newest first; reading the newest page marks the conversation read.
    auto newest = client.getHistoryMessages(1, "alice", -1, 4);
    ASSERT_TRUE(newest && newest->size() == 4);
    auto older = client.getHistoryMessages(1, "alice", newest->back()->messageId, 4);
    ASSERT_TRUE(older);
    std::vector<std::string> first, second;
    for (auto& m : *newest) first.push_back(m->objectName == "TK:TxtMsg" ? textOf(m) : m->objectName);
    for (auto& m : *older) second.push_back(textOf(m));
    alice->send("pages " + join(first) + " | " + join(second) + " unread now " +
                std::to_string(client.getUnreadCount(1, "alice")));

    // The draft must be readable both through getTextMessageDraft and through the conversation's
    // draft field, and read back empty after clearing.
    bool saved = client.saveTextMessageDraft(1, "alice", std::string("see you at"));
    std::string draft = client.getTextMessageDraft(1, "alice").value_or("(none)");
    auto conversation = client.getConversation(1, "alice");
    std::string kept = conversation ? conversation->draft : "(no conversation)";
    client.clearTextMessageDraft(1, "alice");
    alice->send("draft " + std::to_string(saved) + " " + draft + " / " + kept + " / cleared " +
                client.getTextMessageDraft(1, "alice").value_or(""));

    auto reply = client.sendMessage(1, "alice", TKTextMessage::messageWithContent(std::string("thanks alice")), rec,
                                    std::string("reply"));
    ASSERT_TRUE(reply);
    ASSERT_TRUE(eventually([&] { return !rec->read(&Recorder::sends).empty(); }, 30));
    // Alice expects status 0, the status her own successful sends report.
    alice->send("reply " + std::to_string(rec->read(&Recorder::sends)[0].status));

    client.syncGroups({TKGroup::initWithGroupId("g1", std::string("Class 1"), std::nullopt)}, calls.ok("syncGroups"),
                      calls.error("syncGroups"));
    alice->send("groups " + calls.one("syncGroups"));

    // ---- the discussion alice made: bob's store follows her changes
    auto line = alice->receive(60).value_or("");
    ASSERT_EQ(line.rfind("discussion ", 0), 0u) << line;
    // Drops the 11-character prefix "discussion ", leaving the id.
    std::string id = line.substr(11);
    int serial = 0;
    // For each step alice sends the step name (the id line stands in for "created") and then the
    // expected description. Bob polls for up to 30 s until his view matches and reports what he
    // last saw, so a mismatch shows up in alice's check.
    for (const char* step : {"created", "renamed", "invited", "removed"}) {
        if (std::string(step) != "created") {
            ASSERT_EQ(alice->receive(60).value_or(""), step);
        }
        auto expected = alice->receive(60).value_or("");
        std::string seen;
        eventually([&] { return (seen = bobsDiscussion(calls, id, serial)) == expected; }, 30);
        alice->send("seen " + seen);
    }
    ASSERT_EQ(alice->receive(60).value_or(""), "closed");
    // Five notices are expected: two invitations, the rename, carol's removal and the
    // invite-status change.
    ASSERT_TRUE(eventually([&] { return notices(*rec).size() >= 5; }, 30));
    alice->send("notices " + join(notices(*rec)));
    std::string discussions;
    // Type 2 lists discussion conversations; alice expects the notices to be stored there without
    // counting as unread.
    for (auto& c : client.getConversationList({2}).value_or(std::vector<std::shared_ptr<TKConversation>>{}))
        discussions += c->targetId + ":" + c->conversationTitle + ":" + std::to_string(c->unreadMessageCount) + ":" +
                       c->objectName + ";";
    alice->send("discussion conversations " + discussions + " total unread " +
                std::to_string(client.getTotalUnreadCount()));
    // As with private chats, true is answered "off"; alice also checks that the server recorded
    // the block under bob.
    client.setConversationNotificationStatus(
        2, id, true, [&](bool on) { calls.add("setConversationNotificationStatus", on ? "on" : "off"); },
        calls.error("setConversationNotificationStatus"));
    client.getConversationNotificationStatus(
        2, id, [&](bool on) { calls.add("getConversationNotificationStatus", on ? "on" : "off"); },
        calls.error("getConversationNotificationStatus"));
    alice->send("discussion pushes " + calls.one("setConversationNotificationStatus") + " " +
                calls.one("getConversationNotificationStatus"));

    // ---- blacklists are each user's own
    ASSERT_EQ(alice->receive(60).value_or(""), "blacklisted");
    // After alice blacklists bob, bob's own status for alice must be 0 and his list null: each
    // user's blacklist is separate.
    client.getBlacklistStatus(
        "alice", [&](int32_t v) { calls.add("getBlacklistStatus", std::to_string(v)); },
        calls.error("getBlacklistStatus"));
    client.getBlacklist(
        [&](std::optional<std::vector<std::string>> ids) { calls.add("getBlacklist", ids ? join(*ids) : "nil"); },
        calls.error("getBlacklist"));
    alice->send("blacklist " + calls.one("getBlacklistStatus") + " " + calls.one("getBlacklist"));

    ASSERT_EQ(alice->receive(60).value_or(""), "bye");
    // The final report lets alice check that bob heard no status changes, had no duplicate
    // answers, and made one download and one send.
    alice->send("status delegate " + std::to_string(rec->read(&Recorder::statuses).size()) +
                " calls; answered more than once: " + join(calls.extra()) + "; downloads " +
                std::to_string(rec->read(&Recorder::downloads).size()) + ", sends " +
                std::to_string(rec->read(&Recorder::sends).size()));
    // Bob's client is stopped before the process ends; alice waits for it to exit with 0.
    stopClient();
}

class TwoUsersTest : public IMClientTest {
protected:
    void SetUp() override {
        // Uploads are served so image and voice sends can complete, and all three users get
        // profiles for the user-info and discussion steps.
        IMClientTest::SetUp();
        serveUploads();
        const std::pair<std::string, std::string> users[] = {{"alice", "Alice"}, {"bob", "Bob"}, {"carol", "Carol"}};
        for (auto& [id, name] : users) tmtp_.social.setUserProfile(id, name, "http://p/" + id + ".png");
    }

    // Sends `content` to bob and waits for its send status.
    void sendToBob(std::shared_ptr<TKMessageContent> content, const std::string& object) {
        // Counting sends first lets the wait end on this message's status and not on an earlier
        // one.
        auto before = rec_->read(&Recorder::sends).size();
        auto m = client().sendMessage(1, "bob", std::move(content), rec_, object);
        ASSERT_TRUE(m);
        ASSERT_TRUE(eventually([&] { return rec_->read(&Recorder::sends).size() > before; }, 30)) << object;
        auto sent = rec_->read(&Recorder::sends).back();
        EXPECT_EQ(sent.status, 0) << object;
        // The delegate must report the same id that sendMessage returned.
        EXPECT_EQ(sent.messageId, m->messageId) << object;
    }

    // On a timeout a fixed text is returned, so the failed check shows that bob said nothing.
    std::string fromBob() { return bob_.receive(60).value_or("(bob said nothing)"); }

    testsupport::PeerProcess bob_;
    Calls calls_;
};

TEST_F(TwoUsersTest, TwoClientsExchangeMessagesAndShareGroupsDiscussionsAndSettings) {
    // ---- connect: bob first, then alice, whose statuses follow a network change
    std::string bobHome = home_ + "/bob";
    // The second process runs only bob's test and gets its own home and alice's navigation setting
    // file through its environment.
    ASSERT_TRUE(bob_.start("TwoUsersPeer.DISABLED_Bob", {{"ZORVO_HOME", bobHome}, {kSettingVar, navi_.settingFile()}}));
    EXPECT_EQ(fromBob(), "connected ok:bob");
    client().setReceiveMessageDelegate(rec_, std::string("alice-kit"));
    client().setConnectionStatusDelegate(rec_);
    client().setReconnectionStatusDelegate(rec_);
    connect("tok-a");
    // Alice's connect must report exactly one success.
    EXPECT_EQ(rec_->read(&Recorder::connects), std::vector<std::string>{"ok:alice"});
    advance(3);  // the transport keeps a channel younger than 2 s instead of connecting again
    platform::DeviceInfo::setRadioAccessTechnology(std::string(platform::kRadioAccessTechnologyWCDMA));
    platform::NetworkReachability::setFlags(platform::ReachabilityFlag::Reachable | platform::ReachabilityFlag::IsWWAN);
    // runPending delivers the reachability change, and the status delegate then reports 4.
    runPending();
    EXPECT_EQ(rec_->read(&Recorder::statuses), std::vector<int64_t>{4});  // 3G
    // Advancing the manual clock up to 3 s must bring one reconnection, with status 0.
    ASSERT_TRUE(tickUntil([&] { return !rec_->read(&Recorder::reconnects).empty(); }, 3));
    EXPECT_EQ(rec_->read(&Recorder::reconnects), std::vector<int32_t>{0});
    // The radio technology is cleared so it does not affect the rest of the test.
    platform::DeviceInfo::setRadioAccessTechnology(std::nullopt);

    // ---- text, image and voice from alice to bob
    for (const char* t : {"one", "two", "three", "four"}) sendToBob(TKTextMessage::messageWithContent(t), t);
    sendToBob(TKImageMessage::messageWithImage(picture(640, 320)), "image");
    sendToBob(TKVoiceMessage::messageWithAudio(audiotest::sinePcm(1.0), 1), "voice");
    std::string uploaded;
    // The file field of the last POST to the storage peer is taken; bob's downloaded image must
    // hash the same.
    for (auto& r : storage_.requests())
        if (r.method == "POST") uploaded = testsupport::StoragePeer::formField(r, "file");
    ASSERT_FALSE(uploaded.empty());
    ASSERT_TRUE(bob_.send("sent 6"));

    // On bob's side each message has direction 2, with alice as both sender and target.
    EXPECT_EQ(fromBob(),
              "received TK:TxtMsg/alice/alice/2,TK:TxtMsg/alice/alice/2,TK:TxtMsg/alice/alice/2,"
              "TK:TxtMsg/alice/alice/2,TK:ImgMsg/alice/alice/2,TK:VcMsg/alice/alice/2");
    EXPECT_EQ(fromBob(), "texts one,two,three,four");
    // The 640x320 picture arrives with a thumbnail 240 pixels wide.
    EXPECT_EQ(fromBob(), "image " + storageUrl("/img/1") + " " + platform::md5Hex(uploaded) + " thumbnail 240");
    // One second of sine yields 8000 samples.
    EXPECT_EQ(fromBob(), "voice 1s 8000 samples like the sine");
    EXPECT_EQ(fromBob(), "unread 6 total 6 conversations alice:6;");
    EXPECT_EQ(fromBob(), "pages TK:VcMsg,TK:ImgMsg,four,three | two,one unread now 0");
    EXPECT_EQ(fromBob(), "draft 1 see you at / see you at / cleared ");
    EXPECT_EQ(fromBob(), "reply 0");
    ASSERT_TRUE(eventually([&] { return rec_->read(&Recorder::received).size() == 1; }));
    auto replies = rec_->read(&Recorder::received);
    EXPECT_EQ(textOf(replies[0].first), "thanks alice");
    EXPECT_EQ(replies[0].first->senderUserId, "bob");
    EXPECT_EQ(client().getUnreadCount(1, "bob"), 1);
    // Alice's store holds seven rows: her six sends plus bob's reply.
    EXPECT_EQ(rows("count(*)"), std::vector<std::string>{"7"});

    // ---- groups: each user's list reaches the server
    EXPECT_EQ(fromBob(), "groups ok");
    client().syncGroups({TKGroup::initWithGroupId("g1", std::string("Class 1"), std::nullopt),
                         TKGroup::initWithGroupId("g2", std::string("Class 2"), std::nullopt)},
                        calls_.ok("syncGroups"), calls_.error("syncGroups"));
    EXPECT_EQ(calls_.one("syncGroups"), "ok");
    EXPECT_EQ(tmtp_.social.groups("alice").size(), 2u);
    // Bob synced only g1, so each user's sync replaces only that user's list.
    EXPECT_EQ(tmtp_.social.groups("bob"), (std::vector<std::pair<std::string, std::string>>{{"g1", "Class 1"}}));

    // ---- a discussion: alice changes it, bob's client follows each change
    client().createDiscussion("Trip", {"bob"}, calls_.discussion("createDiscussion"), calls_.error("createDiscussion"));
    EXPECT_EQ(calls_.one("createDiscussion"), "Trip|alice,bob");
    std::string id;
    for (auto& f : tmtp_.frames())
        if (f.topic == "invtDiz") id = f.target;
    ASSERT_FALSE(id.empty());
    // The id line is followed by the description bob must see for the "created" step.
    bob_.send("discussion " + id);
    bob_.send("Trip|alice,bob");
    EXPECT_EQ(fromBob(), "seen Trip|alice,bob");

    client().setDiscussionName(id, std::string("Trip 2"), calls_.ok("setDiscussionName"),
                               calls_.error("setDiscussionName"));
    EXPECT_EQ(calls_.one("setDiscussionName"), "ok");
    bob_.send("renamed");
    bob_.send("Trip 2|alice,bob");
    EXPECT_EQ(fromBob(), "seen Trip 2|alice,bob");

    client().addMemberToDiscussion(id, {"carol"}, calls_.discussion("addMemberToDiscussion"),
                                   calls_.error("addMemberToDiscussion"));
    EXPECT_EQ(calls_.one("addMemberToDiscussion"), "Trip 2|alice,bob,carol");
    bob_.send("invited");
    bob_.send("Trip 2|alice,bob,carol");
    EXPECT_EQ(fromBob(), "seen Trip 2|alice,bob,carol");

    client().removeMemberFromDiscussion(id, "carol", calls_.discussion("removeMemberFromDiscussion"),
                                        calls_.error("removeMemberFromDiscussion"));
    EXPECT_EQ(calls_.one("removeMemberFromDiscussion"), "Trip 2|alice,bob");
    bob_.send("removed");
    bob_.send("Trip 2|alice,bob");
    EXPECT_EQ(fromBob(), "seen Trip 2|alice,bob");

    client().setDiscussionInviteStatus(id, false, calls_.ok("setDiscussionInviteStatus"),
                                       calls_.error("setDiscussionInviteStatus"));
    EXPECT_EQ(calls_.one("setDiscussionInviteStatus"), "ok");
    // Passing false is recorded by the server as invite status 1.
    EXPECT_EQ(tmtp_.social.discussion(id)->inviteStatus, 1);
    client().getDiscussion(id, calls_.discussion("getDiscussion"), calls_.error("getDiscussion"));
    EXPECT_EQ(calls_.one("getDiscussion"), "Trip 2|alice,bob");
    bob_.send("closed");
    // Notices arrive in the order of alice's changes; the last one records the invite-status
    // change with extension 1.
    EXPECT_EQ(fromBob(), "notices 1:alice:bob,3:alice:Trip 2,1:alice:carol,4:alice:carol,5:alice:1");
    // Notices are stored in the discussion's conversation but not counted as unread.
    EXPECT_EQ(fromBob(), "discussion conversations " + id + ":Trip 2:0:TK:DizNtf; total unread 0");
    EXPECT_EQ(fromBob(), "discussion pushes off off");
    // Bob's block on the discussion is recorded under "D:" plus the id.
    EXPECT_EQ(tmtp_.social.blockedPushes("bob"), std::set<std::string>{"D:" + id});

    // ---- blacklist, push blocking, quiet hours, user info
    client().addToBlacklist("bob", calls_.ok("addToBlacklist"), calls_.error("addToBlacklist"));
    EXPECT_EQ(calls_.one("addToBlacklist"), "ok");
    client().getBlacklistStatus(
        "bob", [this](int32_t v) { calls_.add("getBlacklistStatus", std::to_string(v)); },
        calls_.error("getBlacklistStatus"));
    // Alice's status for bob is 101, while bob saw 0 for her.
    EXPECT_EQ(calls_.one("getBlacklistStatus"), "101");
    client().getBlacklist(
        [this](std::optional<std::vector<std::string>> ids) { calls_.add("getBlacklist", ids ? join(*ids) : "nil"); },
        calls_.error("getBlacklist"));
    EXPECT_EQ(calls_.one("getBlacklist"), "bob");
    bob_.send("blacklisted");
    EXPECT_EQ(fromBob(), "blacklist 0 nil");

    client().setConversationNotificationStatus(
        1, "bob", true, [this](bool on) { calls_.add("setConversationNotificationStatus", on ? "on" : "off"); },
        calls_.error("setConversationNotificationStatus"));
    EXPECT_EQ(calls_.one("setConversationNotificationStatus"), "off");
    // Alice's only blocked push is bob's private conversation.
    EXPECT_EQ(tmtp_.social.blockedPushes("alice"), std::set<std::string>{"P:bob"});
    client().getConversationNotificationStatus(
        1, "bob", [this](bool on) { calls_.add("getConversationNotificationStatus", on ? "on" : "off"); },
        calls_.error("getConversationNotificationStatus"));
    EXPECT_EQ(calls_.one("getConversationNotificationStatus"), "off");
    client().setConversationNotificationQuietHours(std::string("22:00:00"), 480, calls_.ok("setQuietHours"),
                                                   calls_.error("setQuietHours"));
    EXPECT_EQ(calls_.one("setQuietHours"), "ok");
    client().getConversationNotificationQuietHours(
        [this](std::optional<std::string> start, int32_t span) {
            calls_.add("getQuietHours", start.value_or("nil") + "+" + std::to_string(span));
        },
        calls_.error("getQuietHours"));
    // The quiet hours read back exactly as set: start "22:00:00" and span 480.
    EXPECT_EQ(calls_.one("getQuietHours"), "22:00:00+480");
    client().joinChatRoom("room-1", 0, calls_.ok("joinChatRoom"), calls_.error("joinChatRoom"));
    EXPECT_EQ(calls_.one("joinChatRoom"), "ok");
    client().getUserInfo(
        "bob", [this](std::shared_ptr<TKUserInfo> u) { calls_.add("getUserInfo", u->userId + "|" + u->name()); },
        calls_.error("getUserInfo"));
    EXPECT_EQ(calls_.one("getUserInfo"), "bob|Bob");

    // ---- every adapter answered once, on both sides
    bob_.send("bye");
    // Bob confirms no duplicate answers on his side, one download and one send.
    EXPECT_EQ(fromBob(), "status delegate 0 calls; answered more than once: ; downloads 1, sends 1");
    // Bob's process must exit with code 0 within 60 s.
    EXPECT_EQ(bob_.wait(60), std::optional<int>(0));
    EXPECT_EQ(calls_.extra(), std::vector<std::string>{});
    EXPECT_EQ(rec_->read(&Recorder::connects).size(), 1u);
    EXPECT_EQ(rec_->read(&Recorder::reconnects).size(), 1u);
    // Alice's six sends, reported once each.
    EXPECT_EQ(rec_->read(&Recorder::sends).size(), 6u);
    EXPECT_EQ(rec_->read(&Recorder::received).size(), 1u);
    // No upload errors were reported for the image or voice sends.
    EXPECT_EQ(rec_->read(&Recorder::uploadErrors).size(), 0u);
}
