// The main screen's messaging and push hook-up: the unread dot and badge,
// the push alias and tags. The messaging session itself is
// common/MessagingSession.
#include <algorithm>

#include "common/Classes.h"
#include "common/LogInResult.h"
#include "common/RootViewController.h"
#include "messaging/kit/TKIM.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "shell/AppDelegate.h"
#include "shell/MainController.h"
#include "widgets/SADock.h"

using namespace platform;

// ---------------------------------------------------------------- received messages

void MainController::didReceivedMessage(std::shared_ptr<TKMessage>, std::int32_t left) {
    // Only the call with left equal to zero does any work, so a run of incoming messages refreshes
    // the badge and the dot once rather than once per message.
    if (left != 0) return;
    // The update is wrapped by guardedOnMain and the wrapper is called at once. The lambda
    // receives the screen as `me` instead of capturing this.
    guardedOnMain<MainController>([](MainController& me) {
        // The badge counts the unread messages, not the batches that brought them.
        Application::shared().applicationIconBadgeNumber = static_cast<int>(TKIM::sharedTKIM()->getTotalUnreadCount());
        me.showUnreadMark(true);
    })();
}

// The dot belongs to the second dock button (index 1). With fewer than two buttons, nothing
// changes.
void MainController::showUnreadMark(bool shown) {
    auto items = dock->items();
    if (items.size() > 1) items[1]->markView->hidden = !shown;
}

// ---------------------------------------------------------------- push

void MainController::setPushAliasAndTags() {
    // Tags are rebuilt from scratch on each call, so codes of a child no longer listed do not
    // linger.
    tags.clear();
    // Empty codes and codes already listed are skipped, so two children at one school add that
    // school's code once.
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
    // PAR bypasses the duplicate check and is always last.
    tags.push_back("PAR");
    auto app = AppDelegate::shared();
    app->setAlias(parent ? parent->parentCode : std::string());
    auto& defaults = UserDefaults::standard();
    // Anything saved that is not an array counts as no saved list, leaving `old` empty.
    Json saved = defaults.objectForKey(kSavedPushTagsKey);
    std::vector<std::string> old;
    if (saved.is_array())
        for (auto& t : saved) old.push_back(asString(t));
    // When the saved list equals the new one in the same order, the tags are set again, but
    // nothing is unsubscribed or rewritten.
    if (saved.is_array() && old == tags) {
        app->setTags(tags);
        return;
    }
    // Otherwise the old tags are removed before the new ones are set. The new list is then stored
    // for the next comparison.
    app->unTags(old);
    app->setTags(tags);
    Json list = Json::array();
    for (auto& t : tags) list.push_back(t);
    defaults.setObject(kSavedPushTagsKey, list);
    defaults.synchronize();
}
