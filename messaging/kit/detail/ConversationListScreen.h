// What the conversation list and the group list share: the table of
// conversation rows (ConversationListItemCell), the swipe menus with the
// overlay that blocks other touches while one is open, the network header,
// the offline alert, the empty-list picture and opening a row's chat.
//
// Main thread only; connection statuses arrive from the library's threads
// and are moved to the main loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "messaging/kit/ConversationListItemCell.h"
#include "messaging/kit/TKBasicViewController.h"
#include "messaging/lib/TKConversation.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"

class TKChatViewController;

class TKConversationListScreen : public TKBasicViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate,
                                 public menuActionDelegate,
                                 public OverLayViewDelegate,
                                 public platform::AlertViewDelegate {
public:
    static constexpr int kEmptyViewTag = 1999;
    static constexpr int kOfflineAlertTag = 2000;
    static constexpr int kNetworkHeaderTag = 3000;
    static constexpr int kNetworkHeaderTextTag = 3001;
    static constexpr const char* kNetworkUnavailableText = "网络连接不可用，请设置网络。";
    // Connections are cut because the messages missed meanwhile come in one
    // answer larger than the transport takes (status 10).
    static constexpr const char* kBacklogTooLargeText = "离线消息过多，暂时无法接收，稍后重试";
    static constexpr double kHeaderHeight = 33;

    std::shared_ptr<platform::TableView> conversationListView;
    std::int64_t portraitStyle = 0;
    std::shared_ptr<ConversationListItemCell> activeCell;
    bool isEditing = false;
    std::shared_ptr<OverLayView> overLayView;
    std::int64_t isAllowScroll = 1;
    std::int64_t editingCellNum = 0;

    void setPortraitStyle(std::int64_t style) { portraitStyle = style; }

    // ---- rows (subclasses fill them)
    virtual std::vector<std::shared_ptr<TKConversation>>& rows() = 0;
    // The second line of a row.
    virtual std::string formatPhraseByRules(const TKConversation& conversation) = 0;

    // ---- table
    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(rows().size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, platform::IndexPath ip) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override { return 65; }
    std::optional<platform::IndexPath> willSelectRow(platform::TableView& table, platform::IndexPath ip) override;
    void didSelectRow(platform::TableView& table, platform::IndexPath ip) override;
    virtual void onSelectedTableRow(const std::shared_ptr<TKConversation>& conversation);

    // ---- open chat screens kept by the data centre
    std::shared_ptr<TKChatViewController> getChatController(const std::string& targetId, std::uint64_t type);
    void addChatController(const std::shared_ptr<TKChatViewController>& chat);
    // The kept or a new registered chat screen for the conversation, pushed.
    void openChat(const std::string& targetId, std::uint64_t type, const std::string& title);

    // ---- menus
    void tableMenuDidShowInCell(ConversationListItemCell& cell) override;
    void tableMenuWillShowInCell(ConversationListItemCell& cell) override { tableMenuDidShowInCell(cell); }
    void tableMenuDidHideInCell(ConversationListItemCell& cell) override;
    void tableMenuWillHideInCell(ConversationListItemCell& cell) override { tableMenuDidHideInCell(cell); }
    void deleteCell(ConversationListItemCell& cell) override;
    void setIsEditing(bool editing);
    void hideMenuActive(bool);
    std::shared_ptr<platform::View> overLayView_didHitPoint(OverLayView& overlay, platform::Point point) override;

    // ---- connection state
    // 1 shows the network header, 10 shows it with the backlog notice, 3 to
    // 5 hide it, 6 asks to reconnect.
    void responseConnectionStatus(std::int64_t status);
    void showNetworkStatus(const char* text = kNetworkUnavailableText);
    void hideNetworkStatus();
    void removeNetAlert();
    void alertViewClickedButton(platform::AlertView& alert, int index) override;
    // Makes this screen the library's status listener (the library keeps
    // one: the list that appeared last hears the statuses, on the main
    // loop); popped, a list hears none any more.
    void attachStatus();
    void detachStatusWhenPopped();

    // ---- empty state
    void showConversationStoreEmptyView();
    void dismissConversationStoreEmptyView();
    // True when the subclass draws its own empty state.
    virtual bool showCustomEmptyBackView() { return false; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void configureNavigationBar() override;
    // The left bar button: back when the screen was pushed.
    void leftBarButtonItemPressed() override;

protected:
    virtual std::string cellIdentifier() const = 0;

private:
    class StatusRelay;
    std::shared_ptr<StatusRelay> statusRelay_;

protected:
    // Group rows show each group's own name.
    virtual bool showsGroupNames() const { return false; }
};
