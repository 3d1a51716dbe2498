/*
 * Runs one conversation's settings screen. viewDidLoad builds the rows by type (createCellArray)
 * and starts type-specific loading (getSettingInfo). It then makes the grouped table, with the
 * member grid as its header and, for discussions (type 2), a leave footer. Library answers come
 * back through guardedOnMain wrappers that hand the lambda this screen as `me`. Discussion answers
 * go through initViewData, which rebuilds the tiles and header, or needUpdateDiscussionInfo, which
 * also refreshes the name, invite switch and targetId. Rows, switches, tiles and action sheets are
 * told apart by the Tag values in their tag fields.
 */
#include "messaging/kit/TKChatSettingViewController.h"

#include <algorithm>
#include <typeinfo>

#include "messaging/kit/TKChatListViewController.h"
#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKKitDataCenter.h"
#include "messaging/kit/TKKitUtility.h"
#include "messaging/lib/TKIMClient.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

using namespace platform;

namespace {

using ChatSettings = TKChatSettingViewController;
using SettingsDiscussion = std::shared_ptr<TKDiscussion>;

}  // namespace

std::shared_ptr<TKChatSettingViewController> TKChatSettingViewController::settingsFor(const std::string& targetId,
                                                                                      std::uint64_t type) {
    // Only records target and type; nothing loads until viewDidLoad.
    auto screen = std::make_shared<TKChatSettingViewController>();
    screen->targetId = targetId;
    screen->conversationType = type;
    return screen;
}

bool TKChatSettingViewController::isDiscussionLayout() const {
    // Types 1, 3 and 5 have their own layouts; 2 and every other value take the discussion rows,
    // as in createCellArray.
    return conversationType != 1 && conversationType != 3 && conversationType != 5;
}

std::string TKChatSettingViewController::currentUserId() const {
    return TKKitDataCenter::shareData()->currentUserId();
}

void TKChatSettingViewController::configureNavigationBar() {
    auto back = std::make_shared<Button>(Rect(0, 6, 22, 22), ButtonType::Custom);
    back->setImage(TKKitUtility::imageNamed("navigator_btn_back"));
    back->addTarget(self<TKChatSettingViewController>(), &TKChatSettingViewController::return_, TouchUpInside);
    navigationItem().leftBarButtonItem = BarButtonItem::withCustomView(back);
}

void TKChatSettingViewController::viewDidLoad() {
    TKBasicViewController::viewDidLoad();
    setNavigationTitle("设置", Color::whiteColor());
    // createCellArray must run before getSettingInfo: the discussion answer writes
    // discussionNameLabel and fetchNotificationStatus needs messageControl, both made there.
    createCellArray();
    iconArray.clear();
    // For a private chat this builds the grid at once, before tableView exists, so initViewData
    // cannot set the header itself and the line below does; a discussion gets its header later,
    // other types none.
    getSettingInfo();
    // As large as the view is when it shows (below the bar), not as when it loads.
    tableView = make<TableView>(view()->bounds(), TableViewStyle::Grouped);
    tableView->autoresizingMask = Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight;
    tableView->dataSource = self<TKChatSettingViewController>();
    tableView->delegate = self<TKChatSettingViewController>();
    view()->addSubview(tableView);
    tableView->setTableHeaderView(OuterHeadPadView);
    // Only type 2 gets the leave footer, not the other types that share the discussion rows; the
    // button is inset 21 on each side.
    if (conversationType == 2) {
        const double W = Screen::applicationFrame().width();
        auto footer = make<View>(Rect(0, 0, W, 45));
        auto leave = make<Button>(Rect(21, 0, view()->bounds().width() - 42, 45), ButtonType::Custom);
        leave->tag = kLeaveButton;
        leave->setBackgroundImage(TKKitUtility::imageNamed("red_background"));
        leave->setTitle("删除并退出");
        leave->addTarget(self<TKChatSettingViewController>(), &TKChatSettingViewController::leaveButtonPressed,
                         TouchUpInside);
        footer->addSubview(leave);
        tableView->setTableFooterView(footer);
    }
}

