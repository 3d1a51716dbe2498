// The messaging service's social side for TmtpPeer: the server-side state of
// each user's groups, chat room, blacklist, blocked pushes and quiet period,
// the discussions and the user profiles, and the answers to the queries that
// read and change them ("uGcmpr", "pGrps", "joinGrp", "exitGrp", "joinChrm",
// "exitChrm", "crDiz", "invtDiz", "dizInf", "quitDiz", "rename", "evctDiz",
// "pdOpen", "userInf", "addBlack", "rmBlack", "blackStat", "getBlack", the
// six push-block topics, "addUnpush", "delUnpush", "qryUnpush").
//
// A change to a discussion ("invtDiz" adding someone, "quitDiz", "rename",
// "evctDiz", "pdOpen") leaves a notice for the other members (and for a
// removed member), which TmtpPeer delivers as a "TK:DizNtf" message of the
// discussion: type 1 added (the ids joined by ","), 2 left, 3 renamed (the
// new name), 4 removed (the id), 5 invite status (its number).
//
// Statuses: 0 done; 1 the answer "yes" of "blackStat" and the push-block
// questions, or an unknown user for "userInf"; 21406 a discussion that does
// not exist or does not count the user as a member; 400 a request body that
// does not parse. Every answer carries a non-empty payload.
//
// Thread contract: every operation may be called from any thread (one mutex).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class SocialService {
public:
    static constexpr int kBadRequest = 400;
    static constexpr int kNotMember = 21406;

    struct Discussion {
        std::string id, name, creator;
        std::vector<std::string> members;
        int inviteStatus = 0;
    };

    struct Notice {
        std::string discussionId, operatorId, extension;
        int type = 0;
        std::vector<std::string> recipients;
    };

    // Answers a query of `user` on `topic`; false when the topic is not one
    // of the social topics.
    bool answer(const std::string& user, const std::string& topic, const std::string& target, const std::string& body,
                int& status, std::string& payload);

    // ---- state seen and set by tests and the sample back end
    void setUserProfile(const std::string& userId, const std::string& name, const std::string& portraitUri);
    void setGroups(const std::string& user, const std::vector<std::pair<std::string, std::string>>& groups);
    std::vector<std::pair<std::string, std::string>> groups(const std::string& user);
    std::string chatRoom(const std::string& user);
    void putDiscussion(const Discussion& d);
    std::optional<Discussion> discussion(const std::string& id);
    std::vector<std::string> blacklist(const std::string& user);
    void addToBlacklist(const std::string& user, const std::string& blocked);
    // Whether `receiver` has put `sender` on their blacklist.
    bool refuses(const std::string& receiver, const std::string& sender);
    // The targets whose pushes `user` blocked, as "P:<id>" or "D:<id>".
    std::set<std::string> blockedPushes(const std::string& user);
    std::optional<std::pair<std::string, int>> quietPeriod(const std::string& user);
    // The notices of the discussion changes made since the last call.
    std::vector<Notice> takeNotices();

private:
    std::mutex mutex_;
    std::map<std::string, std::pair<std::string, std::string>> profiles_;
    std::map<std::string, std::map<std::string, std::string>> groups_;  // user -> id -> name
    std::map<std::string, std::string> chatRooms_;
    std::map<std::string, Discussion> discussions_;
    int nextDiscussion_ = 1;
    std::map<std::string, std::vector<std::string>> blacklists_;
    std::map<std::string, std::set<std::string>> blocked_;
    std::map<std::string, std::pair<std::string, int>> quiet_;
    std::vector<Notice> notices_;
};

}  // namespace testsupport
