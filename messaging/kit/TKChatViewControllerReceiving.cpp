// The chat screen: what it observes, what arrives while it is open, the
// unread badge on its back button and the copy/delete menu.
#include "messaging/kit/TKChatViewController.h"

#include <algorithm>

#include "messaging/kit/TKChatSettingViewController.h"
#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKKitDataCenter.h"
#include "messaging/kit/TKMessageUtility.h"
#include "messaging/kit/TKTextMessageCell.h"
#include "messaging/lib/TKRichContentMessage.h"
#include "messaging/lib/TKTextMessage.h"
#include "messaging/lib/TKVoiceMessage.h"
#include "platform/services/Pasteboard.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/NavigationController.h"

using namespace platform;

bool TKChatViewController::isShown() {
    return isViewLoaded() && isAppearing() && view()->window() != nullptr;
}

bool TKChatViewController::listsMessage(const std::shared_ptr<TKMessage>& message) const {
    return message && conversionDataSource && message->conversationType == conversationType &&
           message->targetId == currentTarget && conversionDataSource->indexOfMessage(message->messageId) >= 0;
}

void TKChatViewController::observeNotifications() {
    // Every live chat screen hears these (one kept alive by a send in
    // flight too): each answers only for its own rows, and only while it
    // shows. The blocks hold the screen weakly: the centre may run a block
    // after the screen began to go.
    auto& center = NotificationCenter::defaultCenter();
    using Chat = TKChatViewController;
    center.addObserver(tkchat::kPreviewPicture, guarded<Chat>([](Chat& s, const Notification& n) {
                           auto* m = std::any_cast<std::shared_ptr<TKMessage>>(&n.object);
                           if (!m || !s.isShown() || !s.listsMessage(*m)) return;
                           s.showPreviewPicture(*m);
                       }),
                       this);
    center.addObserver(tkchat::kLongPressed, guarded<Chat>([](Chat& s, const Notification& n) {
                           auto* cell = std::any_cast<std::shared_ptr<TKMessageCell>>(&n.object);
                           if (!cell || !*cell || !s.isShown() || !s.conversionDataSource) return;
                           const auto& cells = s.conversionDataSource->chatCellRepository;
                           if (std::find(cells.begin(), cells.end(), *cell) == cells.end()) return;
                           s.showPopupMenu(*cell);
                       }),
                       this);
    center.addObserver(tkchat::kResendMessage, guarded<Chat>([](Chat& s, const Notification& n) {
                           auto* m = n.info<std::shared_ptr<TKMessage>>("message");
                           if (!m || !s.isShown() || !s.listsMessage(*m)) return;
                           s.resendMessage(*m);
                       }),
                       this);
    center.addObserver(
        tkchat::kClearConversation, guarded<Chat>([](Chat& s, const Notification& n) {
            // The settings screen covering the chat posts itself: its
            // target and type say which conversation was cleared.
            if (auto* settings = std::any_cast<std::shared_ptr<TKChatSettingViewController>>(&n.object)) {
                if (*settings) s.clearCurrentConversationMessage((*settings)->targetId, (*settings)->conversationType);
                return;
            }
            auto* target = n.info<std::string>("targetId");
            auto* type = n.info<std::uint64_t>("conversationType");
            if (target && type) s.clearCurrentConversationMessage(*target, *type);
        }),
        this);
    center.addObserver(tkchat::kPortraitTapped, guarded<Chat>([](Chat& s, const Notification& n) {
                           auto block = TKKitDataCenter::shareData()->userPortraitclickBlock;
                           auto* user = std::any_cast<std::shared_ptr<TKUserInfo>>(&n.object);
                           if (block && s.isShown()) block(s.self<Chat>(), user ? *user : nullptr);
                       }),
                       this);
    center.addObserver(kApplicationDidEnterBackgroundNotification,
                       guarded<Chat>([](Chat& s, const Notification&) { s.voiceRecordButtonTouchUpOutside(); }), this);
    center.addObserver(tkchat::kKitSendMessage, guarded<Chat>([](Chat& s, const Notification& n) {
                           auto* content = std::any_cast<std::shared_ptr<TKMessageContent>>(&n.object);
                           if (s.isShown() && content && TKMessageUtility::isExactly<TKRichContentMessage>(*content))
                               s.sendRichContentMessage(*content);
                       }),
                       this);
}