std::shared_ptr<TableViewCell> TKChatSettingViewController::row(const std::string& title, int tag,
                                                                std::shared_ptr<Switch> control) {
    auto cell = make<TableViewCell>(CellStyle::Default);
    cell->tag = tag;
    auto label = make<Label>(Rect(10, 2, 140, 40));
    label->font = Font::system(15);
    label->backgroundColor = Color::clear();
    label->text = title;
    cell->contentView()->addSubview(label);
    // A switch passed in becomes the accessory, carries the row's tag so switchAction knows which
    // one changed, and makes the row unselectable.
    if (control) {
        control->setFrame(Rect(240, 5, 90, 35));
        control->tag = tag;
        control->addTarget(self<TKChatSettingViewController>(), &TKChatSettingViewController::switchAction,
                           ValueChanged);
        cell->accessoryView = control;
        cell->selectionStyle = CellSelectionStyle::None;
    }
    return cell;
}

void TKChatSettingViewController::createCellArray() {
    cellArray.clear();
    TopControl = make<Switch>();
    auto stored = TKIMClient::sharedTKIMClient().getConversation(conversationType, targetId);
    // The pin switch starts from the stored conversation, off when there is none; messageControl
    // stays off until fetchNotificationStatus answers.
    TopControl->setOn(stored && stored->isTop);
    messageControl = make<Switch>();
    auto pin = row("置顶聊天", kPinSwitch, TopControl);
    auto notify = row("新消息通知", kNotifySwitch, messageControl);
    // Private and group chats get three rows; customer service (5) gets two, leaving out the pin
    // row built above; every other type gets five.
    if (conversationType == 1 || conversationType == 3) {
        cellArray = {pin, notify, row("清空聊天记录", kClearRow)};
        return;
    }
    if (conversationType == 5) {
        cellArray = {notify, row("清空客服记录", kClearRow)};
        return;
    }
    auto name = row("讨论组名称", kNameRow);
    name->accessoryType = CellAccessory::DisclosureIndicator;
    // The name label is 90 wide and ends 30 from the right edge: x 200 in a 320-wide view.
    discussionNameLabel = make<Label>(Rect(view()->bounds().width() - 90 - 30, 2, 90, 40));
    discussionNameLabel->font = Font::system(15);
    discussionNameLabel->textAlignment = TextAlignment::Center;
    discussionNameLabel->backgroundColor = Color::clear();
    discussionNameLabel->text = "讨论组";
    name->contentView()->addSubview(discussionNameLabel);
    inviteControl = make<Switch>();
    cellArray = {name, pin, notify, row("开放成员邀请", kInviteRow, inviteControl), row("清空聊天记录", kClearRow)};
}

void TKChatSettingViewController::getSettingInfo() {
    switch (conversationType) {
        case 1:
            // A private chat's grid holds only the peer and is built synchronously.
            initViewData({targetId});
            break;
        case 2:
            // Failures are ignored, and a null answer changes nothing.
            TKIMClient::sharedTKIMClient().getDiscussion(
                targetId,
                [loaded = guardedOnMain<ChatSettings>([](ChatSettings& me, const SettingsDiscussion& d) {
                     me.discussionInfo = d;
                     me.discussionNameLabel->text = d->discussionName;
                     me.initViewData(d->memberIdList);
                     me.setInviteSwitch(d->inviteStatus);
                     // Only the creator keeps the invite row; the reload keeps the table's row
                     // count in step with cellArray.
                     if (d->creatorId != me.currentUserId()) {
                         std::erase_if(me.cellArray, [](auto& c) { return c->tag == kInviteRow; });
                         if (me.tableView) me.tableView->reloadData();
                     }
                 })](SettingsDiscussion d) {
                    if (d) loaded(d);
                },
                [](std::int32_t) {});
            break;
        case 3:
            // Group and customer service only retitle and read the notification status; other
            // types load nothing.
            setNavigationTitle("群消息设置", Color::whiteColor());
            fetchNotificationStatus();
            break;
        case 5:
            setNavigationTitle("客服消息设置", Color::whiteColor());
            fetchNotificationStatus();
            break;
        default:
            break;
    }
}

