// The school-life part of the sample back end, read from the sample file's
// "schoolLife" object: the charity station's students in need (the sample
// parent has paired with one), their help diaries with pictures, pairing
// applications (the packet decoded twice, as the real server does) and the
// parent's pairing records; the school's activities with their entries and
// the parent's one vote a day. Applying, posting to a diary, entering an
// activity and voting change what later requests return (in memory only).
// The school mien, the school square and the parenting garden are fixed
// replies of the file's "replies".
//
// Thread contract: install() once before the peer starts; the handlers run
// on the peer's threads and share the state under one lock.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/Json.h"
#include "support/AppServerPeer.h"

class SampleSchoolLife {
public:
    // Reads "schoolLife" of `sample` and answers its request types on `peer`.
    void install(testsupport::AppServerPeer& peer, const platform::Json& sample);

private:
    using Reply = testsupport::PeerReply;
    using Request = testsupport::PeerRequest;

    Reply students(const Request& r, bool own);
    Reply detail(const Request& r);
    Reply apply(const Request& r);
    Reply tracks(const Request& r);
    Reply addTrack(const Request& r);
    Reply activities(const Request& r);
    Reply enroll(const Request& r);
    Reply entries(const Request& r);
    Reply vote(const Request& r);

    // The state of `student` for `parent`.
    std::string stateFor(const platform::Json& student, const std::string& parent) const;
    platform::Json* findStudent(const std::string& code);
    platform::Json* findActivity(const std::string& code);

    testsupport::AppServerPeer* peer_ = nullptr;
    std::mutex mutex_;
    std::vector<platform::Json> students_;
    std::map<std::string, std::vector<platform::Json>> tracks_;  // by student, newest first
    std::map<std::string, std::string> applications_;            // student → applying parent
    std::vector<platform::Json> activities_;
    std::set<std::string> entered_;             // "<activity>|<parent>"
    std::map<std::string, std::string> votes_;  // "<activity>|<parent>|<day>" → entry
    int pictures_ = 0, nextEntry_ = 0, nextTrack_ = 0;
};
