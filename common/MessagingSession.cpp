/*
 * Runs the signed-in parent's messaging connection and gives the messaging kit the contacts and
 * class groups it shows. start resets per-login state, registers for foreground and
 * incoming-message notifications, connects with the parent's token, and walks the children one at
 * a time, asking the server for each class's teachers and parents. Finished contact lists are
 * copied into the signed-in session's friends and into a mutex-guarded snapshot that the kit's
 * user, friend and group lookups read. A connect refused with certain codes triggers one token
 * renewal through a fresh parent login.
 */
#include "common/MessagingSession.h"

#include <utility>

#include "common/Classes.h"
#include "common/ContactInfo.h"
#include "common/CustomMethod.h"
#include "common/LogInResult.h"
#include "common/ParentLogin.h"
#include "common/ServerOperations.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "messaging/kit/TKIM.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

using namespace platform;

namespace {
// Guards only the shared-instance slot. The snapshots the lookups read are guarded separately by
// providerMutex_.
platform::Mutex g_messagingMutex;
std::shared_ptr<MessagingSession>& messagingInstance() REQUIRES(g_messagingMutex) {
    static std::shared_ptr<MessagingSession> session;
    return session;
}

std::string serverPathOf(const std::string& path) {
    // A path that the method cannot convert is used as given.
    return CustomMethod::sharedMethod().getUrlPathFromStr(path).value_or(path);
}
}  // namespace

std::shared_ptr<MessagingSession> MessagingSession::shared() {
    platform::MutexLock lock(g_messagingMutex);
    auto& session = messagingInstance();
    // Created on first call; later calls return the same session until resetShared replaces it.
    if (!session) session = std::make_shared<MessagingSession>();
    return session;
}

void MessagingSession::resetShared() {
    std::shared_ptr<MessagingSession> old;
    {
        platform::MutexLock lock(g_messagingMutex);
        // The old session is moved out, so its destructor, which answers any pending connect
        // callback, runs when old leaves scope after the lock is released.
        old = std::move(messagingInstance());
        messagingInstance() = std::make_shared<MessagingSession>();
    }
}

MessagingSession::~MessagingSession() {
    NotificationCenter::defaultCenter().removeObserver(this);
    // A caller still waiting on connect(answered) hears false instead of never hearing back.
    answer(false);
}

void MessagingSession::answer(bool connected) {
    // Taken out before it runs: what it does may connect again.
    auto answered = std::exchange(answered_, {});
    answered.answer([connected](auto& callback) { callback(connected); });
}

std::shared_ptr<Parent> MessagingSession::parent() const {
    // Read from the signed-in session on each call, so it follows whatever start or a token
    // renewal stored there.
    return SignedInSession::shared()->parent;
}

void MessagingSession::start(std::shared_ptr<LogInResult> loginResult, std::function<void()> connected) {
    // Every per-login field is cleared before anything is read, so a second start mixes no
    // contacts or counts from the previous login.
    connected_ = std::move(connected);
    students.clear();
    allTeachers.clear();
    allParents.clear();
    studentCount = 0;
    teachersAdded_ = parentsAdded_ = 0;
    contactsMissing_.clear();
    contactsRunning_ = false;
    tokenRenewed_ = false;
    auto session = SignedInSession::shared();
    // Cleared first, so a reply without RESULT leaves no parent from an earlier login, and connect
    // below then does nothing.
    session->parent = nullptr;
    if (loginResult && loginResult->result) {
        students = loginResult->result->students;
        session->parent = loginResult->result->parent;
    }
    {
        platform::MutexLock lock(providerMutex_);
        // Snapshotted under providerMutex_ because getGroupInfoWithGroupId, getUserInfoWithUserId
        // and getFriends read them under the same lock.
        groups_ = classGroups();
        friends_ = session->allFriends;
    }
    auto& center = NotificationCenter::defaultCenter();
    // Removing first keeps a repeated start from registering each observer twice.
    center.removeObserver(this);
    // Contacts that could not be had are asked again when the application
    // comes back to the foreground.
    std::weak_ptr<MessagingSession> weak = weak_from_this();
    center.addObserver(
        platform::kApplicationWillEnterForegroundNotification,
        [weak](const Notification&) {
            // The weak reference keeps this registration from holding the session alive after
            // resetShared drops it.
            if (auto self = weak.lock()) self->askMissingContactsAgain();
        },
        this);
    // A call rings wherever the parent is, whichever tab or screen shows.
    center.addObserver(
        TKDidReceiveMessageNotification,
        [](const Notification& n) {
            if (const auto* message = n.objectAs<std::shared_ptr<TKMessage>>(); message && *message)
                TKIM::invokeVoIPCall(nullptr, *message);
        },
        this);
    connect();
    contactsQueue_.clear();
    // The queue holds child indices: for three children it is 0, 1, 2, and each request pops the
    // front.
    for (std::size_t i = 0; i < students.size(); ++i) contactsQueue_.push_back(i);
    if (!students.empty()) getAllContacts();
}

