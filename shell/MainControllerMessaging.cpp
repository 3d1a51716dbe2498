// The main screen's messaging and push hook-up.
#include <algorithm>

#include "common/Classes.h"
#include "common/CustomMethod.h"
#include "common/LogInResult.h"
#include "common/ParentLogin.h"
#include "common/ServerOperations.h"
#include "common/SignedInSession.h"
#include "common/ZorvoAPIClient.h"
#include "messaging/kit/TKIM.h"
#include "personal/ContactInfo.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Window.h"
#include "shell/AppDelegate.h"
#include "shell/MainController.h"
#include "widgets/SADock.h"

using namespace platform;

namespace {
std::string serverPath(const std::string& path) {
    return CustomMethod::sharedMethod().getUrlPathFromStr(path).value_or(path);
}
}  // namespace

void MainController::connectTokalo() {
    if (!parent) return;
    std::weak_ptr<MainController> weak = self<MainController>();
    TKIM::connectWithToken(
        parent->token,
        [weak](const std::string& userId) {
            auto self = weak.lock();
            if (!self) return;
            SignedInSession::shared()->isTokaloConnect = true;
            TKIM::setUserInfoFetcherWithDelegate(self, true);
            TKIM::setFriendsFetcherWithDelegate(self);
            TKIM::setGroupInfoFetcherWithDelegate(self);
            TKIM::sharedTKIM()->setReceiveMessageDelegate(self);
            TKIMClient::sharedTKIMClient().syncGroups(
                self->classGroups(), [] {},
                [](std::int32_t status) { platform::log("同步群数据status" + std::to_string(status)); });
            self->showUnreadMark(TKIM::sharedTKIM()->getTotalUnreadCount() >= 1);
            platform::log("Login successfully with userId: " + userId + ".");
            self->tokenRenewed_ = false;
            self->askMissingContactsAgain();
        },
        [weak](std::int64_t code) {
            platform::log("Login failed. (" + std::to_string(code) + ")");
            auto self = weak.lock();
            if (self && (code == 2004 || code == 2005)) self->renewMessagingToken();
        });
}

void MainController::renewMessagingToken() {
    // One fresh token per refusal: a token refused straight after the login
    // that gave it is not asked for again in a loop.
    if (tokenRenewed_ || !parent) return;
    tokenRenewed_ = true;
    auto session = SignedInSession::shared();
    if (session->tel.empty() || session->passWord.empty()) return;
    std::weak_ptr<MainController> weak = self<MainController>();
    std::string refused = parent->token;
    ZorvoAPIClient::sharedClient()->loginWithSucceedBlock(
        [weak, refused](const Json& reply) {
            auto self = weak.lock();
            if (!self || !self->parent) return;
            auto result = LogInResult::loginResultWithDict(reply);
            if (result->returnCode != "00" || !result->result || !result->result->parent) return;
            std::string token = result->result->parent->token;
            if (token.empty() || token == refused) return;
            platform::log("messaging token renewed");
            self->parent->token = token;
            self->connectTokalo();
        },
        [](const std::shared_ptr<ZorvoAPIResult>&) { platform::log("messaging token renewal failed"); },
        parentLoginPacket(session->tel, session->passWord));
}

std::vector<std::shared_ptr<TKGroup>> MainController::classGroups() const {
    std::vector<std::shared_ptr<TKGroup>> groups;
    for (auto& student : students) {
        if (!student || !student->classes) continue;
        const auto& c = *student->classes;
        groups.push_back(TKGroup::initWithGroupId(c.classCode, c.gradeName + c.nickname, serverPath(c.customPhoto)));
    }
    return groups;
}

// ---------------------------------------------------------------- contacts

void MainController::askMissingContactsAgain() {
    if (contactsMissing_.empty() || contactsRunning_) return;
    contactsQueue_ = std::move(contactsMissing_);
    contactsMissing_.clear();
    getAllContacts();
}

