/*
 * Keeps an in-memory model of the messaging service's social topics. answer() takes a user's
 * topic, target and protobuf body, updates that user's state (groups, chat room, discussions,
 * blacklist, blocked pushes, quiet period) and fills in a status and a payload, returning false
 * for any topic it does not handle. One mutex guards all state, shared by answer() and by the
 * test-side setters and readers. Discussion changes queue Notices, which takeNotices() hands over
 * once and clears.
 */
#include "support/messaging/SocialService.h"

#include <algorithm>
#include <utility>

#include "platform/Crypto.h"
#include "protocol-stack/tksdk/proto/CSMsg.pb.h"

namespace testsupport {

namespace sdk = com::tokalo::sdk;

namespace {

// The body of answers that carry nothing the client reads: field 1 = 0.
const std::string kPlainAnswer("\x08\x00", 2);

// Membership is a linear search of the discussion's member list.
bool isMember(const SocialService::Discussion& d, const std::string& user) {
    return std::find(d.members.begin(), d.members.end(), user) != d.members.end();
}

// "P:" or "D:" for the push-block topics, empty for others.
std::string pushSide(const std::string& topic) {
    // The six push-block topics map to a prefix: person-side topics give "P:" and discussion-side
    // topics give "D:".
    for (const char* t : {"blkPPush", "unblkPPush", "qryPPush"})
        if (topic == t) return "P:";
    for (const char* t : {"blkDPush", "unblkDPush", "qryDPush"})
        if (topic == t) return "D:";
    return "";
}
}  // namespace

bool SocialService::answer(const std::string& user, const std::string& topic, const std::string& target,
                           const std::string& body, int& status, std::string& payload) {
    // Status starts at 0 and the payload at the plain answer. A branch overwrites them only when
    // it has more to return.
    std::lock_guard<std::mutex> g(mutex_);
    status = 0;
    payload = kPlainAnswer;
    // A body that fails to parse sets kBadRequest. The branch then still returns true, so the
    // request counts as handled, with the plain payload.
    auto parse = [&](google::protobuf::MessageLite& m) {
        if (m.ParseFromString(body)) return true;
        status = kBadRequest;
        return false;
    };

    // ---- groups and chat rooms
    if (topic == "uGcmpr") {
        sdk::GroupHashInput in;
        if (!parse(in)) return true;
        std::string ids;
        // Concatenates the user's group ids in the container's iteration order and compares the
        // MD5 hex of that string with the hash the client sent. For a user with no groups this
        // hashes the empty string.
        for (auto& [id, name] : groups_[user]) ids += id;
        sdk::GroupHashOutput out;
        out.set_result(platform::md5Hex(ids) == in.grouphashcode() ? sdk::GROUP_HASH_MATCH : sdk::GROUP_HASH_DIFFERS);
        payload = out.SerializePartialAsString();
        return true;
    }
    // pGrps replaces the whole set; joinGrp adds or renames each listed group; exitGrp removes
    // them. Only joinGrp and exitGrp answer with a MATCH result, while pGrps keeps the plain
    // answer.
    if (topic == "pGrps" || topic == "joinGrp" || topic == "exitGrp") {
        sdk::GroupInput in;
        if (!parse(in)) return true;
        auto& mine = groups_[user];
        if (topic == "pGrps") mine.clear();
        for (const auto& info : in.groups()) {
            if (topic == "exitGrp")
                mine.erase(info.id());
            else
                mine[info.id()] = info.name();
        }
        if (topic != "pGrps") {
            sdk::GroupHashOutput out;
            out.set_result(sdk::GROUP_HASH_MATCH);
            payload = out.SerializePartialAsString();
        }
        return true;
    }
    if (topic == "joinChrm" || topic == "exitChrm") {
        sdk::ChrmInput in;
        if (!parse(in)) return true;
        // A user holds at most one chat room: joining replaces it, and leaving a room other than
        // the recorded one leaves the record as it is.
        if (topic == "joinChrm")
            chatRooms_[user] = target;
        else if (chatRooms_[user] == target)
            chatRooms_.erase(user);
        return true;
    }

    // ---- discussions
    if (topic == "crDiz") {
        sdk::CreateDiscussionInput in;
        if (!parse(in)) return true;
        Discussion d;
        // Created ids run diz-0, diz-1, … from the counter. Discussions added through
        // putDiscussion() keep their own ids.
        d.id = "diz-" + std::to_string(nextDiscussion_++);
        d.name = in.name();
        d.creator = user;
        d.members = {user};
        discussions_[d.id] = d;
        sdk::CreateDiscussionOutput out;
        out.set_discussionid(d.id);
        payload = out.SerializePartialAsString();
        return true;
    }
    if (topic == "invtDiz" || topic == "dizInf" || topic == "quitDiz" || topic == "rename" || topic == "evctDiz" ||
        topic == "pdOpen") {
        auto it = discussions_.find(target);
        // An unknown discussion or a caller who is not a member gets kNotMember before the body is
        // read.
        if (it == discussions_.end() || !isMember(it->second, user)) {
            status = kNotMember;
            return true;
        }
        Discussion& d = it->second;
        // Everyone but the operator hears of a change (a removed member too).
        auto notify = [&](int type, const std::string& extension, const std::string& removed = "") {
            Notice n{d.id, user, extension, type, {}};
            for (const std::string& m : d.members)
                if (m != user) n.recipients.push_back(m);
            if (!removed.empty() && removed != user) n.recipients.push_back(removed);
            if (!n.recipients.empty()) notices_.push_back(std::move(n));
        };
        if (topic == "invtDiz") {
            sdk::ChannelInvitationInput in;
            if (!parse(in)) return true;
            std::string added;
            for (const std::string& id : in.userids()) {
                // Empty ids and existing members are skipped. Inviting a and b when b is already a
                // member gives the extension "a". If nobody was added, no notice is queued.
                if (id.empty() || isMember(d, id)) continue;
                d.members.push_back(id);
                added += (added.empty() ? "" : ",") + id;
            }
            if (!added.empty()) notify(1, added);
        } else if (topic == "dizInf") {
            sdk::ChannelInfoOutput out;
            out.set_type(sdk::CHANNEL_DISCUSSION);
            out.set_channelid(d.id);
            out.set_channelname(d.name);
            out.set_creatorid(d.creator);
            for (const std::string& id : d.members) out.add_memberids(id);
            out.set_invitestatus(d.inviteStatus);
            payload = out.SerializePartialAsString();
        } else if (topic == "quitDiz") {
            // The quitting user is removed before notify runs, so they are not among the
            // recipients. The discussion is kept even when it becomes empty.
            d.members.erase(std::remove(d.members.begin(), d.members.end(), user), d.members.end());
            notify(2, "");
        } else if (topic == "rename") {
            sdk::RenameChannelInput in;
            if (!parse(in)) return true;
            d.name = in.name();
            notify(3, d.name);
        } else if (topic == "evctDiz") {
            sdk::ChannelEvictionInput in;
            if (!parse(in)) return true;
            bool was = isMember(d, in.userid());
            d.members.erase(std::remove(d.members.begin(), d.members.end(), in.userid()), d.members.end());
            // The evicted user is added to the recipients through `removed`. Evicting someone who
            // is not a member changes nothing and queues no notice.
            if (was) notify(4, in.userid(), in.userid());
        } else {
            sdk::ModifyPermissionInput in;
            if (!parse(in)) return true;
            d.inviteStatus = in.invitestatus();
            notify(5, std::to_string(d.inviteStatus));
        }
        return true;
    }

    // ---- users
    if (topic == "userInf") {
        sdk::GetUserInfoInput in;
        if (!parse(in)) return true;
        auto it = profiles_.find(target);
        if (it == profiles_.end()) {
            // An unknown profile gets status 1 and the plain payload.
            status = 1;
            return true;
        }
        sdk::GetUserInfoOutput out;
        out.set_userid(target);
        out.set_username(it->second.first);
        out.set_portraituri(it->second.second);
        payload = out.SerializePartialAsString();
        return true;
    }

    // ---- blacklist
    if (topic == "addBlack" || topic == "rmBlack" || topic == "blackStat") {
        sdk::Add2BlackListInput in;  // the three bodies share their one field
        if (!parse(in)) return true;
        auto& list = blacklists_[user];
        auto found = std::find(list.begin(), list.end(), in.userid());
        // addBlack adds only when the id is absent, rmBlack removes only when it is present, and
        // blackStat reports through the status: 1 listed, 0 not.
        if (topic == "addBlack" && found == list.end()) list.push_back(in.userid());
        if (topic == "rmBlack" && found != list.end()) list.erase(found);
        if (topic == "blackStat") status = found != list.end() ? 1 : 0;
        return true;
    }
    if (topic == "getBlack") {
        sdk::QueryBlackListInput in;
        if (!parse(in)) return true;
        sdk::QueryBlackListOutput out;
        for (const std::string& id : blacklists_[user]) out.add_userids(id);
        payload = out.SerializePartialAsString();
        // An empty repeated field serialises to nothing; keep the answer non-empty.
        if (payload.empty()) payload = std::string("\x10\x00", 2);
        return true;
    }

    // ---- push blocking
    if (std::string side = pushSide(topic); !side.empty()) {
        sdk::BlockPushInput in;
        if (!parse(in)) return true;
        auto& blocked = blocked_[user];
        const std::string key = side + in.targetid();
        // Topics starting with blk block and those starting with unblk unblock. The qry topics
        // only report through the status: 1 blocked, 0 not.
        if (topic.rfind("blk", 0) == 0)
            blocked.insert(key);
        else if (topic.rfind("unblk", 0) == 0)
            blocked.erase(key);
        else
            status = blocked.count(key) ? 1 : 0;
        return true;
    }

    // ---- quiet period
    if (topic == "addUnpush") {
        sdk::AddUnpushPeriodInput in;
        if (!parse(in)) return true;
        // Each user holds one quiet period; adding another replaces it.
        quiet_[user] = {in.starttime(), in.spanminutes()};
        return true;
    }
    if (topic == "delUnpush") {
        sdk::DeleteUnpushPeriodInput in;
        if (!parse(in)) return true;
        // Any body that parses clears the user's period, whatever it contains.
        quiet_.erase(user);
        return true;
    }
    if (topic == "qryUnpush") {
        sdk::QueryUnpushPeriodInput in;
        if (!parse(in)) return true;
        sdk::QueryUnpushPeriodOutput out;
        auto it = quiet_.find(user);
        // State 0 means no period is set. Start time and span are filled in only when state is 1.
        out.set_state(it == quiet_.end() ? 0 : 1);
        if (it != quiet_.end()) {
            out.set_starttime(it->second.first);
            out.set_spanminutes(it->second.second);
        }
        payload = out.SerializePartialAsString();
        return true;
    }
    // An unhandled topic leaves status 0 and the plain payload set above; the caller decides what
    // to do.
    return false;
}

std::vector<SocialService::Notice> SocialService::takeNotices() {
    std::lock_guard<std::mutex> g(mutex_);
    // Swapping in an empty list hands each notice to exactly one caller.
    return std::exchange(notices_, {});
}

void SocialService::setUserProfile(const std::string& userId, const std::string& name, const std::string& portraitUri) {
    std::lock_guard<std::mutex> g(mutex_);
    profiles_[userId] = {name, portraitUri};
}

void SocialService::setGroups(const std::string& user, const std::vector<std::pair<std::string, std::string>>& groups) {
    std::lock_guard<std::mutex> g(mutex_);
    auto& mine = groups_[user];
    mine.clear();
    for (auto& [id, name] : groups) mine[id] = name;
}

std::vector<std::pair<std::string, std::string>> SocialService::groups(const std::string& user) {
    std::lock_guard<std::mutex> g(mutex_);
    // An unknown user gets an empty list, and an empty entry is created for them.
    auto& mine = groups_[user];
    return {mine.begin(), mine.end()};
}

std::string SocialService::chatRoom(const std::string& user) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = chatRooms_.find(user);
    return it == chatRooms_.end() ? std::string() : it->second;
}

