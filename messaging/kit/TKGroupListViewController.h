// The list of the user's group conversations, opened from the conversation
// list's folded group row: each row shows its group's own name and opens
// the group's chat; its menu pins or deletes it. It reloads from the store
// when it comes on screen, on return to the foreground and when the
// conversation list tells it a message arrived. While it is in a navigation
// stack it receives the library's connection statuses (network header,
// offline alert); once popped it no longer does.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "messaging/kit/detail/ConversationListScreen.h"

class TKGroupListViewController : public TKConversationListScreen {
public:
    TKGroupListViewController();
    ~TKGroupListViewController() override;

    std::vector<std::shared_ptr<TKConversation>> groupStore;

    std::vector<std::shared_ptr<TKConversation>>& rows() override { return groupStore; }
    std::string formatPhraseByRules(const TKConversation& conversation) override;

    void refreshGroupList();
    void fetchGroupListData(const std::vector<std::shared_ptr<TKConversation>>& conversations);
    void menuChooseIndex(std::int64_t row, std::int64_t index) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

protected:
    std::string cellIdentifier() const override { return "conversationItemCell"; }
    bool showsGroupNames() const override { return true; }
};
