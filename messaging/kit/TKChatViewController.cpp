#include "messaging/kit/TKChatViewController.h"

#include <algorithm>

#include "messaging/kit/TKChatSettingViewController.h"
#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKKitDataCenter.h"
#include "messaging/kit/TKKitUtility.h"
#include "messaging/kit/TKLocationPickerMKMapViewDataSource.h"
#include "messaging/kit/TKLocationViewController.h"
#include "messaging/kit/TKMessageUtility.h"
#include "messaging/kit/TKPreviewViewController.h"
#include "messaging/kit/TKSoundPlayer.h"
#include "messaging/kit/TKTextMessageCell.h"
#include "messaging/kit/TKVoiceCaptureControl.h"
#include "messaging/lib/TKImageMessage.h"
#include "messaging/lib/TKNotificationMessages.h"
#include "messaging/lib/TKRichContentMessage.h"
#include "messaging/lib/TKTextMessage.h"
#include "messaging/lib/TKVoiceMessage.h"
#include "messaging/lib/TKVoipMessages.h"
#include "platform/Image.h"
#include "platform/RunLoop.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/SystemSound.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Window.h"

using namespace platform;

// The library's send results, carried to the screen. It holds the screen
// weakly: a result for a screen that is gone changes nothing.
class TKChatViewController::SendRelay : public TKSendMessageDelegate {
public:
    explicit SendRelay(std::weak_ptr<TKChatViewController> screen) : screen_(std::move(screen)) {}
    void responseSendMessageStatus(std::int64_t status, std::int64_t messageId, const TKObject&) override {
        if (auto s = screen_.lock()) s->responseSendMessageStatus(status, messageId);
    }
    void responseProgress(std::int32_t percent, std::int64_t messageId, const TKObject&) override {
        if (auto s = screen_.lock()) s->responseProgress(percent, messageId);
    }
    void responseError(std::int32_t code, std::int64_t messageId, const TKObject&) override {
        if (auto s = screen_.lock()) s->responseError(code, messageId);
    }

private:
    std::weak_ptr<TKChatViewController> screen_;
};

namespace {
// The capture's automatic stop, carried to the chat that started it.
class ChatCaptureRelay : public VoiceCaptureControlDelegate {
public:
    explicit ChatCaptureRelay(std::weak_ptr<TKChatViewController> chat) : chat_(std::move(chat)) {}
    void autoStopRecord(const std::optional<std::string>& data, std::int32_t duration) override {
        if (auto chat = chat_.lock()) chat->autoStopRecord(data, duration);
    }

private:
    std::weak_ptr<TKChatViewController> chat_;
};

void removeCaptureOverlay() {
    auto control = TKVoiceCaptureControl::shareInstance();
    control->removeFromSuperview();
}
}  // namespace

TKChatHooks TKChatViewController::defaultHooks() {
    TKChatHooks h;
    h.settingsScreen = [](const std::string& targetId, std::uint64_t conversationType) {
        return std::static_pointer_cast<ViewController>(
            TKChatSettingViewController::settingsFor(targetId, conversationType));
    };
    h.previewScreen = [](const std::shared_ptr<TKMessage>& message) {
        auto preview = std::make_shared<TKPreviewViewController>();
        preview->setTkMessage(message);
        return std::static_pointer_cast<ViewController>(preview);
    };
    h.locationScreen = [](double latitude, double longitude, const std::optional<std::string>& name) {
        auto screen = std::make_shared<TKLocationViewController>();
        screen->location = Coordinate{latitude, longitude};
        screen->locationName = name;
        return std::static_pointer_cast<ViewController>(screen);
    };
    h.locationPicker = [](const std::shared_ptr<TKChatViewController>& chat) {
        auto picker = std::make_shared<TKLocationPickerViewController>(TKLocationPickerMKMapViewDataSource::make());
        picker->delegate = std::static_pointer_cast<TKLocationPickerViewControllerDelegate>(chat);
        return std::static_pointer_cast<ViewController>(picker);
    };
    h.startVoiceCapture = [](const std::shared_ptr<TKChatViewController>& chat) {
        // The permission counts only when the answer came at once.
        bool granted = false;
        AudioSession::shared().requestRecordPermission([&granted](bool yes) { granted = yes; });
        if (!granted) return false;
        auto control = TKVoiceCaptureControl::shareInstance();
        control->resetVoiceCaptureControl();
        control->delegate = std::make_shared<ChatCaptureRelay>(chat);
        control->startRecord();
        if (auto* window = Application::shared().keyWindow()) window->addSubview(control);
        return true;
    };
    h.stopVoiceCapture = []() -> std::optional<std::pair<std::optional<std::string>, std::int32_t>> {
        auto control = TKVoiceCaptureControl::shareInstance();
        removeCaptureOverlay();
        if (control->isCalled) return std::nullopt;
        auto data = control->stopRecord();
        std::int32_t seconds = control->myRecorder ? control->myRecorder->audioLength : 0;
        return std::make_pair(std::move(data), seconds);
    };
    h.cancelVoiceCapture = [] {
        TKVoiceCaptureControl::shareInstance()->cancelRecord();
        removeCaptureOverlay();
    };
    h.showVoiceCancelHint = [](bool shown) {
        auto control = TKVoiceCaptureControl::shareInstance();
        if (control->recordCancelView) control->recordCancelView->hidden = !shown;
    };
    return h;
}

