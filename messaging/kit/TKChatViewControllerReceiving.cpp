// The chat screen: what it observes, what arrives while it is open, the
// unread badge on its back button and the copy/delete menu.
#include "messaging/kit/TKChatViewController.h"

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

void TKChatViewController::observeNotifications() {
    auto& center = NotificationCenter::defaultCenter();
    auto* self = this;
    center.addObserver(
        tkchat::kPreviewPicture,
        [self](const Notification& n) {
            auto* m = std::any_cast<std::shared_ptr<TKMessage>>(&n.object);
            if (!m || !*m || !hooks().previewScreen) return;
            if (auto screen = hooks().previewScreen(*m)) {
                auto nav = std::make_shared<NavigationController>(screen);
                self->presentViewController(nav, true);
            }
        },
        this);
    center.addObserver(
        tkchat::kLongPressed,
        [self](const Notification& n) {
            auto* cell = std::any_cast<std::shared_ptr<TKMessageCell>>(&n.object);
            if (cell && *cell) self->showPopupMenu(*cell);
        },
        this);
    center.addObserver(
        tkchat::kResendMessage,
        [self](const Notification& n) {
            auto* m = n.info<std::shared_ptr<TKMessage>>("message");
            if (m && *m) self->resendMessage(*m);
        },
        this);
    center.addObserver(
        tkchat::kClearConversation,
        [self](const Notification& n) {
            // The settings screen posts itself: its target and type say
            // which conversation was cleared.
            if (auto* settings = std::any_cast<std::shared_ptr<TKChatSettingViewController>>(&n.object)) {
                if (*settings)
                    self->clearCurrentConversationMessage((*settings)->targetId, (*settings)->conversationType);
                return;
            }
            auto* target = n.info<std::string>("targetId");
            auto* type = n.info<std::uint64_t>("conversationType");
            if (target && type) self->clearCurrentConversationMessage(*target, *type);
        },
        this);
    center.addObserver(
        tkchat::kPortraitTapped,
        [self](const Notification& n) {
            auto block = TKKitDataCenter::shareData()->userPortraitclickBlock;
            auto* user = std::any_cast<std::shared_ptr<TKUserInfo>>(&n.object);
            if (block) block(self->shared_from_this(), user ? *user : nullptr);
        },
        this);
    center.addObserver(
        kApplicationDidEnterBackgroundNotification,
        [self](const Notification&) { self->voiceRecordButtonTouchUpOutside(); }, this);
    center.addObserver(
        tkchat::kKitSendMessage,
        [self](const Notification& n) {
            auto* content = std::any_cast<std::shared_ptr<TKMessageContent>>(&n.object);
            if (content && TKMessageUtility::isExactly<TKRichContentMessage>(*content))
                self->sendRichContentMessage(*content);
        },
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
    conversionDataSource->addMessage(message);
    applyRemovedMemberTest(*message);
    ringIfFreshCall(message);
    if (isAppearing()) TKIMClient::sharedTKIMClient().clearMessagesUnreadStatus(conversationType, currentTarget);
    if (currentBottomBarStatus != 0 || isAtTheBottomOfTableView()) {
        if (conversionDataSource->chatCellRepository.empty()) return;
        reloadAndScrollToBottom();
    } else {
        chatListTableView->reloadData();
    }
}

void TKChatViewController::showUnreadMessageCountOnNavigation() {
    if (!enableUnreadBadge || conversationType == 4 || conversationType == 5) return;
    if (leftBtnBubbleTip) leftBtnBubbleTip->removeFromSuperview();
    leftBtnBubbleTip.reset();
    if (!backButton_) return;
    std::int64_t n = TKIMClient::sharedTKIMClient().getTotalUnreadCount();
    if (n <= 0) return;
    leftBtnBubbleTip = BadgeView::attachedTo(backButton_);
    leftBtnBubbleTip->setCount(n);
}

void TKChatViewController::showPopupMenu(const std::shared_ptr<TKMessageCell>& cell) {
    if (!cell || !cell->bubbleBg || !cell->messageContentView) return;
    if (auto field = inputField()) field->blockActionMenu = true;
    menuCell = cell;
    Rect target = cell->messageContentView->convertRect(cell->bubbleBg->frame(), view().get());
    std::weak_ptr<TKChatViewController> weak = self<TKChatViewController>();
    std::vector<MenuItem> items;
    if (std::dynamic_pointer_cast<TKTextMessageCell>(cell))
        items.push_back({"复制", [weak] {
                             if (auto s = weak.lock()) s->copyMessage();
                         }});
    items.push_back({"删除", [weak] {
                         if (auto s = weak.lock()) s->deleteMessage();
                     }});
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
    auto& messages = conversionDataSource->chatDataRepository;
    auto& cells = conversionDataSource->chatCellRepository;
    std::erase(messages, message);
    std::erase(cells, cell);
    chatListTableView->reloadData();
}

void TKChatViewController::didTapMessageCell(const std::shared_ptr<TKMessage>& message) {
    if (messageTapHandler) messageTapHandler(message);
}
