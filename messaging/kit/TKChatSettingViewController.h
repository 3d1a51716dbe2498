// The settings of one conversation ("设置"). By type:
// - private (1) and group (3): pin ("置顶聊天"), new-message notifications
//   ("新消息通知"), clear the history ("清空聊天记录"); a private chat also
//   shows the peer and an add tile that turns the chat into a discussion;
// - customer service (5): notifications and "清空客服记录";
// - discussion (2, and any other type): its name (opens the rename screen),
//   pin, notifications, open invitation ("开放成员邀请", the creator only),
//   clear, and "删除并退出" below; the member grid with an add tile (while
//   invitation is open, or for the creator) and, for the creator, a delete
//   tile that marks members to remove.
// Every change goes straight to the messaging library; a switch whose change
// the service refuses goes back. Clearing the history posts
// "KNotificationClearConversationMessage" with this screen as its object
// (a std::shared_ptr<TKChatSettingViewController>; its targetId and
// conversationType tell which conversation). A tapped member
// runs the application's portrait handler.
//
// Opened by the chat screen: settingsFor(target, type), pushed. Main thread
// only; the library's answers are moved to the main loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "messaging/kit/TKBasicViewController.h"
#include "messaging/kit/TKRenameViewController.h"
#include "messaging/kit/TKSelectPersonViewController.h"
#include "messaging/kit/detail/SettingMemberTile.h"
#include "messaging/lib/TKDiscussion.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/TableView.h"

inline constexpr const char* KNotificationClearConversationMessage = "KNotificationClearConversationMessage";

class TKChatSettingViewController : public TKBasicViewController,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate,
                                    public platform::ActionSheetDelegate,
                                    public SettingMemberTileDelegate,
                                    public RenameViewControllerDelegate,
                                    public TKSelectPersonViewControllerDelegate {
public:
    enum Tag : int {
        kAddTile = 100,
        kDeleteTile = 101,
        kPinSwitch = 1000,
        kClearRow = 1001,
        kLeaveButton = 1002,
        kNameRow = 1003,
        kNotifySwitch = 1004,
        kInviteRow = 1005,
    };
    static constexpr double kTileWidth = 75;
    static constexpr double kTileHeight = 90;

    // The settings of the conversation `targetId` of `conversationType`, for the chat screen to push.
    static std::shared_ptr<TKChatSettingViewController> settingsFor(const std::string& targetId,
                                                                    std::uint64_t conversationType);

    std::string targetId;
    std::uint64_t conversationType = 0;
    std::shared_ptr<TKDiscussion> discussionInfo;
    std::int64_t portraitStyle = 0;
    std::shared_ptr<platform::TableView> tableView;
    std::vector<std::shared_ptr<platform::TableViewCell>> cellArray;
    std::vector<std::shared_ptr<SettingMemberTile>> iconArray;
    std::shared_ptr<platform::View> HeadsPadView, OuterHeadPadView;
    std::shared_ptr<platform::Label> discussionNameLabel;
    std::shared_ptr<platform::Switch> TopControl, messageControl, inviteControl;

    void viewDidLoad() override;
    void configureNavigationBar() override;

    void getSettingInfo();
    // Rebuilds the grid from the members' ids.
    void initViewData(const std::vector<std::string>& userIds);
    void createCellArray();
    void needUpdateDiscussionInfo(const std::shared_ptr<TKDiscussion>& discussion);
    void didCreateDiscussion(const std::shared_ptr<TKDiscussion>& discussion);
    void renameDiscussionName(std::uint64_t type, const std::string& target, const std::string& oldName);
    void onAddButtonClicked(std::uint64_t type);
    void switchAction(platform::Control& control);
    void leaveButtonPressed();

    void headIconClicked(SettingMemberTile& tile) override;
    void didRenameDiscussonName(const std::string& name) override;
    void didSelectedPersons(const std::vector<std::shared_ptr<TKUserInfo>>& persons,
                            TKSelectPersonViewController& picker) override;
    void actionSheetClickedButton(platform::ActionSheet& sheet, int index) override;

    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(cellArray.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath ip) override;
    void didSelectRow(platform::TableView&, platform::IndexPath) override;

private:
    bool isDiscussionLayout() const;
    std::string currentUserId() const;
    void fetchNotificationStatus();
    void setInviteSwitch(std::int32_t inviteStatus);
    std::shared_ptr<platform::TableViewCell> row(const std::string& title, int tag,
                                                 std::shared_ptr<platform::Switch> control = nullptr);
};
