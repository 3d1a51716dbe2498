#include "messaging/kit/TKChatViewController.h"

#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKKitDataCenter.h"
#include "messaging/kit/TKKitUtility.h"
#include "messaging/kit/TKMessageUtility.h"
#include "messaging/kit/TKSoundPlayer.h"
#include "messaging/lib/TKTextMessage.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/ui/NavigationController.h"

using namespace platform;

class TKChatViewController::SendDelegate : public TKSendMessageDelegate {
public:
    explicit SendDelegate(std::weak_ptr<TKChatViewController> screen) : screen_(std::move(screen)) {}
    void responseSendMessageStatus(std::int64_t status, std::int64_t messageId, const TKObject&) override {
        postToMain([screen = screen_, status, messageId] {
            if (auto s = screen.lock()) s->sendFinished(messageId, status);
        });
    }
    void responseError(std::int32_t code, std::int64_t messageId, const TKObject&) override {
        responseSendMessageStatus(code, messageId, {});
    }

private:
    std::weak_ptr<TKChatViewController> screen_;
};

TKChatViewController::~TKChatViewController() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void TKChatViewController::viewDidLoad() {
    TKBasicViewController::viewDidLoad();
    setNavigationTitle(currentTargetName, Color::whiteColor());
    Rect bounds = view()->bounds();
    // The view is made the screen's size; below an opaque bar it is shown that much shorter.
    if (auto* nav = navigationController();
        nav && !nav->isNavigationBarHidden() && !nav->navigationBar()->isTranslucent())
        bounds = Rect(0, 0, bounds.width(), bounds.height() - nav->navigationBar()->frame().maxY());
    double inputHeight = 44;
    table_ = std::make_shared<TableView>(Rect(0, 0, bounds.width(), bounds.height() - inputHeight));
    table_->separatorStyle = SeparatorStyle::None;
    table_->dataSource = self<TKChatViewController>();
    table_->delegate = self<TKChatViewController>();
    view()->addSubview(table_);

    input_ = std::make_shared<TextField>(Rect(8, bounds.height() - inputHeight + 6, bounds.width() - 76, 32));
    input_->placeholder = "输入消息";
    input_->borderStyle = TextBorderStyle::RoundedRect;
    input_->returnKeyType = ReturnKeyType::Send;
    view()->addSubview(input_);
    sendButton_ = std::make_shared<Button>(Rect(bounds.width() - 62, bounds.height() - inputHeight + 6, 54, 32));
    sendButton_->setTitle("发送");
    sendButton_->setTitleColor(Color::rgb(71, 189, 84));
    sendButton_->addTarget(self<TKChatViewController>(), &TKChatViewController::sendText, TouchUpInside);
    view()->addSubview(sendButton_);

    if (auto draft = TKIMClient::sharedTKIMClient().getTextMessageDraft(conversationType, currentTarget))
        input_->text = *draft;

    // Latest messages, oldest first.
    auto latest = TKIMClient::sharedTKIMClient().getLatestMessages(conversationType, currentTarget, kLatestCount);
    if (latest)
        for (auto it = latest->rbegin(); it != latest->rend(); ++it) addMessage(*it);

    std::weak_ptr<TKChatViewController> weak = self<TKChatViewController>();
    NotificationCenter::defaultCenter().addObserver(
        TKDidReceiveMessageNotification,
        [weak](const Notification& n) {
            auto message = n.objectAs<std::shared_ptr<TKMessage>>();
            if (!message || !*message) return;
            postToMain([weak, m = *message] {
                auto self = weak.lock();
                if (!self || m->conversationType != self->conversationType || m->targetId != self->currentTarget)
                    return;
                self->addMessage(m);
                if (self->table_) self->table_->reloadData();
                // The user is looking at it: it is read.
                if (self->isAppearing())
                    TKIMClient::sharedTKIMClient().clearMessagesUnreadStatus(self->conversationType,
                                                                             self->currentTarget);
            });
        },
        this);
    loaded_ = true;
    table_->reloadData();
}

void TKChatViewController::viewWillAppear(bool animated) {
    TKBasicViewController::viewWillAppear(animated);
    TKSoundPlayer::defaultPlayer().setConversation(static_cast<std::int64_t>(conversationType), currentTarget);
    TKIMClient::sharedTKIMClient().clearMessagesUnreadStatus(conversationType, currentTarget);
}