void TKChatSettingViewController::setInviteSwitch(std::int32_t inviteStatus) {
    if (!inviteControl) return;
    // 0 turns the switch on, 1 off; any other value leaves it as it is.
    if (inviteStatus == 0) inviteControl->setOn(true);
    if (inviteStatus == 1) inviteControl->setOn(false);
}

void TKChatSettingViewController::fetchNotificationStatus() {
    // messageControl exists only after createCellArray.
    if (!messageControl) return;
    TKIMClient::sharedTKIMClient().getConversationNotificationStatus(
        conversationType, targetId,
        guardedOnMain<ChatSettings>([](ChatSettings& me, bool notify) { me.messageControl->setOn(notify); }),
        [](std::int32_t) {});
}

void TKChatSettingViewController::initViewData(const std::vector<std::string>& userIds) {
    // Each call drops the old tiles and grid views first, so a member change replaces the header
    // instead of stacking a second one.
    iconArray.clear();
    if (HeadsPadView) HeadsPadView->removeFromSuperview();
    if (OuterHeadPadView) OuterHeadPadView->removeFromSuperview();
    HeadsPadView.reset();
    OuterHeadPadView.reset();
    const auto me = self<TKChatSettingViewController>();
    // Tiles are appended in call order (members, then the add tile, then the delete tile), and
    // each reports taps to headIconClicked through this screen.
    auto tile = [&](const std::string& name, const std::string& picture, const std::string& id) {
        auto t = make<SettingMemberTile>(Rect(0, 0, kTileWidth, kTileHeight), name, picture, id);
        t->delegate = me;
        t->setPortraitStyle(portraitStyle);
        iconArray.push_back(t);
        return t;
    };
    // Each member tile starts with its id as name and the default portrait before lookUp.
    for (auto& id : userIds) tile(id, "default_portrait", id)->lookUp();
    const bool creator = discussionInfo && discussionInfo->creatorId == currentUserId();
    const bool open = discussionInfo && discussionInfo->inviteStatus == 0;
    // A private chat always gets an add tile; a discussion only while inviteStatus is 0 or for its
    // creator. Without discussionInfo both flags are false.
    if (conversationType == 1 || (conversationType == 2 && (open || creator))) {
        auto add = tile("", "add_members", "");
        add->type = 1;
        add->tag = kAddTile;
        add->accessibilityLabel = "添加成员";
    }
    if (conversationType == 2 && creator) {
        auto remove = tile("", "delete_members", "");
        remove->type = 1;
        remove->tag = kDeleteTile;
        remove->accessibilityLabel = "删除成员";
    }

    const double W = Screen::applicationFrame().width();
    // Columns fit 75-wide tiles into W - 20, floored and kept at least 0; rows round up. W = 375:
    // 355 / 75 gives 4 columns of 88.75, so 6 tiles take 2 rows, a 180-high grid and a 200-high
    // header, and tile 5 lands at x 95.625, y 90.
    const auto columns = static_cast<std::size_t>(std::max(0.0, (W - 20) / kTileWidth));
    const std::size_t n = iconArray.size();
    // With no column there are no rows, and the placement loop is skipped.
    const std::size_t rows = columns == 0 ? 0 : (n + columns - 1) / columns;
    HeadsPadView = make<View>(Rect(10, 10, W - 20, kTileHeight * static_cast<double>(rows)));
    HeadsPadView->backgroundColor = Color::rgb(213, 213, 213);
    HeadsPadView->cornerRadius = 4;
    HeadsPadView->clipsToBounds = true;
    OuterHeadPadView = make<View>(Rect(0, 0, W, kTileHeight * static_cast<double>(rows) + 20));
    OuterHeadPadView->addSubview(HeadsPadView);
    if (columns > 0) {
        const double cellWidth = (W - 20) / static_cast<double>(columns);
        for (std::size_t k = 0; k < n; ++k) {
            const double column = static_cast<double>(k % columns);
            const double rowIndex = static_cast<double>(k / columns);
            iconArray[k]->setFrame(Rect((cellWidth - kTileWidth) / 2 + cellWidth * column, kTileHeight * rowIndex,
                                        kTileWidth, kTileHeight));
            HeadsPadView->addSubview(iconArray[k]);
        }
    }
    // tableView is null during viewDidLoad's own call, which sets the header itself.
    if (tableView) {
        tableView->setTableHeaderView(OuterHeadPadView);
        tableView->reloadData();
    }
    // Each rebuild rereads the notification status.
    fetchNotificationStatus();
}

