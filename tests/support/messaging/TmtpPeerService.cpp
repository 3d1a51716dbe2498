// TmtpPeer as the messaging service of the messaging core: users by token,
// routing of chat messages, mailboxes for "pullMsg", protobuf answers.
#include <sys/socket.h>

#include <algorithm>

#include "platform/Json.h"
#include "protocol-stack/tksdk/Topics.h"
#include "support/messaging/TmtpPeer.h"

namespace testsupport {

namespace sdk = com::tokalo::sdk;

namespace {
// The password (token) of a CONNECT body; empty when there is none.
std::string connectPassword(const std::string& body) {
    // Walks the CONNECT body field by field: a leading string, then four fixed bytes whose second
    // is the flag byte, then the client id. Flag 0x04 adds two more strings and flag 0x80 adds
    // one. The password follows only when flag 0x40 is set. If any field runs past the body, the
    // token is empty.
    std::size_t pos = 0;
    std::string s;
    if (!TmtpPeer::takeStr(body, pos, s) || pos + 4 > body.size()) return "";
    unsigned char flags = static_cast<unsigned char>(body[pos + 1]);
    pos += 4;
    if (!TmtpPeer::takeStr(body, pos, s)) return "";  // client id
    if (flags & 0x04) {
        if (!TmtpPeer::takeStr(body, pos, s) || !TmtpPeer::takeStr(body, pos, s)) return "";
    }
    if (flags & 0x80 && !TmtpPeer::takeStr(body, pos, s)) return "";
    // Without flag 0x40 there is no password, and the result is empty even when earlier fields
    // parsed. Otherwise `s` holds the last string read, which is the password.
    if (!(flags & 0x40) || !TmtpPeer::takeStr(body, pos, s)) return "";
    return s;
}

// Category of a chat-message topic, 0 for other topics.
int categoryOfTopic(const std::string& topic) {
    // "chatMsg" is category 4 and takes no suffix. Every other chat topic is a five-letter base
    // plus P, N or S. For example, "ppMsgN" gives 1 and "pcMsgS" gives 5, while "ppMsgX" and
    // "ppMsg" give 0.
    if (topic == "chatMsg") return 4;
    if (topic.size() != 6) return 0;
    std::string base = topic.substr(0, 5);
    char suffix = topic[5];
    if (suffix != 'P' && suffix != 'N' && suffix != 'S') return 0;
    if (base == "ppMsg") return 1;
    if (base == "pdMsg") return 2;
    if (base == "pgMsg") return 3;
    if (base == "pcMsg") return 5;
    return 0;
}

}  // namespace

void TmtpPeer::serveMessages(bool on) {
    // When `serving_` is off, serveQuery skips the blacklist refusal and the social answers.
    serving_ = on;
}

void TmtpPeer::setUserForToken(const std::string& token, const std::string& userId) {
    std::lock_guard<std::mutex> g(mutex_);
    // A later CONNECT whose password is this token binds its connection to `userId`. Setting the
    // same token again replaces the user.
    tokenUsers_[token] = userId;
}

void TmtpPeer::setDelivery(Delivery d) {
    // Read back through `delivery_.load()` in deliver, which picks push, notice or store-only for
    // each message.
    delivery_ = static_cast<int>(d);
}

void TmtpPeer::setTopicAnswer(const std::string& topic, const std::string& payload) {
    std::lock_guard<std::mutex> g(mutex_);
    topicAnswers_[topic] = payload;
}

void TmtpPeer::setTopicStatus(const std::string& topic, int status) {
    std::lock_guard<std::mutex> g(mutex_);
    // A negative status removes the scripted status, so queries on the topic fall back to
    // `ackStatus`.
    if (status < 0)
        topicStatuses_.erase(topic);
    else
        topicStatuses_[topic] = status;
}

int64_t TmtpPeer::addMessage(const std::string& user, sdk::DownStreamMessage m) {
    std::lock_guard<std::mutex> g(mutex_);
    // A sendtime of 0 means unset. The new time is strictly above the last one and never below
    // serverTime in milliseconds. For example, with serverTime 1700000000 and lastSendTime_ 0, the
    // first message gets 1700000000000 and the next one in the same second gets 1700000000001. A
    // message that already has a time keeps it and does not advance `lastSendTime_`.
    if (m.sendtime() == 0) {
        lastSendTime_ = std::max(lastSendTime_ + 1, static_cast<int64_t>(serverTime) * 1000);
        m.set_sendtime(lastSendTime_);
    }
    mailboxes_[user].push_back(m);
    return m.sendtime();
}

// Appends `count` text messages from "flood", each padded with 'x' so its content is exactly
// `contentBytes` long when that is large enough. For example, 100 bytes gives 12 bytes of head, 2
// of tail, "flood 0 " (8), and 78 x's. The return value is the newest sendtime, or the previous
// one when count is 0 or less.
int64_t TmtpPeer::floodMailbox(const std::string& user, int count, std::size_t contentBytes) {
    std::lock_guard<std::mutex> g(mutex_);
    auto& box = mailboxes_[user];
    box.reserve(box.size() + static_cast<std::size_t>(count));
    const std::string head = "{\"content\":\"", tail = "\"}";
    for (int i = 0; i < count; ++i) {
        std::string text = "flood " + std::to_string(i) + " ";
        std::size_t fixed = head.size() + tail.size();
        if (fixed + text.size() < contentBytes) text.append(contentBytes - fixed - text.size(), 'x');
        sdk::DownStreamMessage m;
        m.set_fromuserid("flood");
        m.set_type(sdk::ChannelType(1));
        m.set_objectname("TK:TxtMsg");
        m.set_content(head + text + tail);
        lastSendTime_ = std::max(lastSendTime_ + 1, static_cast<int64_t>(serverTime) * 1000);
        m.set_sendtime(lastSendTime_);
        m.set_flags(0x31);
        box.push_back(std::move(m));
    }
    return lastSendTime_;
}

void TmtpPeer::holdPullAnswers(bool on) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        holdPulls_ = on;
    }
    if (!on) releasePullAnswers();
}