TKChatHooks& TKChatViewController::hooks() {
    static TKChatHooks value = defaultHooks();
    return value;
}

TKChatViewController::TKChatViewController() {
    // Observers hold the screen by its address only while it lives: the
    // destructor removes them.
    observeNotifications();
}

TKChatViewController::~TKChatViewController() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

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

const std::vector<std::shared_ptr<TKMessage>>& TKChatViewController::messages() const {
    static const std::vector<std::shared_ptr<TKMessage>> none;
    return conversionDataSource ? conversionDataSource->chatDataRepository : none;
}

// ---- the view

void TKChatViewController::configureNavigationBar() {
    installBackButton();
    if (auto item = navigationItem().leftBarButtonItem)
        backButton_ = std::dynamic_pointer_cast<Button>(item->customView);
    if (enableSettings && conversationType != 6) {
        settingsButton_ = std::make_shared<Button>(Rect(0, 6, 23, 23));
        settingsButton_->setImage(TKKitUtility::imageNamed("navigator_btn_more"));
        settingsButton_->accessibilityLabel = "设置";
        settingsButton_->addTarget(self<TKChatViewController>(), &TKChatViewController::rightBarButtonItemPressed,
                                   TouchUpInside);
        navigationItem().rightBarButtonItem = BarButtonItem::withCustomView(settingsButton_);
    }
}

