/*
 * Drives the conversation list screen: it reads the stored conversations, drops those whose latest
 * message is of a kind the list does not show, folds the group conversations into one row and
 * fills the table. Every reload goes through refreshMessageList, which does nothing until the view
 * is loaded and has a table. Received-message notifications come off the main thread and are moved
 * to it, and a long batch refreshes through the batchRefresh_ delayed call instead of once per
 * message. The add button opens a multi-select person picker, and its result starts a private chat
 * or creates a discussion.
 */
#include "messaging/kit/TKChatListViewController.h"

#include "messaging/kit/TKChatViewController.h"
#include "messaging/kit/TKGroupListViewController.h"
#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKKitUtility.h"
#include "messaging/kit/TKMessageUtility.h"
#include "messaging/lib/TKImageMessage.h"
#include "messaging/lib/TKLocationMessage.h"
#include "messaging/lib/TKNotificationMessages.h"
#include "messaging/lib/TKRichContentMessage.h"
#include "messaging/lib/TKTextMessage.h"
#include "messaging/lib/TKVoiceMessage.h"
#include "messaging/lib/TKVoipMessages.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/ui/MainThreadRelease.h"
#include "platform/ui/NavigationController.h"

using namespace platform;

// This observer is registered before the view exists; refreshMessageList ignores it until
// viewDidLoad has run and a table is present.
TKChatListViewController::TKChatListViewController() {
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(
        kApplicationWillEnterForegroundNotification, [this](const Notification&) { refreshMessageList(); }, this);
}

TKChatListViewController::~TKChatListViewController() {
    // Removes every observer registered with this as its owner, both this one and those added in
    // viewDidLoad. Their lambdas capture the raw this, so they must be gone before the screen is.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void TKChatListViewController::configureNavigationBar() {
    TKConversationListScreen::configureNavigationBar();
    auto add = std::make_shared<Button>(Rect(0, 6, 23, 23));
    add->setImage(TKKitUtility::imageNamed("navigator_btn_add"));
    add->accessibilityLabel = "添加";
    add->addTarget(self<TKChatListViewController>(), &TKChatListViewController::rightBarButtonItemPressed,
                   TouchUpInside);
    navigationItem().rightBarButtonItem = BarButtonItem::withCustomView(add);
}

void TKChatListViewController::viewDidLoad() {
    TKConversationListScreen::viewDidLoad();
    // The store starts empty here; only getAllMessageFromServer fills it again.
    conversationStore.clear();
    using List = TKChatListViewController;
    auto& center = NotificationCenter::defaultCenter();
    // The messaging thread: the list's last release still happens on the main thread.
    center.addObserver(TKDidReceiveMessageNotification, guardedOnAnyThread<List>([](List& s, const Notification& n) {
                           auto* message = n.objectAs<std::shared_ptr<TKMessage>>();
                           auto* left = n.info<std::int64_t>("left");
                           // A notification without a non-null message is ignored. A missing
                           // "left" counts as 0, which makes it the last message of its batch.
                           if (!message || !*message) return;
                           s.onReceivedMessageNotification(*message, left ? *left : 0);
                       }),
                       this);
    // Status changes the facade relays; arrive on the library's thread.
    center.addObserver(
        KConnectionStateChangeNotification,
        [changed = guardedOnMain<List>([](List& s, std::int64_t status) { s.responseConnectionStatus(status); })](
            const Notification& n) {
            // A status object that is not an int64 is ignored.
            if (auto* status = n.objectAs<std::int64_t>()) changed(*status);
        },
        this);
    center.addObserver(
        ConverationDidClearNotification, [this](const Notification&) { refreshMessageList(); }, this);
    setNavigationTitle("会 话", Color::whiteColor());
}

void TKChatListViewController::viewWillAppear(bool animated) {
    TKConversationListScreen::viewWillAppear(animated);
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, false);
    // The user looks at messaging: a connection that was lost is tried now,
    // not at the next back-off check.
    TKIM::sharedTKIM()->connectIfOffline();
    refreshMessageList();
    // Once this list is back on screen, refreshLists no longer refreshes a group list that was
    // pushed earlier.
    currentGroupListView = nullptr;
}

void TKChatListViewController::refreshMessageList() {
    // A view given from outside has no table to fill.
    if (!isViewLoaded() || !conversationListView) return;
    getAllMessageFromServer();
    conversationListView->reloadData();
}