void TmtpPeer::releasePullAnswers() {
    std::vector<std::pair<int, std::string>> held;
    {
        std::lock_guard<std::mutex> g(mutex_);
        // Swapping under the lock empties the queue at once, so answers held after this point wait
        // for the next release. The swapped answers go out in the order they were held.
        held.swap(heldPulls_);
    }
    for (auto& [index, bytes] : held) writeTo(index, bytes);
}

// Takes the oldest held answer and puts it in front of the trickle buffer, making its connection
// the trickled one. From then on, writeTo queues that connection's later bytes behind it, so the
// order is kept. Returns false when nothing is held.
bool TmtpPeer::trickleHeldPullAnswer() {
    std::pair<int, std::string> held;
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (heldPulls_.empty()) return false;
        held = std::move(heldPulls_.front());
        heldPulls_.erase(heldPulls_.begin());
    }
    std::lock_guard<std::mutex> w(writeMutex_);
    trickleIndex_ = held.first;
    trickleWaiting_ = std::move(held.second) + trickleWaiting_;
    return true;
}

// Sends at most `bytes` of the waiting data and drops those bytes from the buffer even if a send
// failed or the connection is gone. Returns what is left. For example, with 100 waiting,
// trickle(30) returns 70. Once the buffer is empty, `trickleIndex_` is -1 and writes to that
// connection go straight out again.
std::size_t TmtpPeer::trickle(std::size_t bytes) {
    std::lock_guard<std::mutex> w(writeMutex_);
    auto it = fds_.find(trickleIndex_);
    const std::size_t n = std::min(bytes, trickleWaiting_.size());
    for (std::size_t sent = 0; it != fds_.end() && sent < n;) {
        ssize_t k = ::send(it->second, trickleWaiting_.data() + sent, n - sent, MSG_NOSIGNAL);
        if (k <= 0) break;
        sent += static_cast<std::size_t>(k);
    }
    trickleWaiting_.erase(0, n);
    if (trickleWaiting_.empty()) trickleIndex_ = -1;
    return trickleWaiting_.size();
}

std::size_t TmtpPeer::trickleWaiting() {
    std::lock_guard<std::mutex> w(writeMutex_);
    return trickleWaiting_.size();
}

int TmtpPeer::heldPullAnswers() {
    std::lock_guard<std::mutex> g(mutex_);
    return static_cast<int>(heldPulls_.size());
}

std::vector<sdk::DownStreamMessage> TmtpPeer::mailbox(const std::string& user) {
    std::lock_guard<std::mutex> g(mutex_);
    // `operator[]` creates an empty mailbox for an unknown user. The caller gets a copy taken
    // under the lock.
    return mailboxes_[user];
}

std::string TmtpPeer::userOf(int index) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = connectionUsers_.find(index);
    return it == connectionUsers_.end() ? std::string() : it->second;
}

int TmtpPeer::connectionOf(const std::string& user) {
    std::lock_guard<std::mutex> g(mutex_);
    // When several connections carry the user, the largest index wins. The result is -1 when none
    // does.
    int found = -1;
    for (auto& [index, u] : connectionUsers_)
        if (u == user) found = std::max(found, index);
    return found;
}

bool TmtpPeer::userConnected(const std::string& user) {
    return connectionOf(user) >= 0;
}