void MainController::getAllContacts() {
    // Requests go out with the parent's code from the login reply, so the
    // chain never runs without it.
    std::string parentCode = parent ? parent->parentCode : std::string();
    if (parentCode.empty()) return;
    if (contactsQueue_.empty()) {
        contactsRunning_ = false;
        auto session = SignedInSession::shared();
        for (; teachersAdded_ < allTeachers.size(); ++teachersAdded_) {
            const auto& t = allTeachers[teachersAdded_];
            if (t && !t->tchCode.empty())
                session->allFriends.push_back(
                    TKUserInfo::initWithUserId(t->tchCode, t->tchName, serverPath(t->headPhoto)));
        }
        for (; parentsAdded_ < allParents.size(); ++parentsAdded_) {
            const auto& p = allParents[parentsAdded_];
            if (p && !p->parentCode.empty())
                session->allFriends.push_back(
                    TKUserInfo::initWithUserId(p->parentCode, p->parentName, serverPath(p->headPhoto)));
        }
        std::lock_guard lock(providerMutex_);
        friends_ = session->allFriends;
        return;
    }
    contactsRunning_ = true;
    std::size_t child = contactsQueue_.front();
    contactsQueue_.erase(contactsQueue_.begin());
    std::string classCode =
        child < students.size() && students[child]->classes ? students[child]->classes->classCode : std::string();
    std::weak_ptr<MainController> weak = self<MainController>();
    ZorvoAPIClient::sharedClient()->loginWithSucceedBlock(
        [weak, child](const Json& reply) {
            auto self = weak.lock();
            if (!self) return;
            auto info = ContactInfo::ContactInfoWithDict(reply);
            bool ok = info && op::GETTEACHERCONTACT.succeeded(reply);
            if (ok) {
                for (auto& t : info->teachers.value_or(std::vector<std::shared_ptr<Teacher>>{}))
                    self->allTeachers.push_back(t);
                for (auto& p : info->parents.value_or(std::vector<std::shared_ptr<Parent>>{}))
                    self->allParents.push_back(p);
            }
            self->contactsAnswered(child, ok);
        },
        [weak, child](const std::shared_ptr<ZorvoAPIResult>&) {
            if (auto self = weak.lock()) self->contactsAnswered(child, false);
        },
        "GETTEACHERCONTACT", op::GETTEACHERCONTACT.packet({classCode, parentCode}));
}

void MainController::contactsAnswered(std::size_t child, bool ok) {
    ++studentCount;
    // A refused or failed class does not stop the others; it is asked again later.
    if (!ok) contactsMissing_.push_back(child);
    getAllContacts();
}

// ---------------------------------------------------------------- providers

void MainController::getUserInfoWithUserId(const std::string& userId, UserCompletion completion) {
    std::shared_ptr<TKUserInfo> found;
    if (!userId.empty()) {
        std::lock_guard lock(providerMutex_);
        for (auto& f : friends_)
            if (f && f->userId == userId) {
                found = f;
                break;
            }
    }
    if (completion) completion(found);
}

void MainController::getGroupInfoWithGroupId(const std::string& groupId, GroupCompletion completion) {
    std::shared_ptr<TKGroup> found;
    {
        std::lock_guard lock(providerMutex_);
        for (auto& g : groups_)
            if (g->groupId == groupId) found = g;
    }
    if (completion) completion(found);
}

std::vector<std::shared_ptr<TKUserInfo>> MainController::getFriends() {
    std::lock_guard lock(providerMutex_);
    return friends_;
}

// ---------------------------------------------------------------- received messages

void MainController::didReceivedMessage(std::shared_ptr<TKMessage>, std::int32_t left) {
    if (left != 0) return;
    std::weak_ptr<MainController> weak = self<MainController>();
    postToMain([weak] {
        auto self = weak.lock();
        if (!self) return;
        // The badge counts the unread messages, not the batches that brought them.
        Application::shared().applicationIconBadgeNumber = static_cast<int>(TKIM::sharedTKIM()->getTotalUnreadCount());
        self->showUnreadMark(true);
    });
}

void MainController::showUnreadMark(bool shown) {
    auto items = dock->items();
    if (items.size() > 1) items[1]->markView->hidden = !shown;
}

// ---------------------------------------------------------------- push

void MainController::setPushAliasAndTags() {
    tags.clear();
    auto add = [this](const std::string& tag) {
        if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
    };
    for (auto& student : students) {
        if (!student) continue;
        if (student->school) add(student->school->schCode);
        if (student->classes) add(student->classes->classCode);
        if (student->school) {
            add(student->school->schType);
            add(student->school->cityCode);
        }
    }
    tags.push_back("PAR");
    auto app = AppDelegate::shared();
    app->setAlias(parent ? parent->parentCode : std::string());
    auto& defaults = UserDefaults::standard();
    Json saved = defaults.objectForKey(kSavedPushTagsKey);
    std::vector<std::string> old;
    if (saved.is_array())
        for (auto& t : saved) old.push_back(asString(t));
    if (saved.is_array() && old == tags) {
        app->setTags(tags);
        return;
    }
    app->unTags(old);
    app->setTags(tags);
    Json list = Json::array();
    for (auto& t : tags) list.push_back(t);
    defaults.setObject(kSavedPushTagsKey, list);
    defaults.synchronize();
}
