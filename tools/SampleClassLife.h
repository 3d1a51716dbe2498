// The class-life part of the sample back end: the class circle (posts with
// pictures, comments and praise, one page of 10 posts at a time), homework,
// leave requests and records, time-card punches, the questionnaires with
// their questions and the parent's answers, and the profiles of the
// class's teachers and parents of the sample school, read from the sample
// file's "classLife" object. A profile's album is the pictures of the
// person's posts, newest first.
//
// Posting, commenting, praising, deleting, a leave request and answering a
// questionnaire change what later requests return (in memory only): an
// answered questionnaire lists as submitted ("2") with the answers given. Days in the sample are given
// relative to the day the back end starts ("from"/"to" in days for leaves,
// "minutesAgo" for posts), so the sample always looks recent.
//
// Thread contract: install() once before the peer starts; the handlers run
// on the peer's threads and share the state under one lock.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/JsonFwd.h"
#include "support/AppServerPeer.h"

class SampleClassLife {
public:
    // Reads "classLife" of `sample` and answers its request types on `peer`.
    void install(testsupport::AppServerPeer& peer, const platform::Json& sample);

private:
    using Reply = testsupport::PeerReply;
    using Request = testsupport::PeerRequest;

    Reply findClassPost(const Request& r, bool mine);
    Reply postComment(const Request& r);
    Reply addPraise(const Request& r);
    Reply deletePost(const Request& r);
    Reply publishPost(const Request& r);
    Reply addPostPictures(const Request& r);
    Reply homework(const Request& r);
    Reply leaveList(const Request& r);
    Reply leaveDetail(const Request& r);
    Reply addLeave(const Request& r);
    Reply punches(const Request& r);
    Reply bodyInfo(const Request& r);
    Reply questionnaires(const Request& r);
    Reply questionnaire(const Request& r);
    Reply questions(const Request& r);
    Reply addAnswer(const Request& r);

    platform::Json* findPost(const std::string& code);
    std::string nameOf(const std::string& personCode) const;

    testsupport::AppServerPeer* peer_ = nullptr;
    std::mutex mutex_;
    std::map<std::string, std::vector<platform::Json>> posts_;   // by class, newest first
    std::map<std::string, std::string> homework_;                // by class
    std::map<std::string, std::vector<platform::Json>> leaves_;  // by child, newest first
    std::map<std::string, std::vector<std::string>> punches_;    // by child
    std::map<std::string, std::string> names_;                   // person code → name
    std::map<std::string, std::string> classTeachers_;           // class code → teacher's name
    std::map<std::string, platform::Json> people_;               // person code → profile
    std::vector<platform::Json> questionnaires_;                 // with their "quests" and "answers"
    int nextPost_ = 0, nextLeave_ = 0, pictures_ = 0;
};