void TKChatViewController::viewDidLoad() {
    TKBasicViewController::viewDidLoad();
    auto root = view();
    root->backgroundColor = Color::white(230 / 255.0);
    std::weak_ptr<TKChatViewController> weak = self<TKChatViewController>();
    auto& center = NotificationCenter::defaultCenter();
    // Received messages come on the library's thread: the screen is reached
    // on the main loop, while it lives.
    center.addObserver(
        TKDidReceiveMessageNotification,
        [weak](const Notification& n) {
            auto* m = std::any_cast<std::shared_ptr<TKMessage>>(&n.object);
            if (!m || !*m) return;
            postToMain([weak, message = *m] {
                if (auto s = weak.lock()) s->onReceivedMessage(message);
            });
        },
        this);
    center.addObserver(
        kKeyboardWillShowNotification,
        [weak](const Notification& n) {
            if (auto s = weak.lock()) s->onKeyboard_show(n);
        },
        this);
    center.addObserver(
        kKeyboardWillHideNotification,
        [weak](const Notification& n) {
            if (auto s = weak.lock()) s->onKeyboard_hide(n);
        },
        this);

    Rect bounds = root->bounds();
    double w = bounds.width();
    chatListTableView = std::make_shared<TableView>(bounds);
    chatListTableView->separatorStyle = SeparatorStyle::None;
    chatListTableView->showsVerticalScrollIndicator = false;
    chatListTableView->backgroundColor = Color::white(230 / 255.0);
    root->addSubview(chatListTableView);

    tableHeaderView = std::make_shared<TKConversationTableHeaderView>(Rect(0, -40, tkchat::screenWidth(), 40));
    tableHeaderView->tag = TKConversionDataSource::kHeaderTag;
    chatListTableView->addSubview(tableHeaderView);

    conversionDataSource = std::make_shared<TKConversionDataSource>();
    chatListTableView->dataSource = conversionDataSource;
    chatListTableView->delegate = conversionDataSource;
    conversionDataSource->tableView = chatListTableView;
    conversionDataSource->currentTarget = currentTarget;
    conversionDataSource->conversationType = conversationType;
    conversionDataSource->chatViewController = weak;
    conversionDataSource->portraitStyle = portraitStyle;

    msgInputBar = TKChatSessionInputBarView::initWithFrame(
        Rect(0, bounds.height() - kNavigationBarHeight - TKChatSessionInputBarView::kBarHeight, w,
             TKChatSessionInputBarView::kBarHeight),
        std::static_pointer_cast<TKChatSessionInputBarParent>(self<TKChatViewController>()));
    root->addSubview(msgInputBar);
    auto me = self<TKChatViewController>();
    msgInputBar->audioBtn->addTarget(me, &TKChatViewController::on_SwitchAudio, TouchUpInside);
    msgInputBar->emojiBtn->addTarget(me, &TKChatViewController::on_SwitchEmoji, TouchUpInside);
    msgInputBar->additionalBtn->addTarget(me, &TKChatViewController::on_SwitchMultiAction, TouchUpInside);
    auto& talk = *msgInputBar->pressTalkButton;
    talk.addTarget(me, &TKChatViewController::voiceRecordButtonTouchDown, TouchDown);
    talk.addTarget(me, &TKChatViewController::voiceRecordButtonTouchCancel, TouchCancel);
    talk.addTarget(me, &TKChatViewController::voiceRecordBtnStop, TouchUpInside);
    talk.addTarget(me, &TKChatViewController::voiceRecordButtonTouchDragExit, TouchDragExit);
    talk.addTarget(me, &TKChatViewController::voiceRecordButtonTouchDragEnter, TouchDragEnter);
    talk.addTarget(me, &TKChatViewController::voiceRecordButtonTouchUpOutside, TouchUpOutside);

    auto& client = TKIMClient::sharedTKIMClient();
    if (auto draft = client.getTextMessageDraft(conversationType, currentTarget); draft && !draft->empty()) {
        msgInputBar->msgColumnTextView->text = *draft;
        client.saveTextMessageDraft(conversationType, currentTarget, std::nullopt);
    }

    multiActionView = TKMultiActionView::initWithFrame(Rect(0, 0, w, TKMultiActionView::kHeight));
    multiActionView->albumBtn->addTarget(me, &TKChatViewController::openSystemAlbum, TouchUpInside);
    multiActionView->cameraBtn->addTarget(me, &TKChatViewController::openSystemCamera, TouchUpInside);
    multiActionView->locationBtn->addTarget(me, &TKChatViewController::openLocationPicker, TouchUpInside);
    multiActionView->phoneCallBtn->addTarget(me, &TKChatViewController::openVoipCall, TouchUpInside);
    multiActionView->setPhonecallBtnHidden(!(conversationType == 1 && enableVoIP));
    multiActionView->setLocationBtnHidden(!enablePOI);
    root->addSubview(multiActionView);

    emojiView = TKEmojiView::initWithFrame(Rect(0, 0, w, kEmojiHeight));
    emojiView->delegate = std::static_pointer_cast<TKEmojiViewDelegate>(me);
    root->addSubview(emojiView);

    msgInputBar->showOrHidePressTalk(false);
    if (conversationType == 6) msgInputBar->hidden = true;

    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->cancelsTouchesInView = false;
    tap->addTarget(me, &TKChatViewController::tap4ResetDefaultBottomBarStatus);
    chatListTableView->addGestureRecognizer(tap);

    layoutBottomBarWithStatus(0);
    if (conversationType != 4) conversionDataSource->loadLatestHistoryMessage();
    setNavigationTitle(currentTargetName, Color::whiteColor());
    if (conversationType == 4) {
        client.joinChatRoom(
            currentTarget, 10, [] {},
            [weak](std::int32_t) {
                postToMain([weak] {
                    auto s = weak.lock();
                    if (!s) return;
                    auto alert = std::make_shared<AlertView>("", "进入聊天室失败，请重试",
                                                             std::weak_ptr<AlertViewDelegate>(), "确定");
                    alert->show();
                    TKIMClient::sharedTKIMClient().quitChatRoom(
                        s->currentTarget, [] {}, [](std::int32_t) {});
                });
            });
    }
    if (auto newest = client.getLatestMessages(conversationType, currentTarget, 1); newest && !newest->empty())
        applyRemovedMemberTest(*newest->front());
}

void TKChatViewController::viewWillAppear(bool animated) {
    TKBasicViewController::viewWillAppear(animated);
    TKIMClient::sharedTKIMClient().clearMessagesUnreadStatus(conversationType, currentTarget);
    showUnreadMessageCountOnNavigation();
    TKSoundPlayer::defaultPlayer().setConversation(static_cast<std::int64_t>(conversationType), currentTarget);
    checkDiscussionMembership();
    layoutBottomBarWithStatus(0);
}

void TKChatViewController::viewDidAppear(bool animated) {
    TKBasicViewController::viewDidAppear(animated);
    // On top of the other views.
    if (emojiView) view()->addSubview(emojiView);
    if (chatListTableView) chatListTableView->reloadData();
}