void TKChatListViewController::getAllMessageFromServer() {
    // A conversation with no latest message is kept. Any other conversation stays only if its
    // latest message is one of the listed content kinds.
    conversationStore = TKIM::sharedTKIM()->getConversationList({1, 2, 3, 6});
    std::erase_if(conversationStore, [](const std::shared_ptr<TKConversation>& c) {
        const auto& m = c->lastestMessage;
        if (!m) return false;
        return !(
            TKMessageUtility::isExactly<TKTextMessage>(m) || TKMessageUtility::isExactly<TKImageMessage>(m) ||
            TKMessageUtility::isExactly<TKVoiceMessage>(m) || TKMessageUtility::isExactly<TKRichContentMessage>(m) ||
            TKMessageUtility::isExactly<TKLocationMessage>(m) ||
            TKMessageUtility::isExactly<TKDiscussionNotification>(m) ||
            TKMessageUtility::isExactly<TKInformationNotificationMessage>(m) ||
            TKMessageUtility::isExactly<TKVoipCallMessage>(m) || TKMessageUtility::isExactly<TKVoipAcceptMessage>(m) ||
            TKMessageUtility::isExactly<TKVoipFinishMessage>(m));
    });
    // Folding runs after the filter, so a group whose latest message was filtered out adds nothing
    // to the folded unread count.
    refreshGroupListData();
    if (conversationStore.empty())
        showConversationStoreEmptyView();
    else
        dismissConversationStoreEmptyView();
}