std::shared_ptr<TableViewCell> TKChatSettingViewController::cellForRow(TableView&, IndexPath ip) {
    // at() throws std::out_of_range for a row past cellArray.
    return cellArray.at(static_cast<std::size_t>(ip.row));
}

void TKChatSettingViewController::didSelectRow(TableView& table, IndexPath ip) {
    table.deselectRow(ip, true);
    if (ip.row < 0 || ip.row >= static_cast<int>(cellArray.size())) return;
    const int tag = cellArray[static_cast<std::size_t>(ip.row)]->tag;
    // Clearing asks first through an action sheet tagged kClearRow; the name row opens the rename
    // screen with the name now shown.
    if (tag == kClearRow) {
        auto sheet = std::make_shared<ActionSheet>("清空聊天记录", self<TKChatSettingViewController>(), "取消", "确定");
        sheet->tag = kClearRow;
        sheet->showInView(view());
    } else if (tag == kNameRow) {
        renameDiscussionName(conversationType, targetId, discussionNameLabel ? discussionNameLabel->text : "");
    }
}

void TKChatSettingViewController::leaveButtonPressed() {
    auto sheet =
        std::make_shared<ActionSheet>("删除并且退出讨论组", self<TKChatSettingViewController>(), "取消", "确定");
    sheet->tag = kLeaveButton;
    sheet->showInView(view());
}

void TKChatSettingViewController::actionSheetClickedButton(ActionSheet& sheet, int index) {
    // Only the destructive button acts; the sheet's tag tells the clear sheet from the leave
    // sheet.
    if (index != sheet.destructiveButtonIndex()) return;
    if (sheet.tag == kClearRow) {
        // The notification is posted only when the history was cleared.
        if (TKIM::sharedTKIM()->clearMessages(conversationType, targetId))
            NotificationCenter::defaultCenter().post(
                KNotificationClearConversationMessage,
                std::shared_ptr<TKChatSettingViewController>(self<TKChatSettingViewController>()));
        return;
    }
    if (sheet.tag != kLeaveButton) return;
    // On success, with a stack such as [list, chat, settings], stack[size - 3] is the list; with
    // fewer than three screens nothing is popped.
    TKIMClient::sharedTKIMClient().quitDiscussion(
        targetId, guardedOnMain<ChatSettings>([](ChatSettings& me, const SettingsDiscussion&) {
            auto* nav = me.navigationController();
            if (!nav) return;
            const auto& stack = nav->viewControllers();
            if (stack.size() < 3) return;
            // The screen under the chat screen.
            nav->popToViewController(stack[stack.size() - 3].get(), true);
        }),
        [](std::int32_t) {});
}

