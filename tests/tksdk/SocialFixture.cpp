/*
 * Test fixture for social-feature client tests: Answers turns each client callback into a single
 * text line and keeps the lines under a mutex. SocialTest connects with "tok-a" during setup and
 * asserts that the latest connect ack code is 0. answerOf runs an action and waits until exactly
 * one new answer line appears. The remaining helpers filter the frames recorded by tmtp_ by topic,
 * save text messages through the store, and count or read rows directly from alice's storage
 * database.
 */
#include "SocialFixture.h"

#include "StoreFixture.h"

namespace coretest {

namespace {
// Turns a newline-separated list into one comma-separated field, so an answer stays on one line;
// for example "a\nb" becomes "a,b".
std::string commas(std::string text) {
    for (char& c : text)
        if (c == '\n') c = ',';
    return text;
}

// Building a std::string from a null pointer is undefined behaviour, so null callback arguments
// are printed as "(null)" instead.
std::string show(const char* text) {
    return text ? text : "(null)";
}
}  // namespace

// lines_ is only touched while m_ is held, here and in lines() and size().
void Answers::add(std::string line) {
    std::lock_guard<std::mutex> g(m_);
    lines_.push_back(std::move(line));
}
void Answers::OnPublishAck(int status) {
    add("ack " + std::to_string(status));
}
void Answers::OnAck(int status, int value) {
    add("biz " + std::to_string(status) + " " + std::to_string(value));
}
void Answers::OnResponse(const char* userId, const char* name, const char* portraitUri) {
    add("user " + show(userId) + "|" + show(name) + "|" + show(portraitUri));
}
void Answers::OnError(int code) {
    add("error " + std::to_string(code));
}
void Answers::OnCreated(const char* discussionId) {
    add("created " + show(discussionId));
}
void Answers::OnDiscussionInfo(const CDiscussionRecord& d) {
    add("discussion " + d.discussionId + "|" + d.name + "|" + d.adminId + "|" + commas(d.memberIds) + "|" +
        std::to_string(d.category) + "|" + std::to_string(d.inviteStatus));
}
void Answers::OnBlacklistInfo(const char* userIds) {
    add("blacklist " + (userIds ? commas(userIds) : std::string("(null)")));
}
void Answers::OnPushSetting(const char* startTime, int spanMinutes) {
    add("quiet " + show(startTime) + "|" + std::to_string(spanMinutes));
}
void Answers::OnComplete(int code, const char* text) {
    add("complete " + std::to_string(code) + " " + show(text));
}
void Answers::OnConnectAck(int code, const char* userId) {
    add("connect " + std::to_string(code) + " " + show(userId));
}
std::vector<std::string> Answers::lines() {
    std::lock_guard<std::mutex> g(m_);
    // Returns a copy, so the caller can read it after the lock is released.
    return lines_;
}
std::size_t Answers::size() {
    std::lock_guard<std::mutex> g(m_);
    return lines_.size();
}

void SocialTest::SetUp() {
    CoreTest::SetUp();
    connect("tok-a");
    ASSERT_EQ(rec_.connectAcks().back().first, 0);
}

// Returns "(none)" if no new answer arrives within eventually's limit of 5. After the short pause
// it returns "(many)" unless exactly one line was added. For example, with before=3, a single
// reply gives size 4 and that line is returned.
std::string SocialTest::answerOf(const std::function<void()>& start) {
    std::size_t before = answers_.size();
    start();
    if (!eventually([&] { return answers_.size() > before; }, 5)) return "(none)";
    // A second answer would come at once from the same exchange.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto lines = answers_.lines();
    if (lines.size() != before + 1) return "(many)";
    return lines.back();
}

std::vector<testsupport::TmtpPeer::Frame> SocialTest::queries(const std::string& topic) {
    std::vector<testsupport::TmtpPeer::Frame> out;
    for (auto& f : tmtp_.frames())
        if (f.topic == topic) out.push_back(f);
    return out;
}

testsupport::TmtpPeer::Frame SocialTest::lastQuery(const std::string& topic) {
    auto all = queries(topic);
    // An empty Frame stands for "no query on this topic".
    return all.empty() ? testsupport::TmtpPeer::Frame{} : all.back();
}

void SocialTest::storeText(const std::string& target, int32_t category, const std::string& text) {
    ASSERT_GT(client_->Store().SaveMessage(target, category, std::string("TK:TxtMsg"), std::string("bob"),
                                           "{\"content\":\"" + text + "\"}", std::nullopt, 1, 1, 0, 0, 0),
              0);
}

int SocialTest::storedMessages(const std::string& target, int32_t category) {
    // Opens alice's storage database by path, bypassing the client's store API.
    storetest::RawDb raw(db_ + "/" + appKey_ + "/alice/storage");
    return static_cast<int>(raw.Int("SELECT count(*) FROM TKT_MESSAGE WHERE target_id='" + target +
                                    "' AND category_id=" + std::to_string(category)));
}

int SocialTest::storedConversations(const std::string& target, int32_t category) {
    storetest::RawDb raw(db_ + "/" + appKey_ + "/alice/storage");
    return static_cast<int>(raw.Int("SELECT count(*) FROM TKT_CONVERSATION WHERE target_id='" + target +
                                    "' AND category_id=" + std::to_string(category)));
}

std::string SocialTest::storedDiscussion(const std::string& id) {
    CDiscussionRecord d;
    // Fails with "(none)" if the record is missing. The string uses the same layout as
    // OnDiscussionInfo, so a stored record can be compared with a callback answer.
    if (!client_->Store().GetGroupInfo(id, 2, &d)) return "(none)";
    return d.discussionId + "|" + d.name + "|" + d.adminId + "|" + commas(d.memberIds) + "|" +
           std::to_string(d.category) + "|" + std::to_string(d.inviteStatus);
}

}  // namespace coretest
