// MessagingSession: the signed-in parent's messaging, where every feature
// reaches it. It connects the parent through the chat kit with the login
// reply's messaging token (the kit keeps the connection; a token the service
// refuses is replaced once by the token of a fresh login with the signed-in
// phone and password digest), loads the class contacts of every child one
// "GETTEACHERCONTACT" after another and turns their teachers and parents
// into messaging users, and is the kit's user, group and friends provider
// (the teachers and parents gathered, one group per child's class). Classes
// whose contacts could not be had are asked again at the next connect and
// when the application comes back to the foreground.
//
// The parent whose code every request carries is SignedInSession's
// `parent` (its `parentCode()`), set by start(); the session keeps no other.
//
// Reach it with MessagingSession::shared(). Main thread only, except the
// providers, which the kit asks on any thread and which answer from a copy
// guarded by a lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "messaging/kit/TKKitDataCenter.h"
#include "platform/SingleShot.h"
#include "platform/ThreadSafety.h"

class LogInResult;
class Student;
class Parent;
class Teacher;

class MessagingSession : public TKIMUserInfoFetcherDelegagte,
                         public TKIMGroupInfoFetcherDelegate,
                         public TKIMFriendsFetcherDelegate,
                         public std::enable_shared_from_this<MessagingSession> {
public:
    // Posted on the main loop (no object) when the connection is made and
    // when the gathered contacts have become the providers' people: what
    // shows conversations lists them again.
    static constexpr const char* kReadyNotification = "MessagingSessionReady";

    // The one session, created on first use.
    static std::shared_ptr<MessagingSession> shared();
    // Replaces it with a fresh one (tests start from nothing).
    static void resetShared();

    ~MessagingSession() override;

    // Signs the parent of `loginResult` in: SignedInSession's parent, the
    // connection, the contacts chain of every child, and the incoming-call
    // listener (a fresh call message opens the incoming-call screen over
    // whatever shows, until signOut). `connected` runs on the
    // main loop after every successful connect (the main screen's badge).
    void start(std::shared_ptr<LogInResult> loginResult, std::function<void()> connected);

    // Connects with the parent's messaging token.
    void connect();
    // The same, and `answered` learns how the attempt ended, exactly once,
    // on the main thread: true when connected, false when the service
    // refused or could not be reached, and false at once when a newer
    // connect with an `answered` of its own, disconnect(), signOut(),
    // shutdown() or the session's end comes first.
    void connect(std::function<void(bool connected)> answered);
    // Ends the connection for good: the kit stops keeping it and asks for
    // no push of the service's messages; SignedInSession's flag goes off.
    void disconnect();
    // The application ends: an unanswered connect is answered (false); the
    // connection itself is ended by the kit's shutdown.
    void shutdown();
    // Logout: disconnects, stops the contacts chain and forgets the parent's
    // messaging user and connected callback.
    void signOut();
    // One step of the contacts chain: the next child's contacts, or, when
    // every child was asked, the gathered people become messaging users.
    void getAllContacts();
    // The children whose contacts could not be had are asked again.
    void askMissingContactsAgain();
    // One group per child's class.
    std::vector<std::shared_ptr<TKGroup>> classGroups() const;
    // The signed-in messaging user ("" before the first connect).
    std::string userId() const;

    void getUserInfoWithUserId(const std::string& userId, UserCompletion completion) override;
    void getGroupInfoWithGroupId(const std::string& groupId, GroupCompletion completion) override;
    std::vector<std::shared_ptr<TKUserInfo>> getFriends() override;

    std::vector<std::shared_ptr<Student>> students;
    std::vector<std::shared_ptr<Teacher>> allTeachers;
    std::vector<std::shared_ptr<Parent>> allParents;
    std::int32_t studentCount = 0;

private:
    void contactsAnswered(std::size_t child, bool ok);
    void renewMessagingToken();
    // Answers the unanswered connect, if any, with `connected`.
    void answer(bool connected);
    std::shared_ptr<Parent> parent() const;

    std::function<void()> connected_;
    // The unanswered connect: answered once, false when dropped.
    platform::SingleShotCall<bool> answered_;
    std::string userId_;
    // Children still to ask, and those whose contacts could not be had
    // (asked again at the next successful connect).
    std::vector<std::size_t> contactsQueue_;
    std::vector<std::size_t> contactsMissing_;
    bool contactsRunning_ = false;
    bool tokenRenewed_ = false;
    // How many of allTeachers and allParents are messaging users already.
    std::size_t teachersAdded_ = 0, parentsAdded_ = 0;
    // What the providers answer from other threads.
    mutable platform::Mutex providerMutex_;
    std::vector<std::shared_ptr<TKUserInfo>> friends_ GUARDED_BY(providerMutex_);
    std::vector<std::shared_ptr<TKGroup>> groups_ GUARDED_BY(providerMutex_);
};