// ---- receiving

void TKChatViewController::onReceivedMessage(const std::shared_ptr<TKMessage>& message) {
    if (!message) return;
    if (message->conversationType != conversationType || message->targetId != currentTarget) {
        showUnreadMessageCountOnNavigation();
        return;
    }
    if (!conversionDataSource) return;
    // Whether the list follows the new message is judged as it stood.
    const bool follow = currentBottomBarStatus() != 0 || isAtTheBottomOfTableView();
    const std::size_t before = conversionDataSource->chatCellRepository.size();
    conversionDataSource->addMessage(message);
    applyRemovedMemberTest(*message);
    ringIfFreshCall(message);
    // No read mark per received message (it visits the whole conversation in
    // the store): the chat is marked read when it appears and when it leaves.
    // The new row is laid out alone, whatever the rows above it: a message
    // costs the same at the tenth row as at the ten-thousandth.
    const std::size_t rows = conversionDataSource->chatCellRepository.size();
    if (rows > before) chatListTableView->insertRows({IndexPath{0, static_cast<int>(before)}}, RowAnimation::None);
    if (follow && rows > 0)
        chatListTableView->scrollToRow(IndexPath{0, static_cast<int>(rows) - 1}, ScrollPosition::Bottom, false);
    // Added below what shows (the parent scrolled up): its cell may go.
    if (rows > before && !chatListTableView->cellForRow(IndexPath{0, static_cast<int>(before)}))
        conversionDataSource->rowOutOfView(before);
}

void TKChatViewController::showUnreadMessageCountOnNavigation() {
    if (!enableUnreadBadge || conversationType == 4 || conversationType == 5) return;
    if (leftBtnBubbleTip) leftBtnBubbleTip->removeFromSuperview();
    leftBtnBubbleTip.reset();
    if (!backButton_) return;
    // What arrived in this open chat is read when it leaves: the other
    // conversations are counted.
    auto& client = TKIMClient::sharedTKIMClient();
    std::int64_t n = client.getTotalUnreadCount();
    if (isAppearing()) n -= std::max<std::int64_t>(0, client.getUnreadCount(conversationType, currentTarget));
    if (n <= 0) return;
    leftBtnBubbleTip = BadgeView::attachedTo(backButton_);
    leftBtnBubbleTip->setCount(n);
}

void TKChatViewController::showPopupMenu(const std::shared_ptr<TKMessageCell>& cell) {
    if (!cell || !cell->bubbleBg || !cell->messageContentView) return;
    if (auto field = inputField()) field->blockActionMenu = true;
    menuCell = cell;
    Rect target = cell->messageContentView->convertRect(cell->bubbleBg->frame(), view().get());
    std::vector<MenuItem> items;
    if (std::dynamic_pointer_cast<TKTextMessageCell>(cell))
        items.push_back({"复制", guarded(&TKChatViewController::copyMessage)});
    items.push_back({"删除", guarded(&TKChatViewController::deleteMessage)});
    auto& menu = MenuController::shared();
    menu.menuItems = std::move(items);
    menu.setTargetRect(target, view());
    menu.setMenuVisible(true, true);
}

void TKChatViewController::copyMessage() {
    if (auto field = inputField()) field->blockActionMenu = false;
    if (!menuCell || !menuCell->messageItem) return;
    if (auto* text = dynamic_cast<TKTextMessage*>(menuCell->messageItem->content.get()))
        Pasteboard::general().setString(text->content.value_or(""));
    menuCell.reset();
}

void TKChatViewController::deleteMessage() {
    if (auto field = inputField()) field->blockActionMenu = false;
    auto cell = std::move(menuCell);
    if (!cell || !cell->messageItem || !conversionDataSource) return;
    auto message = cell->messageItem;
    if (dynamic_cast<TKVoiceMessage*>(message->content.get()))
        NotificationCenter::defaultCenter().post(tkchat::kStopPlaying);
    TKIMClient::sharedTKIMClient().deleteMessages({message->messageId});
    conversionDataSource->removeMessage(message);
    chatListTableView->reloadData();
}

void TKChatViewController::didTapMessageCell(const std::shared_ptr<TKMessage>& message) {
    if (messageTapHandler) messageTapHandler(message);
}
