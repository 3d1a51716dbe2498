// The kit's conversation list, the base of the Message tab: one row per
// stored conversation (private, discussion, group and the one-to-one type 6)
// in the store's order, every group conversation folded into one row
// "我的群组" that adds up their unread counts and opens the group list. Rows
// are read again on every appearance, on return to the foreground, after a
// conversation was removed, after the last message of every received batch
// and after pinning. A row's menu pins or deletes it; deleting the folded
// group row removes the one group conversation the row is (the first in the
// store's order): the other groups fold into the row again at the next
// reading, and each is deleted from the group list. A fresh call
// message (under 60 s) opens the incoming-call screen through the kit
// facade (TKIM::invokeVoIPCall) when the calls layer has provided one.
//
// Main thread only; the received-message and status notifications come on
// the library's threads and are moved to the main loop.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "messaging/kit/TKSelectPersonViewController.h"
#include "messaging/kit/detail/ConversationListScreen.h"
#include "messaging/lib/TKMessage.h"
#include "messaging/lib/TKUserInfo.h"
#include "platform/RunLoop.h"

class TKGroupListViewController;

class TKChatListViewController : public TKConversationListScreen, public TKSelectPersonViewControllerDelegate {
public:
    TKChatListViewController();
    ~TKChatListViewController() override;

    std::vector<std::shared_ptr<TKConversation>> conversationStore;
    std::shared_ptr<TKGroupListViewController> currentGroupListView;

    std::vector<std::shared_ptr<TKConversation>>& rows() override { return conversationStore; }
    std::string formatPhraseByRules(const TKConversation& conversation) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void refreshMessageList();
    void refreshChatListView() { refreshMessageList(); }
    void getAllMessageFromServer();
    void refreshGroupListData();

    void onSelectedTableRow(const std::shared_ptr<TKConversation>& conversation) override;
    void menuChooseIndex(std::int64_t row, std::int64_t index) override;

    // The add button: the person picker (several people may be picked); the
    // Message tab opens its contacts instead.
    virtual void rightBarButtonItemPressed();
    // The people picked for a new chat: one opens a private chat, more a discussion.
    void didSelectedPersons(const std::vector<std::shared_ptr<TKUserInfo>>& persons);
    void didSelectedPersons(const std::vector<std::shared_ptr<TKUserInfo>>& persons,
                            TKSelectPersonViewController& picker) override {
        didSelectedPersons(persons);
    }
    void startPrivateChat(const std::shared_ptr<TKUserInfo>& person);
    void startDiscussionChat(const std::vector<std::shared_ptr<TKUserInfo>>& persons);

    void onReceivedMessageNotification(const std::shared_ptr<TKMessage>& message, std::int64_t left);
    void openVoipViewWithMessage(const std::shared_ptr<TKMessage>& message);
    void configureNavigationBar() override;

    // How long a batch of received messages (a pull of missed messages,
    // delivered one by one) may run before the list shows what is stored so
    // far; the batch's last message refreshes it at once.
    static constexpr double kBatchRefreshSeconds = 1.0;

protected:
    std::string cellIdentifier() const override { return "com.tokalo.imkit.chatlist.cell"; }

private:
    // Main thread: the refresh due while a batch is still arriving.
    platform::DelayedCall batchRefresh_;
    void refreshLists();
};