void SocialService::putDiscussion(const Discussion& d) {
    std::lock_guard<std::mutex> g(mutex_);
    discussions_[d.id] = d;
}

std::optional<SocialService::Discussion> SocialService::discussion(const std::string& id) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = discussions_.find(id);
    if (it == discussions_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> SocialService::blacklist(const std::string& user) {
    std::lock_guard<std::mutex> g(mutex_);
    // Returns a copy, in the order the ids were added; an unknown user gets an empty list.
    return blacklists_[user];
}

void SocialService::addToBlacklist(const std::string& user, const std::string& blocked) {
    std::lock_guard<std::mutex> g(mutex_);
    auto& list = blacklists_[user];
    // Same rule as addBlack: an id already listed is not added again.
    if (std::find(list.begin(), list.end(), blocked) == list.end()) list.push_back(blocked);
}

bool SocialService::refuses(const std::string& receiver, const std::string& sender) {
    std::lock_guard<std::mutex> g(mutex_);
    // Uses find, so asking about an unknown receiver creates no entry and answers false.
    auto it = blacklists_.find(receiver);
    return it != blacklists_.end() && std::find(it->second.begin(), it->second.end(), sender) != it->second.end();
}

std::set<std::string> SocialService::blockedPushes(const std::string& user) {
    std::lock_guard<std::mutex> g(mutex_);
    // Entries carry their P: or D: prefix, as stored by the push-block topics.
    return blocked_[user];
}

std::optional<std::pair<std::string, int>> SocialService::quietPeriod(const std::string& user) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = quiet_.find(user);
    // Returns the start time and span in minutes as addUnpush stored them, or nothing when no
    // period is set.
    if (it == quiet_.end()) return std::nullopt;
    return it->second;
}

}  // namespace testsupport