void TKChatViewController::viewWillDisappear(bool animated) {
    TKBasicViewController::viewWillDisappear(animated);
    auto& client = TKIMClient::sharedTKIMClient();
    client.saveTextMessageDraft(conversationType, currentTarget, input_ ? input_->text : std::string());
    client.clearMessagesUnreadStatus(conversationType, currentTarget);
    TKSoundPlayer::defaultPlayer().setConversation(-1, "");
    TKKitDataCenter::shareData()->removeInactiveController();
    TKKitDataCenter::removeRegisteredNotification();
}

void TKChatViewController::addMessage(const std::shared_ptr<TKMessage>& message) {
    if (!message) return;
    if (message->messageId != 0)
        for (auto& m : messages_)
            if (m->messageId == message->messageId) return;
    messages_.push_back(message);
}

void TKChatViewController::sendText() {
    if (!input_) return;
    std::string text = input_->text;
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return;
    TKIM::sharedTKIM()->connectIfOffline();
    auto delegate = std::make_shared<SendDelegate>(self<TKChatViewController>());
    auto message = TKIM::sharedTKIM()->sendMessage(conversationType, currentTarget,
                                                   TKTextMessage::messageWithContent(text), delegate);
    if (!message) return;
    ++sending_;
    input_->text.clear();
    addMessage(message);
    table_->reloadData();
}

void TKChatViewController::sendFinished(std::int64_t messageId, std::int64_t status) {
    if (sending_ > 0) --sending_;
    for (auto& m : messages_)
        if (m->messageId == messageId) m->sentStatus = status == 0 ? TKSentStatusSent : TKSentStatusFailed;
    if (table_) table_->reloadData();
}

void TKChatViewController::resendMessage(const std::shared_ptr<TKMessage>& message) {
    if (!message || message->messageDirection != TKMessageDirectionSend) return;
    TKIMClient::sharedTKIMClient().deleteMessages({message->messageId});
    std::erase_if(messages_, [&](const std::shared_ptr<TKMessage>& m) { return m->messageId == message->messageId; });
    if (auto* text = dynamic_cast<TKTextMessage*>(message->content.get()); text && input_) {
        input_->text = text->content.value_or("");
        sendText();
    }
    if (table_) table_->reloadData();
}

namespace {
constexpr int kResendButtonTag = 0x7e5e;
}  // namespace

void TKChatViewController::showResendButton(TableViewCell& cell, const std::shared_ptr<TKMessage>& message) {
    auto content = cell.contentView();
    if (auto old = content->viewWithTag(kResendButtonTag)) old->removeFromSuperview();
    if (!message || message->messageDirection != TKMessageDirectionSend || message->sentStatus != TKSentStatusFailed)
        return;
    Rect bounds = content->bounds();
    auto button = std::make_shared<Button>(Rect(bounds.width() - 52, 4, 44, 28));
    button->tag = kResendButtonTag;
    button->setTitle(kResendTitle);
    button->accessibilityLabel = kResendTitle;
    std::weak_ptr<TKChatViewController> weak = self<TKChatViewController>();
    std::weak_ptr<TKMessage> failed = message;
    button->addAction(
        [weak, failed](Control&) {
            auto self = weak.lock();
            auto m = failed.lock();
            if (self && m) self->resendMessage(m);
        },
        TouchUpInside);
    content->addSubview(button);
}

std::string TKChatViewController::rowText(const TKMessage& message) const {
    std::string text = TKMessageUtility::localizedDescription(message.content).value_or("");
    if (message.messageDirection == TKMessageDirectionSend) {
        std::string mark = message.sentStatus == TKSentStatusFailed ? " (!)" : "";
        return "我: " + text + mark;
    }
    std::string name = message.senderUserId;
    TKKitDataCenter::getUserInfoFromProviderWithUserId(message.senderUserId, [&](std::shared_ptr<TKUserInfo> user) {
        if (user) name = user->name();
    });
    return name + ": " + text;
}

std::shared_ptr<TableViewCell> TKChatViewController::cellForRow(TableView& table, IndexPath ip) {
    auto cell = table.dequeueReusableCell("com.tokalo.imkit.conversation.cell", ip);
    cell->selectionStyle = CellSelectionStyle::None;
    if (ip.row >= 0 && static_cast<std::size_t>(ip.row) < messages_.size()) {
        const auto& message = *messages_[static_cast<std::size_t>(ip.row)];
        cell->textLabel()->text = rowText(message);
        showResendButton(*cell, messages_[static_cast<std::size_t>(ip.row)]);
        cell->textLabel()->numberOfLines = 0;
        if (cell->detailTextLabel())
            cell->detailTextLabel()->text = TKKitUtility::ConvertChatMessageTime(message.sentTime / 1000);
    }
    return cell;
}