void TKChatSettingViewController::switchAction(Control& control) {
    auto* toggle = dynamic_cast<Switch*>(&control);
    if (!toggle) return;
    const bool on = toggle->isOn();
    if (control.tag == kPinSwitch) {
        // Pinning goes through TKIM and is never reverted.
        TKIM::sharedTKIM()->setConversationToTop(conversationType, targetId, on);
    } else if (control.tag == kNotifySwitch) {
        // The library gets the inverse of the switch, and a refusal sets the switch back to its
        // prior state, !on.
        TKIMClient::sharedTKIMClient().setConversationNotificationStatus(
            conversationType, targetId, !on, [](bool) {},
            guardedOnMain<ChatSettings>([on](ChatSettings& me, std::int32_t) { me.messageControl->setOn(!on); }));
    } else if (control.tag == kInviteRow) {
        // The library gets the switch state itself; a refusal also sets it back.
        TKIMClient::sharedTKIMClient().setDiscussionInviteStatus(
            targetId, on, [] {},
            guardedOnMain<ChatSettings>([on](ChatSettings& me, std::int32_t) { me.inviteControl->setOn(!on); }));
    }
}

void TKChatSettingViewController::headIconClicked(SettingMemberTile& tile) {
    // Type 1 tiles are add and delete. Delete toggles the tip of every member tile but the current
    // user's, so a second tap hides them again.
    if (tile.type == 1) {
        if (tile.tag == kAddTile) return onAddButtonClicked(conversationType);
        if (tile.tag == kDeleteTile)
            for (auto& member : iconArray)
                if (member->type == 0 && member->userId != currentUserId()) member->changeDeleteTipVisiable();
        return;
    }
    // With its tip hidden a tap runs the portrait handler; with the tip shown it removes that
    // member, and the answer rebuilds the grid.
    if (tile.deleteTip->hidden) {
        auto& handler = TKKitDataCenter::shareData()->userPortraitclickBlock;
        // A member whose record has not come yet is handed on by its id.
        auto user = tile.userInfo ? tile.userInfo : TKUserInfo::initWithUserId(tile.userId, std::nullopt, std::nullopt);
        if (handler) handler(self<TKChatSettingViewController>(), user);
        return;
    }
    // Removing needs a loaded discussion.
    if (!discussionInfo) return;
    TKIMClient::sharedTKIMClient().removeMemberFromDiscussion(
        targetId, tile.userId,
        [updated = guardedOnMain<ChatSettings>([](ChatSettings& me, const SettingsDiscussion& d) {
             me.needUpdateDiscussionInfo(d);
         })](SettingsDiscussion d) {
            if (d) updated(d);
        },
        [](std::int32_t) {});
}

void TKChatSettingViewController::needUpdateDiscussionInfo(const std::shared_ptr<TKDiscussion>& discussion) {
    // A null discussion changes nothing; targetId follows the discussion's own id.
    if (!discussion) return;
    discussionInfo = discussion;
    initViewData(discussion->memberIdList);
    if (discussionNameLabel) discussionNameLabel->text = discussion->discussionName;
    setInviteSwitch(discussion->inviteStatus);
    targetId = discussion->discussionId;
}

void TKChatSettingViewController::didCreateDiscussion(const std::shared_ptr<TKDiscussion>&) {
    auto* nav = navigationController();
    if (!nav) return;
    // Pops to the first conversation list in the stack; with none, the screen stays.
    for (auto& screen : nav->viewControllers()) {
        // Exactly the kit's conversation list, not a screen built on it.
        if (!screen) continue;
        const auto& shown = *screen;
        if (typeid(shown) == typeid(TKChatListViewController)) {
            nav->popToViewController(screen.get(), true);
            return;
        }
    }
}

void TKChatSettingViewController::renameDiscussionName(std::uint64_t type, const std::string& target,
                                                       const std::string& oldName) {
    // Presented modally in its own navigation controller, borrowing this bar's background image;
    // the new name comes back through didRenameDiscussonName.
    auto rename = std::make_shared<TKRenameViewController>();
    rename->delegate = self<TKChatSettingViewController>();
    rename->targetId = target;
    rename->oldName = oldName;
    rename->conversationType = type;
    auto nav = std::make_shared<NavigationController>(rename);
    if (auto* own = navigationController())
        nav->navigationBar()->backgroundImage = own->navigationBar()->backgroundImage;
    presentViewController(nav, true);
}