void TKChatViewController::viewWillDisappear(bool animated) {
    TKBasicViewController::viewWillDisappear(animated);
    auto& client = TKIMClient::sharedTKIMClient();
    std::string text = inputField() ? inputField()->text : std::string();
    auto first = text.find_first_not_of(" \t");
    auto last = text.find_last_not_of(" \t");
    msgContent = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    client.saveTextMessageDraft(conversationType, currentTarget, msgContent);
    client.clearMessagesUnreadStatus(conversationType, currentTarget);
    TKKitDataCenter::shareData()->removeInactiveController();
    TKKitDataCenter::removeRegisteredNotification();
    if (recording_) {
        if (hooks().cancelVoiceCapture) hooks().cancelVoiceCapture();
        recording_ = false;
    }
}

void TKChatViewController::viewDidDisappear(bool animated) {
    TKBasicViewController::viewDidDisappear(animated);
    TKSoundPlayer::defaultPlayer().setConversation(-1, "");
    NotificationCenter::defaultCenter().post(tkchat::kStopPlaying);
}

void TKChatViewController::leftBarButtonItemPressed() {
    TKBasicViewController::leftBarButtonItemPressed();
    if (conversationType == 4)
        TKIMClient::sharedTKIMClient().quitChatRoom(
            currentTarget, [] {}, [](std::int32_t) {});
}

void TKChatViewController::rightBarButtonItemPressed() {
    auto* nav = navigationController();
    if (!nav || !hooks().settingsScreen) return;
    if (auto screen = hooks().settingsScreen(currentTarget, conversationType)) nav->pushViewController(screen, true);
}

void TKChatViewController::setChatSessionInputBarViewHidden(bool hidden) {
    if (msgInputBar) msgInputBar->hidden = hidden;
}

void TKChatViewController::handleCurrentUserDidRemoveFromDiscussion() {
    navigationItem().rightBarButtonItem = nullptr;
    settingsButton_.reset();
}

