/*
 * Keeps groupStore as the group conversations out of the stored list of types 1, 2, 3 and 6, and
 * hands it to the shared conversation-list screen through rows(). The list is reloaded from the
 * store whenever the screen appears and when the app returns to the foreground. The foreground
 * observer captures the raw this and is keyed on it, so the destructor's removeObserver is what
 * stops it being called on a destroyed screen. Connection statuses are attached when the view
 * loads and detached when it disappears after being popped. The row menu pins or unpins a row
 * (choice 0) or deletes it (choice 1).
 */
#include "messaging/kit/TKGroupListViewController.h"

#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKMessageUtility.h"
#include "messaging/lib/TKIMClient.h"
#include "platform/RunLoop.h"
#include "platform/ThreadSafety.h"
#include "platform/ui/NavigationController.h"

using namespace platform;

TKGroupListViewController::TKGroupListViewController() {
    NotificationCenter::defaultCenter().addObserver(
        kApplicationWillEnterForegroundNotification, [this](const Notification&) { refreshGroupList(); }, this);
}

TKGroupListViewController::~TKGroupListViewController() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void TKGroupListViewController::viewDidLoad() {
    TKConversationListScreen::viewDidLoad();
    groupStore.clear();
    setNavigationTitle("我的群组", Color::whiteColor());
    attachStatus();
}

void TKGroupListViewController::viewWillAppear(bool animated) {
    TKConversationListScreen::viewWillAppear(animated);
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, false);
    refreshGroupList();
}

void TKGroupListViewController::viewDidAppear(bool animated) {
    TKConversationListScreen::viewDidAppear(animated);
}

void TKGroupListViewController::viewDidDisappear(bool animated) {
    TKConversationListScreen::viewDidDisappear(animated);
    detachStatusWhenPopped();
}

void TKGroupListViewController::refreshGroupList() {
    // The store is read even before the view loads, so groupStore is current once the table first
    // asks for rows.
    fetchGroupListData(TKIM::sharedTKIM()->getConversationList({1, 2, 3, 6}));
    if (!isViewLoaded() || !conversationListView) return;
    // New rows are never hidden behind the empty-list picture.
    if (!groupStore.empty()) dismissConversationStoreEmptyView();
    conversationListView->reloadData();
}

void TKGroupListViewController::fetchGroupListData(const std::vector<std::shared_ptr<TKConversation>>& all) {
    groupStore.clear();
    for (auto& c : all)
        if (c->conversationType == TKConversationTypeGroup) groupStore.push_back(c);
}

std::string TKGroupListViewController::formatPhraseByRules(const TKConversation& conversation) {
    if (!conversation.draft.empty()) return "［草稿］";
    return TKMessageUtility::localizedDescription(conversation.lastestMessage).value_or("");
}

void TKGroupListViewController::menuChooseIndex(std::int64_t row, std::int64_t index) {
    hideMenuActive(true);
    if (row < 0 || static_cast<std::size_t>(row) >= groupStore.size()) return;
    // The row's conversation is held here so it stays valid after it is erased from groupStore.
    auto conversation = groupStore[static_cast<std::size_t>(row)];
    auto& client = TKIMClient::sharedTKIMClient();
    if (index == 1) {
        client.removeConversation(conversation->conversationType, conversation->targetId);
        // The store entry and the local row are removed before deleteRows, so the row count the
        // table reads matches its deletion.
        groupStore.erase(groupStore.begin() + static_cast<std::ptrdiff_t>(row));
        conversationListView->deleteRows({IndexPath{0, static_cast<int>(row)}}, RowAnimation::Left);
        if (groupStore.empty()) showConversationStoreEmptyView();
        conversationListView->reloadData();
    } else if (index == 0) {
        bool top = !conversation->isTop;
        client.setConversationToTop(conversation->conversationType, conversation->targetId, top);
        // Unpinning reloads from the store, which decides where the row now belongs; pinning moves
        // it to the top locally without a store read.
        if (!top) {
            refreshGroupList();
            return;
        }
        conversation->isTop = true;
        groupStore.erase(groupStore.begin() + static_cast<std::ptrdiff_t>(row));
        groupStore.insert(groupStore.begin(), conversation);
        conversationListView->reloadData();
    }
}