void TmtpPeer::writeTo(int index, const std::string& bytes) {
    std::lock_guard<std::mutex> w(writeMutex_);
    // While a connection is being trickled, its writes queue behind the trickled bytes so the byte
    // order on the socket is kept.
    if (index == trickleIndex_) {
        trickleWaiting_ += bytes;
        return;
    }
    auto it = fds_.find(index);
    if (it == fds_.end()) return;
    // A large answer may leave a send call part written.
    for (std::size_t sent = 0; sent < bytes.size();) {
        ssize_t n = ::send(it->second, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        // On a send error or a closed socket, the rest of `bytes` is dropped.
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

bool TmtpPeer::pushMessage(const std::string& user, const sdk::DownStreamMessage& m) {
    int index = connectionOf(user);
    // The message is pushed only to a connected user. Callers that need it kept must store it
    // first, as deliver does.
    if (index < 0) return false;
    writeTo(index, publishFrame("s_msg", "server", 0, 0, m.SerializePartialAsString()));
    return true;
}

bool TmtpPeer::sendNotice(const std::string& user, int type, int64_t time) {
    int index = connectionOf(user);
    if (index < 0) return false;
    sdk::NotifyMsg notice;
    notice.set_type(type);
    notice.set_time(time);
    writeTo(index, publishFrame("s_ntf", "server", 0, 0, notice.SerializePartialAsString()));
    return true;
}

void TmtpPeer::deliver(const std::string& receiver, sdk::DownStreamMessage down) {
    // Clearing the time makes addMessage always assign a fresh one. The copy then takes that time
    // back, so the pushed message or the notice carries the same sendtime that is stored.
    down.set_sendtime(0);
    down.set_sendtime(addMessage(receiver, down));
    // Live pushes the message as "s_msg". Notice sends an "s_ntf" of type 1 with the message time.
    // Held only stores the message, so it is found on the next "pullMsg".
    switch (static_cast<Delivery>(delivery_.load())) {
        case Delivery::Live:
            pushMessage(receiver, down);
            break;
        case Delivery::Notice:
            sendNotice(receiver, 1, down.sendtime());
            break;
        case Delivery::Held:
            break;
    }
}

void TmtpPeer::deliverNotices() {
    for (auto& n : social.takeNotices()) {
        // Each notice becomes a "TK:DizNtf" message in channel type 2 for its discussion. It is
        // stored, and possibly pushed, for every recipient through deliver.
        platform::Json body{{"type", n.type}, {"operator", n.operatorId}, {"extension", n.extension}};
        sdk::DownStreamMessage down;
        down.set_fromuserid(n.operatorId);
        down.set_type(sdk::ChannelType(2));
        down.set_groupid(n.discussionId);
        down.set_objectname("TK:DizNtf");
        down.set_content(platform::toJsonText(body));
        down.set_flags(0x31);
        for (const std::string& receiver : n.recipients) deliver(receiver, down);
    }
}

void TmtpPeer::refuseToken(const std::string& token, int status) {
    std::lock_guard<std::mutex> g(mutex_);
    // Status 0 lifts the refusal for the token.
    if (status == 0)
        refusedTokens_.erase(token);
    else
        refusedTokens_[token] = status;
}

bool TmtpPeer::serveConnect(int index, Frame& f) {
    // A refused token gets a 0x20 answer with the refusal status and an empty user, and its
    // connection stays unbound. An unknown token returns false and leaves the frame to other
    // handling. A known token is bound before any answer, so later publishes know their sender
    // even when answerConnect is off.
    std::string token = connectPassword(f.body);
    std::string user;
    int refusal = 0;
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (auto refused = refusedTokens_.find(token); refused != refusedTokens_.end()) refusal = refused->second;
    }
    if (refusal != 0) {
        writeTo(index, frame(0x20, be16(static_cast<uint16_t>(refusal)) + str("")));
        return true;
    }
    {
        std::lock_guard<std::mutex> g(mutex_);
        auto it = tokenUsers_.find(token);
        if (it == tokenUsers_.end()) return false;  // the scripted user id
        user = it->second;
        connectionUsers_[index] = user;
    }
    if (!answerConnect) return true;
    writeTo(index, frame(0x20, be16(static_cast<uint16_t>(connackStatus.load())) + str(user)));
    return true;
}

bool TmtpPeer::servePublish(int index, Frame& f) {
    // Topics that are not chat messages return false and are left to other handling.
    int category = categoryOfTopic(f.topic);
    if (category == 0) return false;
    // With ackPublish off, a chat publish is swallowed: it is not delivered and not acknowledged.
    if (!ackPublish) return true;
    sdk::UpStreamMessage up;
    bool parsed = up.ParseFromString(f.payload);
    std::string sender = userOf(index);
    // While serving messages, a private message to a user who has put the
    // sender on their blacklist is refused with 405 and not delivered.
    uint16_t status = !parsed ? 1 : static_cast<uint16_t>(ackStatus.load());
    // Only private messages (category 1) can be refused with 405. Any scripted non-zero
    // `ackStatus` also stops delivery.
    if (status == 0 && serving_ && category == 1 && social.refuses(f.target, sender)) status = 405;
    if (status == 0) {
        sdk::DownStreamMessage down;
        down.set_fromuserid(sender);
        down.set_type(static_cast<sdk::ChannelType>(category));
        // Group ids are set for categories 2, 3 and 4. Only categories 1 and 5 have a receiver, so
        // group, discussion and chat-room messages reach no mailbox here.
        if (category == 2 || category == 3 || category == 4) down.set_groupid(f.target);
        down.set_objectname(up.objectname());
        down.set_content(up.content());
        down.set_flags(0x31);
        down.set_sendtime(0);
        std::string receiver = (category == 1 || category == 5) ? f.target : std::string();
        if (!receiver.empty()) deliver(receiver, down);
    }
    // (A body that does not parse is refused with a status of its own.)
    if (f.qos > 0 || ackQos0Publishes) writeTo(index, frame(0x40, be16(f.messageId) + be32(serverTime) + be16(status)));
    // The callback runs after the acknowledgement and only for accepted private messages.
    if (status == 0 && category == 1 && onChatMessage) onChatMessage(sender, f.target, up);
    return true;
}

bool TmtpPeer::serveQuery(int index, Frame& f) {
    // With answerQuery off, every query is swallowed without an answer.
    if (!answerQuery) return true;
    if (const uint32_t announced = pullAnswerAnnounced; announced != 0 && f.topic == "pullMsg") {
        // Only a frame head built from `announced` goes out for "pullMsg", with no body after it.
        writeTo(index, frameHead(0x60, announced));
        return true;
    }
    std::string payload;
    bool scripted = false;
    int status = ackStatus.load();
    bool statusScripted = false;
    {
        std::lock_guard<std::mutex> g(mutex_);
        auto it = topicAnswers_.find(f.topic);
        if (it != topicAnswers_.end()) {
            payload = it->second;
            scripted = true;
        }
        auto st = topicStatuses_.find(f.topic);
        if (st != topicStatuses_.end()) {
            status = st->second;
            statusScripted = true;
        }
    }
    // Precedence: a scripted payload first. Next, a scripted status with the minimal body. Next, a
    // social answer, which needs serving on and status 0. Next, the mailbox for "pullMsg", then an
    // empty list for "chrmPull", and last the minimal body.
    if (!scripted && statusScripted) {
        payload = std::string("\x08\x00", 2);
    } else if (int socialStatus = 0;
               !scripted && serving_ && status == 0 &&
               social.answer(userOf(index), f.topic, f.target, f.payload, socialStatus, payload)) {
        status = socialStatus;
    } else if (!scripted && f.topic == "pullMsg") {
        sdk::SyncRequestMsg request;
        // A request that fails to parse keeps synctime 0, so the whole mailbox is returned.
        request.ParseFromString(f.payload);
        sdk::DownStreamMessages answer;
        int64_t newest = request.synctime();
        // Messages at the asked time itself come again: the client must not
        // store or deliver them twice.
        for (const auto& m : mailbox(userOf(index))) {
            // Messages at or after the asked time are returned. For example, synctime 2000 with a
            // mailbox at 1000, 2000 and 3000 returns 2000 and 3000 with synctime 3000. An empty
            // result echoes the asked time.
            if (m.sendtime() < request.synctime()) continue;
            *answer.add_list() = m;
            newest = std::max(newest, m.sendtime());
        }
        answer.set_synctime(newest);
        payload = answer.SerializePartialAsString();
    } else if (!scripted && f.topic == "chrmPull") {
        sdk::DownStreamMessages answer;
        answer.set_synctime(0);
        payload = answer.SerializePartialAsString();
    } else if (!scripted) {
        // Every other topic: a non-empty body (field 1 = 0).
        payload = std::string("\x08\x00", 2);
    }
    // `queryAckQos` goes into bits 1–2 of the 0x60 head. The body is the message id, serverTime,
    // the 16-bit status and the payload.
    std::string answer = frame(static_cast<unsigned char>(0x60 | (queryAckQos << 1)),
                               be16(f.messageId) + be32(serverTime) + be16(static_cast<uint16_t>(status)) + payload);
    if (f.topic == "pullMsg") {
        std::lock_guard<std::mutex> g(mutex_);
        // A held "pullMsg" answer returns early, so deliverNotices is not run for it.
        if (holdPulls_) {
            heldPulls_.emplace_back(index, std::move(answer));
            return true;
        }
    }
    writeTo(index, answer);
    // After the answer, as a server tells the others once the change is made.
    deliverNotices();
    return true;
}

}  // namespace testsupport