void MessagingSession::connect() {
    auto signedIn = parent();
    if (!signedIn) return;
    std::weak_ptr<MessagingSession> weak = weak_from_this();
    TKIM::connectWithToken(
        signedIn->token,
        [weak](const std::string& userId) {
            auto self = weak.lock();
            if (!self) return;
            self->userId_ = userId;
            // Set before the fetchers are registered and before connected_ runs, so those steps
            // already see the session as connected.
            SignedInSession::shared()->isTokaloConnect = true;
            TKIM::setUserInfoFetcherWithDelegate(self, true);
            TKIM::setFriendsFetcherWithDelegate(self);
            TKIM::setGroupInfoFetcherWithDelegate(self);
            TKIMClient::sharedTKIMClient().syncGroups(
                self->classGroups(), [] {},
                [](std::int32_t status) { platform::log("同步群数据status" + std::to_string(status)); });
            if (self->connected_) self->connected_();
            NotificationCenter::defaultCenter().post(kReadyNotification);
            self->answer(true);
            platform::log("Login successfully with userId: " + userId + ".");
            // Cleared after a success, so a later refusal may renew the token once more.
            self->tokenRenewed_ = false;
            self->askMissingContactsAgain();
        },
        [weak](std::int64_t code) {
            platform::log("Login failed. (" + std::to_string(code) + ")");
            auto self = weak.lock();
            if (!self) return;
            self->answer(false);
            // Only codes 2004 and 2005 lead to a fresh token; other failure codes just answer
            // false.
            if (code == 2004 || code == 2005) self->renewMessagingToken();
        });
}

void MessagingSession::connect(std::function<void(bool connected)> answered) {
    // Any earlier waiter is answered false before the new one is stored, so at most one caller
    // waits at a time.
    answer(false);
    answered_ = platform::singleShotCall<bool>(std::move(answered), false);
    // With no signed-in parent, the new waiter is answered false at once.
    if (!parent()) return answer(false);
    connect();
}

void MessagingSession::shutdown() {
    answer(false);
}

void MessagingSession::disconnect() {
    answer(false);
    TKIM::sharedTKIM()->disconnect(false);
    SignedInSession::shared()->isTokaloConnect = false;
}

void MessagingSession::signOut() {
    disconnect();
    // Observers are removed before connected_ is dropped, so no foreground retry runs after
    // sign-out.
    NotificationCenter::defaultCenter().removeObserver(this);
    connected_ = nullptr;
    contactsQueue_.clear();
    contactsMissing_.clear();
    contactsRunning_ = false;
    userId_.clear();
}

void MessagingSession::renewMessagingToken() {
    // One fresh token per refusal: a token refused straight after the login
    // that gave it is not asked for again in a loop.
    auto signedIn = parent();
    if (tokenRenewed_ || !signedIn) return;
    tokenRenewed_ = true;
    auto session = SignedInSession::shared();
    // Renewal logs in again with the stored phone and password. Without either, tokenRenewed_
    // stays set and nothing is sent.
    if (session->tel.empty() || session->passWord.empty()) return;
    std::weak_ptr<MessagingSession> weak = weak_from_this();
    // The refused token is captured, so a reply that hands back the same token does not reconnect
    // with it.
    std::string refused = signedIn->token;
    sendParentLogin(session->tel, session->passWord,
                    [weak, refused](const ServerReply& reply, const std::shared_ptr<LogInResult>& login) {
                        // A network failure only logs. tokenRenewed_ stays true, so no further
                        // renewal is tried until a connect succeeds.
                        if (reply.networkFailure()) return platform::log("messaging token renewal failed");
                        auto self = weak.lock();
                        auto signedIn = self ? self->parent() : nullptr;
                        if (!signedIn || !reply.succeeded() || !login->result || !login->result->parent) return;
                        std::string token = login->result->parent->token;
                        if (token.empty() || token == refused) return;
                        platform::log("messaging token renewed");
                        signedIn->token = token;
                        self->connect();
                    });
}

std::string MessagingSession::userId() const {
    return userId_;
}

std::vector<std::shared_ptr<TKGroup>> MessagingSession::classGroups() const {
    std::vector<std::shared_ptr<TKGroup>> groups;
    for (auto& student : students) {
        if (!student || !student->classes) continue;
        const auto& c = *student->classes;
        // The group name joins grade and nickname with no separator, so "Grade 2" and "Class A"
        // give "Grade 2Class A". Two children in one class give two entries with the same
        // classCode.
        groups.push_back(TKGroup::initWithGroupId(c.classCode, c.gradeName + c.nickname, serverPathOf(c.customPhoto)));
    }
    return groups;
}

// ---------------------------------------------------------------- contacts