void TKChatViewController::applyRemovedMemberTest(const TKMessage& message) {
    if (!TKMessageUtility::isExactly<TKDiscussionNotification>(message.content)) return;
    const auto& notice = static_cast<const TKDiscussionNotification&>(*message.content);
    if (notice.type != 4 || !notice.extension) return;
    std::string me = TKKitDataCenter::shareData()->currentUserId();
    std::string ids = *notice.extension;
    std::size_t start = 0;
    while (start <= ids.size()) {
        std::size_t comma = ids.find(',', start);
        std::string id = ids.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        auto a = id.find_first_not_of(" \t\r\n");
        auto b = id.find_last_not_of(" \t\r\n");
        id = a == std::string::npos ? std::string() : id.substr(a, b - a + 1);
        if (!id.empty() && id == me) {
            handleCurrentUserDidRemoveFromDiscussion();
            return;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

void TKChatViewController::checkDiscussionMembership() {
    if (conversationType != 2) return;
    std::weak_ptr<TKChatViewController> weak = self<TKChatViewController>();
    TKIMClient::sharedTKIMClient().getDiscussion(
        currentTarget,
        [weak](std::shared_ptr<TKDiscussion> discussion) {
            if (!discussion) return;
            auto user = TKIMClient::sharedTKIMClient().getCurrentUserInfo();
            std::string me = user ? user->userId : std::string();
            if (discussion->creatorId == me) return;
            const auto& members = discussion->memberIdList;
            if (std::find(members.begin(), members.end(), me) != members.end()) return;
            postToMain([weak] {
                if (auto s = weak.lock()) s->handleCurrentUserDidRemoveFromDiscussion();
            });
        },
        [](std::int32_t) {});
}

// ---- bottom bar

double TKChatViewController::availableHeight() {
    return view()->bounds().height();
}

void TKChatViewController::layoutBottomBarWithStatus(std::int64_t status) {
    if (!msgInputBar || !multiActionView || !emojiView) return;
    auto field = msgInputBar->msgColumnTextView;
    if (status != 1 && field->isFirstResponder()) field->resignFirstResponder();
    Rect p = multiActionView->frame(), e = emojiView->frame(), b = msgInputBar->frame(), t = chatListTableView->frame();
    double h = availableHeight();
    double pTop = p.y(), eTop = e.y(), bTop = b.y();
    switch (status) {
        case 0:
            pTop = h, eTop = h, bTop = h - b.height();
            break;
        case 1:
            pTop = h, eTop = h;
            break;
        case 2:
            pTop = h - p.height(), eTop = h, bTop = h - p.height() - b.height();
            if (msgInputBar->isPressTalkShown()) msgInputBar->showOrHidePressTalk(false);
            break;
        case 3:
            pTop = h, eTop = h - e.height(), bTop = h - e.height() - b.height();
            if (msgInputBar->isPressTalkShown()) msgInputBar->showOrHidePressTalk(false);
            break;
        case 4:
            pTop = h, eTop = h, bTop = h - b.height();
            msgInputBar->showOrHidePressTalk(!msgInputBar->isPressTalkShown());
            break;
        default:
            break;
    }
    multiActionView->setFrame(Rect(p.x(), pTop, p.width(), p.height()));
    emojiView->setFrame(Rect(e.x(), eTop, e.width(), e.height()));
    msgInputBar->setFrame(Rect(b.x(), bTop, b.width(), b.height()));
    msgInputBar->currentPosY = bTop + b.height() - TKChatSessionInputBarView::kBarHeight;
    chatListTableView->setFrame(Rect(t.x(), t.y(), t.width(), std::max(0.0, bTop - t.y())));
    currentBottomBarStatus = status;
    msgInputBar->emojiBtn->setSelected(status == 3);
    int rows = static_cast<int>(conversionDataSource->chatCellRepository.size());
    if (rows >= 2) chatListTableView->scrollToRow(IndexPath{0, rows - 1}, ScrollPosition::Bottom, true);
}

void TKChatViewController::animationLayoutBottomBarWithStatus(std::int64_t status) {
    View::animate(0.2, [&] { layoutBottomBarWithStatus(status); });
}

void TKChatViewController::tap4ResetDefaultBottomBarStatus() {
    if (currentBottomBarStatus != 0) animationLayoutBottomBarWithStatus(0);
}

void TKChatViewController::drag4ResetDefaultBottomBarStatus() {
    tap4ResetDefaultBottomBarStatus();
}

void TKChatViewController::on_SwitchAudio() {
    animationLayoutBottomBarWithStatus(4);
}

void TKChatViewController::on_SwitchEmoji() {
    animationLayoutBottomBarWithStatus(emojiView->frame().y() >= availableHeight() ? 3 : 0);
}

void TKChatViewController::on_SwitchMultiAction() {
    animationLayoutBottomBarWithStatus(multiActionView->frame().y() >= availableHeight() ? 2 : 0);
}

void TKChatViewController::onKeyboard_show(const Notification& n) {
    if (!msgInputBar || !view()->window()) return;
    auto* end = n.info<Rect>("frameEnd");
    if (!end) return;
    // The keyboard's frame is in the window: its top in this view.
    double top = end->y() - view()->convertPoint(Point{0, 0}, nullptr).y;
    Rect b = msgInputBar->frame();
    double barTop = std::min(top, availableHeight()) - b.height();
    View::animate(0.25, [&] { msgInputBar->setFrame(Rect(b.x(), barTop, b.width(), b.height())); });
    layoutBottomBarWithStatus(1);
    msgInputBar->currentPosY = barTop + b.height() - TKChatSessionInputBarView::kBarHeight;
    Rect t = chatListTableView->frame();
    chatListTableView->setFrame(Rect(t.x(), t.y(), t.width(), std::max(0.0, barTop - t.y())));
}

void TKChatViewController::onKeyboard_hide(const Notification&) {
    if (auto field = inputField(); field && field->isFirstResponder()) field->resignFirstResponder();
    if (currentBottomBarStatus == 1) layoutBottomBarWithStatus(0);
}

// ---- sending

std::shared_ptr<TKMessage> TKChatViewController::sendContent(std::shared_ptr<TKMessageContent> content) {
    content = willSendMessage(std::move(content));
    if (!content) return nullptr;
    if (!relay_) relay_ = std::make_shared<SendRelay>(self<TKChatViewController>());
    TKIM::sharedTKIM()->connectIfOffline();
    auto message = TKIMClient::sharedTKIMClient().sendMessage(conversationType, currentTarget, content, relay_, {});
    if (!message) return nullptr;
    ++sendingCount_;
    if (TKMessageUtility::isExactly<TKTextMessage>(content) && inputField()) inputField()->text.clear();
    conversionDataSource->addMessage(message);
    reloadAndScrollToBottom();
    postCellStatus(message->messageId, tkchat::kSendBegin);
    return message;
}

void TKChatViewController::reloadAndScrollToBottom() {
    chatListTableView->reloadData();
    int rows = static_cast<int>(conversionDataSource->chatCellRepository.size());
    if (rows > 0) chatListTableView->scrollToRow(IndexPath{0, rows - 1}, ScrollPosition::Bottom, false);
}

void TKChatViewController::postCellStatus(std::int64_t messageId, const char* type,
                                          std::optional<std::int32_t> progress) {
    std::map<std::string, std::any> info{{tkchat::kMessageIdKey, messageId},
                                         {tkchat::kNotificationTypeKey, std::string(type)}};
    if (progress) info[tkchat::kProgressKey] = *progress;
    NotificationCenter::defaultCenter().post(tkchat::kCellStatusNotification, {}, std::move(info));
}

bool TKChatViewController::isAllBackspaceChar(const std::string& text) {
    return text.find_first_not_of(' ') == std::string::npos;
}

void TKChatViewController::sendTextMessage() {
    if (msgContent.empty() || isAllBackspaceChar(msgContent)) return;
    sendContent(TKTextMessage::messageWithContent(msgContent));
}

void TKChatViewController::sendImageMessage(const std::shared_ptr<Image>& image) {
    if (image) sendContent(TKImageMessage::messageWithImage(image));
}

void TKChatViewController::sendVoiceMessage(const std::shared_ptr<TKMessageContent>& voice) {
    sendContent(voice);
}

void TKChatViewController::sendRichContentMessage(const std::shared_ptr<TKMessageContent>& rich) {
    sendContent(rich);
}

void TKChatViewController::sendLBSMessage(const std::shared_ptr<Image>& mapImage, double latitude, double longitude,
                                          const std::optional<std::string>& locationName) {
    sendContent(
        TKLocationMessage::messageWithLocationImage(mapImage, TKLocationCoordinate{latitude, longitude}, locationName));
}

void TKChatViewController::reSendLocationMessage(const std::shared_ptr<TKMessageContent>& location) {
    sendContent(location);
}

void TKChatViewController::resendMessage(const std::shared_ptr<TKMessage>& message) {
    if (!message || !conversionDataSource) return;
    std::int64_t index = conversionDataSource->indexOfMessage(message->messageId);
    if (index < 0) return;
    const auto& content = message->content;
    // The replacement is made first: a failed message whose content cannot be
    // sent again stays where it is.
    std::shared_ptr<Image> picture;
    if (TKMessageUtility::isExactly<TKImageMessage>(content)) {
        const auto& image = static_cast<const TKImageMessage&>(*content);
        if (image.imageUrl && !image.imageUrl->empty()) picture = Image::fromFile(*image.imageUrl);
        if (!picture) picture = std::const_pointer_cast<Image>(image.originalImage);
        if (!picture) return;
    } else if (!TKMessageUtility::isExactly<TKTextMessage>(content) &&
               !TKMessageUtility::isExactly<TKVoiceMessage>(content) &&
               !TKMessageUtility::isExactly<TKRichContentMessage>(content) &&
               !TKMessageUtility::isExactly<TKLocationMessage>(content)) {
        return;
    }
    TKIMClient::sharedTKIMClient().deleteMessages({message->messageId});
    conversionDataSource->removeAt(static_cast<std::size_t>(index));
    if (picture) {
        sendImageMessage(picture);
    } else if (TKMessageUtility::isExactly<TKTextMessage>(content)) {
        msgContent = static_cast<const TKTextMessage&>(*content).content.value_or("");
        sendTextMessage();
    } else if (TKMessageUtility::isExactly<TKVoiceMessage>(content)) {
        sendVoiceMessage(content);
    } else if (TKMessageUtility::isExactly<TKRichContentMessage>(content)) {
        sendRichContentMessage(content);
    } else {
        reSendLocationMessage(content);
    }
    chatListTableView->reloadData();
}

void TKChatViewController::resizeInputForText() {
    if (!msgInputBar) return;
    msgInputBar->resizeForFieldHeight(msgInputBar->fieldHeightForContent());
    auto field = msgInputBar->msgColumnTextView;
    double overflow = field->contentHeight() - field->frame().height();
    field->setContentOffset(Point{0, std::max(0.0, overflow)}, false);
}

void TKChatViewController::didTouchEmojiView(TKEmojiView&, const std::optional<std::string>& emoji) {
    auto field = inputField();
    if (!field) return;
    field->text = TKEmojiView::textAfterKey(field->text, emoji);
    resizeInputForText();
}

void TKChatViewController::didSendButtonEvent(TKEmojiView&, Button&) {
    if (!inputField()) return;
    msgContent = inputField()->text;
    sendTextMessage();
    msgInputBar->resizeForFieldHeight(TKChatSessionInputBarView::kMinFieldHeight);
}

void TKChatViewController::openSystemAlbum() {
    curPicker = std::make_shared<ImagePickerController>();
    curPicker->sourceType = ImagePickerSourceType::PhotoLibrary;
    curPicker->delegate = std::static_pointer_cast<ImagePickerControllerDelegate>(self<TKChatViewController>());
    presentViewController(curPicker, true);
}

void TKChatViewController::openSystemCamera() {
    curPicker = std::make_shared<ImagePickerController>();
    curPicker->sourceType = ImagePickerSourceType::Camera;
    curPicker->delegate = std::static_pointer_cast<ImagePickerControllerDelegate>(self<TKChatViewController>());
    presentViewController(curPicker, true);
}

void TKChatViewController::imagePickerControllerDidFinishPicking(ImagePickerController& picker,
                                                                 const ImagePickerInfo& info) {
    picker.dismissViewController(true);
    sendImageMessage(info.originalImage);
}

void TKChatViewController::imagePickerControllerDidCancel(ImagePickerController& picker) {
    picker.dismissViewController(true);
}

void TKChatViewController::openLocationPicker() {
    auto* nav = navigationController();
    if (!nav || !hooks().locationPicker) return;
    if (auto picker = hooks().locationPicker(self<TKChatViewController>())) nav->pushViewController(picker, true);
}

void TKChatViewController::locationPicker(TKLocationPickerViewController&, Coordinate location,
                                          const std::string& locationName, std::shared_ptr<Image> mapScreenShot) {
    sendLBSMessage(mapScreenShot, location.latitude, location.longitude, locationName);
    if (auto* nav = navigationController()) nav->popViewController(true);
}

void TKChatViewController::openVoipCall() {
    if (!hooks().callScreen) return;
    if (auto screen = hooks().callScreen(self<TKChatViewController>()))
        presentViewController(std::make_shared<NavigationController>(screen), true);
}

// ---- hold-to-talk

void TKChatViewController::voiceRecordButtonTouchDown() {
    NotificationCenter::defaultCenter().post(tkchat::kStopPlaying);
    if (swipeRecognizer) swipeRecognizer->enabled = false;
    if (!hooks().startVoiceCapture || !hooks().startVoiceCapture(self<TKChatViewController>())) return;
    recording_ = true;
    onBeginRecordEvent();
}

void TKChatViewController::voiceRecordBtnStop() {
    pendingStop_.cancel();
    std::weak_ptr<TKChatViewController> weak = self<TKChatViewController>();
    pendingStop_ = callAfter(static_cast<double>(0.3f), [weak] {
        if (auto s = weak.lock()) s->voiceRecordButtonTouchUpInside();
    });
}

void TKChatViewController::voiceRecordButtonTouchUpInside() {
    if (recording_) {
        recording_ = false;
        auto recorded = hooks().stopVoiceCapture ? hooks().stopVoiceCapture() : std::nullopt;
        if (recorded) {
            if (recorded->second < 1)
                makeToast(kTooShort, 2.5, "center");
            else
                sendVoiceMessage(TKVoiceMessage::messageWithAudio(recorded->first, recorded->second));
        }
    }
    onEndRecordEvent();
    if (swipeRecognizer) swipeRecognizer->enabled = true;
}

void TKChatViewController::voiceRecordButtonTouchCancel() {
    if (!recording_) return;
    recording_ = false;
    if (hooks().cancelVoiceCapture) hooks().cancelVoiceCapture();
}

void TKChatViewController::voiceRecordButtonTouchUpOutside() {
    if (recording_) {
        recording_ = false;
        if (hooks().cancelVoiceCapture) hooks().cancelVoiceCapture();
    }
    onEndRecordEvent();
}

void TKChatViewController::voiceRecordButtonTouchDragExit() {
    if (recording_ && hooks().showVoiceCancelHint) hooks().showVoiceCancelHint(true);
}

void TKChatViewController::voiceRecordButtonTouchDragEnter() {
    if (recording_ && hooks().showVoiceCancelHint) hooks().showVoiceCancelHint(false);
}

void TKChatViewController::autoStopRecord(const std::optional<std::string>& data, std::int32_t duration) {
    recording_ = false;
    removeCaptureOverlay();
    sendVoiceMessage(TKVoiceMessage::messageWithAudio(data, duration));
    onEndRecordEvent();
}

// ---- send results

void TKChatViewController::responseSendMessageStatus(std::int64_t status, std::int64_t messageId) {
    std::string text = std::to_string(status);
    if (text.size() >= 3 && text.ends_with("406") && conversationType == 2) {
        UserDefaults::standard().setBool(currentTarget, true);
        UserDefaults::standard().synchronize();
    }
    std::weak_ptr<TKChatViewController> weak = self<TKChatViewController>();
    if (status == 405) {
        // The notice goes into this conversation, whatever its type.
        auto notice =
            willSendMessage(TKInformationNotificationMessage::notificationWithMessage(kRefusedNotice, std::nullopt));
        auto sent =
            notice ? TKIMClient::sharedTKIMClient().sendMessage(conversationType, currentTarget, notice, nullptr, {})
                   : nullptr;
        postToMain([weak, sent, messageId] {
            auto s = weak.lock();
            if (!s) return;
            if (sent) {
                s->conversionDataSource->addMessage(sent);
                s->reloadAndScrollToBottom();
            }
            s->postCellStatus(messageId, tkchat::kSendFinish);
        });
    } else {
        const char* type = status == 0 ? tkchat::kSendFinish : tkchat::kSendFail;
        postToMain([weak, messageId, type] {
            if (auto s = weak.lock()) s->postCellStatus(messageId, type);
        });
    }
    postToMain([weak, messageId] {
        auto s = weak.lock();
        if (!s) return;
        if (s->sendingCount_ > 0) --s->sendingCount_;
        if (s->sendingCount_ == 0)
            NotificationCenter::defaultCenter().post(
                tkchat::kNormalStatus, {},
                {{"TargetId", s->currentTarget}, {"ConversationType", s->conversationType}, {"MessageId", messageId}});
    });
}

void TKChatViewController::responseProgress(std::int32_t percent, std::int64_t messageId) {
    std::weak_ptr<TKChatViewController> weak = self<TKChatViewController>();
    postToMain([weak, percent, messageId] {
        if (auto s = weak.lock()) s->postCellStatus(messageId, tkchat::kSendProgress, percent);
    });
}

void TKChatViewController::responseError(std::int32_t code, std::int64_t messageId) {
    if (code == 0) return;
    std::weak_ptr<TKChatViewController> weak = self<TKChatViewController>();
    postToMain([weak, messageId] {
        if (auto s = weak.lock()) s->postCellStatus(messageId, tkchat::kSendFail);
    });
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
    // A fresh call from the other party rings here (call messages are not listed).
    if (TKIM::isFreshCall(*message)) {
        if (recording_) {
            recording_ = false;
            if (hooks().cancelVoiceCapture) hooks().cancelVoiceCapture();
        }
        TKIM::invokeVoIPCall(self<TKChatViewController>(), message);
    }
    if (isAppearing()) TKIMClient::sharedTKIMClient().clearMessagesUnreadStatus(conversationType, currentTarget);
    if (currentBottomBarStatus != 0 || isAtTheBottomOfTableView()) {
        if (conversionDataSource->chatCellRepository.empty()) return;
        reloadAndScrollToBottom();
    } else {
        chatListTableView->reloadData();
    }
}

bool TKChatViewController::isAtTheBottomOfTableView() const {
    if (!chatListTableView) return true;
    double offset = chatListTableView->contentOffset().y;
    double content = chatListTableView->contentSize.height;
    double height = chatListTableView->frame().height();
    if (offset >= content - height - 20) return true;
    return content < height;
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

void TKChatViewController::messageCell(TKMessageCell& cell, GestureRecognizer&, std::int64_t clickedType, View&,
                                       std::shared_ptr<TKAttributedLabelClickedTextInfo> extraInfo) {
    if (clickedType == kClickedLocation) {
        auto* location = cell.messageItem ? dynamic_cast<TKLocationMessage*>(cell.messageItem->content.get()) : nullptr;
        auto* nav = navigationController();
        if (!location || !nav || !hooks().locationScreen) return;
        if (auto screen = hooks().locationScreen(location->location.latitude, location->location.longitude,
                                                 location->locationName))
            nav->pushViewController(screen, true);
        return;
    }
    if (clickedType != kClickedText || !extraInfo) return;
    auto action = TKTextTapAction::forClickedText(*extraInfo);
    if (action.kind == TKTextTapAction::Kind::OpenURL)
        Application::shared().openURL(action.url);
    else if (action.kind == TKTextTapAction::Kind::OfferCall)
        handleTelString(action.url);
}

void TKChatViewController::handleTelString(const std::string& text) {
    auto action = TKTextTapAction::forTelString(text);
    if (action.kind != TKTextTapAction::Kind::OfferCall) return;
    currentPhoneNumber = action.url;
    auto sheet = std::make_shared<ActionSheet>(
        action.sheetTitle, std::static_pointer_cast<ActionSheetDelegate>(self<TKChatViewController>()), "取消", "呼叫");
    sheet->showInView(view());
}

void TKChatViewController::actionSheetDidDismiss(ActionSheet& sheet, int index) {
    if (index == sheet.destructiveButtonIndex() && currentPhoneNumber)
        Application::shared().openURL(*currentPhoneNumber);
    currentPhoneNumber.reset();
}

void TKChatViewController::clearCurrentConversationMessage(const std::string& targetId, std::uint64_t type) {
    if (targetId != currentTarget || type != conversationType || !conversionDataSource) return;
    conversionDataSource->removeAll();
    chatListTableView->reloadData();
}