void TKChatSettingViewController::didRenameDiscussonName(const std::string& name) {
    if (discussionNameLabel) discussionNameLabel->text = name;
}

void TKChatSettingViewController::onAddButtonClicked(std::uint64_t type) {
    // Only private chats (1) and discussions (2) can add. Mode 2 preselects every member but the
    // current user; mode 1 preselects the peer, whom didSelectedPersons reads first.
    if (type != 1 && type != 2) return;
    auto picker = std::make_shared<TKSelectPersonViewController>();
    picker->isMultiSelect = true;
    picker->delegate = self<TKChatSettingViewController>();
    if (type == 2) {
        picker->useMode = 2;
        if (discussionInfo)
            for (auto& id : discussionInfo->memberIdList)
                if (id != currentUserId()) picker->preSelectedUserIds.push_back(id);
        picker->discussionInfo_invite = discussionInfo;
    } else {
        picker->useMode = 1;
        picker->preSelectedUserIds = {targetId};
    }
    auto nav = std::make_shared<NavigationController>(picker);
    if (auto* own = navigationController())
        nav->navigationBar()->backgroundImage = own->navigationBar()->backgroundImage;
    presentViewController(nav, true);
}

void TKChatSettingViewController::didSelectedPersons(const std::vector<std::shared_ptr<TKUserInfo>>& persons,
                                                     TKSelectPersonViewController& picker) {
    std::vector<std::string> ids;
    // Mode 1 turns the private chat into a new discussion of the peer plus the chosen people.
    if (picker.useMode == 1) {
        if (picker.preSelectedUserIds.empty()) return;
        const std::string peer = picker.preSelectedUserIds.front();
        ids.push_back(peer);
        std::string name;
        std::shared_ptr<TKUserInfo> peerInfo;
        // Only an answer the provider gives at once.
        TKKitDataCenter::getUserInfoFromProviderWithUserId(
            peer, [&peerInfo](std::shared_ptr<TKUserInfo> u) { peerInfo = u; });
        // The name joins the peer's and the chosen names with commas: peer A with B and C gives
        // "A,B,C"; without a peer record it is "B,C", though the peer's id is still sent.
        if (peerInfo) name = peerInfo->name() + ",";
        for (std::size_t i = 0; i < persons.size(); ++i) {
            ids.push_back(persons[i]->userId);
            name += (i ? "," : "") + persons[i]->name();
        }
        TKIMClient::sharedTKIMClient().createDiscussion(
            name, ids, guardedOnMain<ChatSettings>([](ChatSettings& me, const SettingsDiscussion& d) {
                me.didCreateDiscussion(d);
            }),
            [failed = guardedOnMain<ChatSettings>([](ChatSettings&) {
                 std::make_shared<AlertView>("", "创建讨论组失败", std::weak_ptr<AlertViewDelegate>(), "确定")->show();
             })](std::int32_t code) {
                // The alert shows only for a nonzero code.
                if (code != 0) failed();
            });
        return;
    }
    // Mode 2 adds the chosen people to the loaded discussion, and the answer rebuilds the grid.
    if (picker.useMode != 2 || !discussionInfo) return;
    for (auto& p : persons) ids.push_back(p->userId);
    TKIMClient::sharedTKIMClient().addMemberToDiscussion(
        discussionInfo->discussionId, ids,
        [updated = guardedOnMain<ChatSettings>([](ChatSettings& me, const SettingsDiscussion& d) {
             me.needUpdateDiscussionInfo(d);
         })](SettingsDiscussion d) {
            if (d) updated(d);
        },
        [](std::int32_t) {});
}