void MessagingSession::askMissingContactsAgain() {
    // Does nothing while a walk is running, so a foreground notification mid-walk cannot start a
    // second chain over the same state.
    if (contactsMissing_.empty() || contactsRunning_) return;
    // Failed children become the new queue: if children 1 and 2 failed, the walk reruns only those
    // two.
    contactsQueue_ = std::move(contactsMissing_);
    contactsMissing_.clear();
    getAllContacts();
}

void MessagingSession::getAllContacts() {
    // Requests go out with the parent's code from the login reply, so the
    // chain never runs without it.
    std::string parentCode = SignedInSession::shared()->parentCode();
    if (parentCode.empty()) return;
    if (contactsQueue_.empty()) {
        contactsRunning_ = false;
        auto session = SignedInSession::shared();
        // teachersAdded_ and parentsAdded_ record how far each list has been copied. After 5
        // teachers, a rerun that finds 2 more adds only entries 5 and 6, never the earlier ones
        // again.
        for (; teachersAdded_ < allTeachers.size(); ++teachersAdded_) {
            const auto& t = allTeachers[teachersAdded_];
            if (t && !t->tchCode.empty())
                session->allFriends.push_back(
                    TKUserInfo::initWithUserId(t->tchCode, t->tchName, serverPathOf(t->headPhoto)));
        }
        for (; parentsAdded_ < allParents.size(); ++parentsAdded_) {
            const auto& p = allParents[parentsAdded_];
            if (p && !p->parentCode.empty())
                session->allFriends.push_back(
                    TKUserInfo::initWithUserId(p->parentCode, p->parentName, serverPathOf(p->headPhoto)));
        }
        {
            platform::MutexLock lock(providerMutex_);
            friends_ = session->allFriends;
        }
        // kReadyNotification is posted here and on each successful connect, so observers hear it
        // after every finished walk as well as after login.
        NotificationCenter::defaultCenter().post(kReadyNotification);
        return;
    }
    contactsRunning_ = true;
    std::size_t child = contactsQueue_.front();
    contactsQueue_.erase(contactsQueue_.begin());
    std::string classCode =
        child < students.size() && students[child]->classes ? students[child]->classes->classCode : std::string();
    std::weak_ptr<MessagingSession> weak = weak_from_this();
    ServerRequests::send(op::GETTEACHERCONTACT{.classCode = classCode, .parentCode = parentCode},
                         [weak, child](const ServerResult<std::shared_ptr<ContactInfo>>& reply) {
                             auto self = weak.lock();
                             if (!self) return;
                             // A network failure counts as not ok, so the child is queued for the
                             // next retry.
                             if (reply.networkFailure()) return self->contactsAnswered(child, false);
                             const auto& info = reply.model();
                             // A reply that decodes but is not a success adds nothing, yet still
                             // advances the walk.
                             bool ok = info && reply.succeeded();
                             if (ok) {
                                 // An absent list reads as empty.
                                 for (auto& t : info->teachers.value_or(std::vector<std::shared_ptr<Teacher>>{}))
                                     self->allTeachers.push_back(t);
                                 for (auto& p : info->parents.value_or(std::vector<std::shared_ptr<Parent>>{}))
                                     self->allParents.push_back(p);
                             }
                             self->contactsAnswered(child, ok);
                         });
}

void MessagingSession::contactsAnswered(std::size_t child, bool ok) {
    // studentCount counts answers, failed ones included, so retries raise it past the number of
    // children.
    ++studentCount;
    // A refused or failed class does not stop the others; it is asked again later.
    if (!ok) contactsMissing_.push_back(child);
    // Each answer sends the next request, so classes are asked one after another, never in
    // parallel.
    getAllContacts();
}

// ---------------------------------------------------------------- providers

void MessagingSession::getUserInfoWithUserId(const std::string& userId, UserCompletion completion) {
    std::shared_ptr<TKUserInfo> found;
    if (!userId.empty()) {
        platform::MutexLock lock(providerMutex_);
        // Linear search over the snapshot, where the first match wins. An empty id skips the
        // search, so completion receives null.
        for (auto& f : friends_)
            if (f && f->userId == userId) {
                found = f;
                break;
            }
    }
    if (completion) completion(found);
}

void MessagingSession::getGroupInfoWithGroupId(const std::string& groupId, GroupCompletion completion) {
    std::shared_ptr<TKGroup> found;
    {
        platform::MutexLock lock(providerMutex_);
        // Every group is compared, so when ids repeat the last match wins.
        for (auto& g : groups_)
            if (g->groupId == groupId) found = g;
    }
    if (completion) completion(found);
}

std::vector<std::shared_ptr<TKUserInfo>> MessagingSession::getFriends() {
    platform::MutexLock lock(providerMutex_);
    // Returns a copy, so the caller's list does not change when a later walk replaces friends_.
    return friends_;
}