void TKChatListViewController::refreshGroupListData() {
    std::shared_ptr<TKConversation> kept;
    std::int64_t unread = 0;
    // The index advances only past a kept element, because erase shifts the next one into slot i.
    // For example, [G1 (2 unread), P, G2 (3 unread)] keeps G1, skips P and erases G2, and G1's
    // count becomes 5.
    for (std::size_t i = 0; i < conversationStore.size();) {
        auto& c = conversationStore[i];
        if (c->conversationType != TKConversationTypeGroup) {
            ++i;
            continue;
        }
        unread += c->unreadMessageCount;
        if (!kept) {
            kept = c;
            ++i;
        } else {
            conversationStore.erase(conversationStore.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // The sum is written into the kept conversation object itself, replacing its own count.
    if (kept) kept->unreadMessageCount = unread;
}

std::string TKChatListViewController::formatPhraseByRules(const TKConversation& conversation) {
    // The draft is only checked when there is a latest message, so a conversation with a draft but
    // no message shows an empty phrase. A message with no localized description also yields "".
    if (!conversation.lastestMessage) return {};
    if (!conversation.draft.empty()) return "［草稿］";
    return TKMessageUtility::localizedDescription(conversation.lastestMessage).value_or("");
}

void TKChatListViewController::onSelectedTableRow(const std::shared_ptr<TKConversation>& conversation) {
    if (conversation->conversationType == TKConversationTypeGroup) {
        // The pushed group list is kept so that received messages can refresh it too, through
        // refreshLists.
        currentGroupListView = std::make_shared<TKGroupListViewController>();
        pushNext(currentGroupListView);
        return;
    }
    TKConversationListScreen::onSelectedTableRow(conversation);
}

void TKChatListViewController::menuChooseIndex(std::int64_t row, std::int64_t index) {
    hideMenuActive(true);
    // A row index outside the current store is ignored, since the store may have been re-read
    // after the menu opened.
    if (row < 0 || static_cast<std::size_t>(row) >= conversationStore.size()) return;
    auto conversation = conversationStore[static_cast<std::size_t>(row)];
    auto& client = TKIMClient::sharedTKIMClient();
    if (index == 1) {
        // The folded group row is its first group's conversation: only that
        // one goes.
        client.removeConversation(conversation->conversationType, conversation->targetId);
        // The row leaves the store before deleteRows, so the table's row count already matches
        // when the deletion is animated.
        conversationStore.erase(conversationStore.begin() + static_cast<std::ptrdiff_t>(row));
        conversationListView->deleteRows({IndexPath{0, static_cast<int>(row)}}, RowAnimation::Left);
        if (conversationStore.empty()) showConversationStoreEmptyView();
        conversationListView->reloadData();
    } else if (index == 0) {
        // The local flag is flipped after the client call, and the whole list is then re-read, so
        // the row lands wherever the store now orders it.
        client.setConversationToTop(conversation->conversationType, conversation->targetId, !conversation->isTop);
        conversation->isTop = !conversation->isTop;
        refreshMessageList();
    }
}

void TKChatListViewController::rightBarButtonItemPressed() {
    auto picker = std::make_shared<TKSelectPersonViewController>();
    picker->isMultiSelect = true;
    picker->delegate = self<TKChatListViewController>();
    auto nav = std::make_shared<NavigationController>(picker);
    // The picker's navigation bar copies this screen's bar background, when this screen is inside
    // a navigation controller.
    if (auto* own = navigationController())
        nav->navigationBar()->backgroundImage = own->navigationBar()->backgroundImage;
    presentViewController(nav, true);
}

void TKChatListViewController::didSelectedPersons(const std::vector<std::shared_ptr<TKUserInfo>>& persons) {
    // An empty selection does nothing.
    if (persons.size() == 1)
        startPrivateChat(persons[0]);
    else if (persons.size() > 1)
        startDiscussionChat(persons);
}

void TKChatListViewController::startPrivateChat(const std::shared_ptr<TKUserInfo>& person) {
    if (!person) return;
    openChat(person->userId, TKConversationTypePrivate, person->name());
}

void TKChatListViewController::startDiscussionChat(const std::vector<std::shared_ptr<TKUserInfo>>& persons) {
    std::string name;
    std::vector<std::string> ids;
    for (auto& p : persons) {
        if (!p) continue;
        // Names are joined by commas: picking "Ann" and "Bo" gives "Ann,Bo". Null entries add
        // neither a name nor an id.
        name += (name.empty() ? "" : ",") + p->name();
        ids.push_back(p->userId);
    }
    TKIMClient::sharedTKIMClient().createDiscussion(
        name, ids,
        [created = guardedOnMain<TKChatListViewController>(
             [](TKChatListViewController& s, const std::shared_ptr<TKDiscussion>& d) {
                 s.conversationListView->reloadData();
                 s.openChat(d->discussionId, TKConversationTypeDiscussion, d->discussionName);
             })](std::shared_ptr<TKDiscussion> d) {
            // A null discussion is ignored. guardedOnMain runs the reload and opening on the main
            // thread, and only while the screen exists.
            if (d) created(d);
        },
        [](std::int32_t code) {
            // A code of 0 shows nothing. Any other code shows the failure alert on the main
            // thread, independent of whether the screen still exists.
            if (code == 0) return;
            postToMain([] {
                auto alert = std::make_shared<AlertView>("", "创建讨论组失败", std::weak_ptr<AlertViewDelegate>(),
                                                         std::nullopt, std::vector<std::string>{"确定"});
                alert->show();
            });
        });
}

void TKChatListViewController::onReceivedMessageNotification(const std::shared_ptr<TKMessage>& message,
                                                             std::int64_t left) {
    // A call message opens the call screen only when no call is running. It returns before the
    // batch handling, so it never refreshes the list.
    if (TKMessageUtility::isExactly<TKVoipCallMessage>(message->content) && !TKKitUtility::getIsVoipRunningOrNot()) {
        openVoipViewWithMessage(message);
        return;
    }
    using List = TKChatListViewController;
    // The guarded lambda is built and called at once; its body runs on the main thread. For a
    // batch counting left 3, 2, 1, 0: message 3 schedules a refresh one second later, messages 2
    // and 1 find it pending and add nothing, and message 0 cancels it and refreshes immediately.
    if (left != 0) {
        // A batch reloads at its last message; a long one (thousands pulled
        // after days away, delivered paced) also shows what is stored so far,
        // once a second while it lasts, so no conversation waits for its end.
        guardedOnMain<List>([](List& s) {
            if (!s.batchRefresh_.pending())
                s.batchRefresh_ = platform::callAfter(kBatchRefreshSeconds, s.guarded(&List::refreshLists));
        })();
        return;
    }
    guardedOnMain<List>([](List& s) {
        s.batchRefresh_.cancel();
        s.refreshLists();
    })();
}

void TKChatListViewController::refreshLists() {
    refreshMessageList();
    // A group list pushed from the folded row is refreshed along with this list.
    if (currentGroupListView) currentGroupListView->refreshGroupList();
}

void TKChatListViewController::openVoipViewWithMessage(const std::shared_ptr<TKMessage>& message) {
    TKIM::invokeVoIPCall(self<TKChatListViewController>(), message);
}
