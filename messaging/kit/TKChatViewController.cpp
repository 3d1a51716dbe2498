// The chat screen: opening, its views, appearing and leaving, the navigation
// bar and discussion membership.
#include "messaging/kit/TKChatViewController.h"

#include <algorithm>

#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKKitDataCenter.h"
#include "messaging/kit/TKKitUtility.h"
#include "messaging/kit/TKMessageUtility.h"
#include "messaging/kit/TKSoundPlayer.h"
#include "messaging/lib/TKNotificationMessages.h"
#include "platform/RunLoop.h"
#include "platform/ui/TextInput.h"

using namespace platform;

// A function-local static built from defaultHooks on the first call. It is returned by reference,
// so a test or the application can replace single factories, and every later lookup sees the
// change.
TKChatHooks& TKChatViewController::hooks() {
    static TKChatHooks value = defaultHooks();
    return value;
}

TKChatViewController::TKChatViewController() = default;

TKChatViewController::~TKChatViewController() {
    // Drops every observer registered with `this` as owner in viewDidLoad, so no notification
    // block reaches the screen after it is destroyed.
    NotificationCenter::defaultCenter().removeObserver(this);
}

const std::vector<std::shared_ptr<TKMessage>>& TKChatViewController::messages() const {
    static const std::vector<std::shared_ptr<TKMessage>> none;
    // Before viewDidLoad creates the data source, callers get an empty static list instead of a
    // dangling reference. That list lives for the whole program.
    return conversionDataSource ? conversionDataSource->chatDataRepository : none;
}

// ---- the view

void TKChatViewController::configureNavigationBar() {
    // installBackButton fills the left item. Its custom view is kept as backButton_ only when it
    // is a Button; otherwise the dynamic_pointer_cast leaves backButton_ null.
    installBackButton();
    if (auto item = navigationItem().leftBarButtonItem)
        backButton_ = std::dynamic_pointer_cast<Button>(item->customView);
    // The settings button appears only when enableSettings is on and the type is not 6.
    // handleCurrentUserDidRemoveFromDiscussion takes it away again.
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
    // observeNotifications runs before the message and keyboard observers below are added. All of
    // them are owned by `this`, so the destructor's single removeObserver clears them.
    observeNotifications();
    auto& center = NotificationCenter::defaultCenter();
    // Received messages come on the library's thread: the screen is reached
    // on the main loop, while it lives.
    auto received = guardedOnMain<TKChatViewController>(
        [](TKChatViewController& s, const std::shared_ptr<TKMessage>& message) { s.onReceivedMessage(message); });
    center.addObserver(
        TKDidReceiveMessageNotification,
        [received](const Notification& n) {
            // The notification's object must hold exactly a shared_ptr<TKMessage>. any_cast on a
            // pointer yields null for any other type, so a payload of another type, or a null
            // message, is ignored instead of throwing.
            auto* m = std::any_cast<std::shared_ptr<TKMessage>>(&n.object);
            if (!m || !*m) return;
            received(*m);
        },
        this);
    center.addObserver(kKeyboardWillShowNotification, guarded(&TKChatViewController::onKeyboard_show), this);
    center.addObserver(kKeyboardWillHideNotification, guarded(&TKChatViewController::onKeyboard_hide), this);

    // The table covers the whole root bounds. The input bar controller later places the bar over
    // it.
    Rect bounds = root->bounds();
    chatListTableView = std::make_shared<TableView>(bounds);
    chatListTableView->separatorStyle = SeparatorStyle::None;
    chatListTableView->showsVerticalScrollIndicator = false;
    chatListTableView->backgroundColor = Color::white(230 / 255.0);
    root->addSubview(chatListTableView);

    // The header sits above row 0 (y -40, height 40), so it is visible only when the list is
    // pulled past its top. kHeaderTag is how the data source finds it.
    tableHeaderView = std::make_shared<TKConversationTableHeaderView>(Rect(0, -40, tkchat::screenWidth(), 40));
    tableHeaderView->tag = TKConversionDataSource::kHeaderTag;
    chatListTableView->addSubview(tableHeaderView);

    // The data source is both the table's dataSource and its delegate. The target, type, back
    // pointer and portrait style are set here because loadLatestHistoryMessage further down reads
    // them.
    conversionDataSource = std::make_shared<TKConversionDataSource>();
    chatListTableView->dataSource = conversionDataSource;
    chatListTableView->delegate = conversionDataSource;
    conversionDataSource->tableView = chatListTableView;
    conversionDataSource->currentTarget = currentTarget;
    conversionDataSource->conversationType = conversationType;
    conversionDataSource->chatViewController = self<TKChatViewController>();
    conversionDataSource->portraitStyle = portraitStyle;

    // The callback captures raw `this` and reads chatCellRepository on each call, so the
    // controller always gets the current row count.
    inputBar_ = std::make_shared<TKChatInputBarController>(
        root, chatListTableView, [this] { return static_cast<int>(conversionDataSource->chatCellRepository.size()); });
    // The screen serves as both the bar's parent and its hold-to-talk handler.
    inputBar_->install(std::static_pointer_cast<TKChatSessionInputBarParent>(self<TKChatViewController>()),
                       std::static_pointer_cast<TKChatHoldToTalk>(self<TKChatViewController>()));
    msgInputBar = inputBar_->msgInputBar;
    multiActionView = inputBar_->multiActionView;
    emojiView = inputBar_->emojiView;
    auto me = self<TKChatViewController>();

    auto& client = TKIMClient::sharedTKIMClient();
    // Only a present, non-empty draft replaces the text view's text; an absent or empty one leaves
    // it as it is.
    if (auto draft = client.getTextMessageDraft(conversationType, currentTarget); draft && !draft->empty()) {
        // The draft stays stored until it is sent or cleared: the app may
        // end while the chat is open.
        msgInputBar->msgColumnTextView->text = *draft;
    }

    multiActionView->albumBtn->addTarget(me, &TKChatViewController::openSystemAlbum, TouchUpInside);
    multiActionView->cameraBtn->addTarget(me, &TKChatViewController::openSystemCamera, TouchUpInside);
    multiActionView->locationBtn->addTarget(me, &TKChatViewController::openLocationPicker, TouchUpInside);
    multiActionView->phoneCallBtn->addTarget(me, &TKChatViewController::openVoipCall, TouchUpInside);
    // The call button shows only for type 1 with enableVoIP. The location button follows enablePOI
    // alone.
    multiActionView->setPhonecallBtnHidden(!(conversationType == 1 && enableVoIP));
    multiActionView->setLocationBtnHidden(!enablePOI);

    // Type 6 gets no input bar, just as it gets no settings button.
    if (conversationType == 6) msgInputBar->hidden = true;

    auto tap = std::make_shared<TapGestureRecognizer>();
    // Leaving touches uncancelled keeps row taps and long presses working while the same tap also
    // resets the bottom bar.
    tap->cancelsTouchesInView = false;
    tap->addTarget(me, &TKChatViewController::tap4ResetDefaultBottomBarStatus);
    chatListTableView->addGestureRecognizer(tap);

    layoutBottomBarWithStatus(0);
    // Type 4 loads no stored history; it is the type that joins a chat room below. Every other
    // type loads the latest page.
    if (conversationType != 4) conversionDataSource->loadLatestHistoryMessage();
    setNavigationTitle(currentTargetName, Color::whiteColor());
    if (conversationType == 4) {
        // Success does nothing. Failure is moved to the main loop, runs only while the screen
        // lives, shows an alert and then calls quitChatRoom for the same target, ignoring that
        // call's result.
        client.joinChatRoom(
            currentTarget, 10, [] {}, [failed = guardedOnMain<TKChatViewController>([](TKChatViewController& s) {
                                           auto alert =
                                               std::make_shared<AlertView>("", "进入聊天室失败，请重试",
                                                                           std::weak_ptr<AlertViewDelegate>(), "确定");
                                           alert->show();
                                           TKIMClient::sharedTKIMClient().quitChatRoom(
                                               s.currentTarget, [] {}, [](std::int32_t) {});
                                       })](std::int32_t) { failed(); });
    }
    // Only the single newest stored message is tested, catching a removal from the discussion that
    // happened before the screen opened.
    if (auto newest = client.getLatestMessages(conversationType, currentTarget, 1); newest && !newest->empty())
        applyRemovedMemberTest(*newest->front());
}

void TKChatViewController::viewWillAppear(bool animated) {
    TKBasicViewController::viewWillAppear(animated);
    // Unread status is cleared here and again in viewWillDisappear, so messages shown while the
    // chat is open do not stay unread.
    TKIMClient::sharedTKIMClient().clearMessagesUnreadStatus(conversationType, currentTarget);
    showUnreadMessageCountOnNavigation();
    // Tells the sound player which conversation is on screen; viewDidDisappear resets it to -1 and
    // an empty id.
    TKSoundPlayer::defaultPlayer().setConversation(static_cast<std::int64_t>(conversationType), currentTarget);
    checkDiscussionMembership();
    layoutBottomBarWithStatus(0);
    // The screen is the reconnection delegate only between will-appear and did-disappear, so
    // reconnectStatus rejoins only for a chat that is showing.
    TKIMClient::sharedTKIMClient().setReconnectionStatusDelegate(
        std::static_pointer_cast<TKReconnectStatusDelegate>(self<TKChatViewController>()));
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
    // The draft is trimmed of spaces and tabs only, not newlines: "  hi \t" becomes "hi", and a
    // blank field becomes "". The draft is saved even when empty, so clearing the field also
    // clears the stored draft.
    std::string text = inputField() ? inputField()->text : std::string();
    auto first = text.find_first_not_of(" \t");
    auto last = text.find_last_not_of(" \t");
    msgContent = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    client.saveTextMessageDraft(conversationType, currentTarget, msgContent);
    client.clearMessagesUnreadStatus(conversationType, currentTarget);
    TKKitDataCenter::shareData()->removeInactiveController();
    TKKitDataCenter::removeRegisteredNotification();
    // An unfinished hold-to-talk recording is dropped on leaving. The hook is called only if set,
    // but recording_ is reset either way.
    if (recording_) {
        if (hooks().cancelVoiceCapture) hooks().cancelVoiceCapture();
        recording_ = false;
    }
}

void TKChatViewController::viewDidDisappear(bool animated) {
    TKBasicViewController::viewDidDisappear(animated);
    TKSoundPlayer::defaultPlayer().setConversation(-1, "");
    TKIMClient::sharedTKIMClient().setReconnectionStatusDelegate({});
    // Posted so that any voice message still playing stops once the screen is gone.
    NotificationCenter::defaultCenter().post(tkchat::kStopPlaying);
}

void TKChatViewController::reconnectStatus(std::int32_t code) {
    // Every code but 0, and every type but 4, is ignored.
    if (code != 0 || conversationType != 4) return;
    // The wrapper is built and called at once, moving the rejoin onto the main loop; both join
    // results are ignored.
    guardedOnMain<TKChatViewController>([](TKChatViewController& s) {
        TKIMClient::sharedTKIMClient().joinChatRoom(
            s.currentTarget, 10, [] {}, [](std::int32_t) {});
    })();
}

void TKChatViewController::leftBarButtonItemPressed() {
    TKBasicViewController::leftBarButtonItemPressed();
    // Going back from a chat room also quits it; the quit's failure is ignored.
    if (conversationType == 4)
        TKIMClient::sharedTKIMClient().quitChatRoom(
            currentTarget, [] {}, [](std::int32_t) {});
}

void TKChatViewController::setChatSessionInputBarViewHidden(bool hidden) {
    if (msgInputBar) msgInputBar->hidden = hidden;
}

void TKChatViewController::handleCurrentUserDidRemoveFromDiscussion() {
    // Both the bar item and the retained button are dropped, so the settings screen can no longer
    // be opened from this chat.
    navigationItem().rightBarButtonItem = nullptr;
    settingsButton_.reset();
}

void TKChatViewController::applyRemovedMemberTest(const TKMessage& message) {
    // Only content of exactly TKDiscussionNotification counts, and only type 4 with an extension.
    // The extension is read as a comma-separated list of user ids.
    if (!TKMessageUtility::isExactly<TKDiscussionNotification>(message.content)) return;
    const auto& notice = static_cast<const TKDiscussionNotification&>(*message.content);
    if (notice.type != 4 || !notice.extension) return;
    std::string me = TKKitDataCenter::shareData()->currentUserId();
    std::string ids = *notice.extension;
    std::size_t start = 0;
    // Using <= lets a trailing comma produce a final empty piece, which the check below skips. The
    // loop really ends at the break after the last piece. Example: "u1, me ," gives "u1", "me" (a
    // match) and then "".
    while (start <= ids.size()) {
        std::size_t comma = ids.find(',', start);
        // A length of npos takes the rest of the string for the last piece.
        std::string id = ids.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        auto a = id.find_first_not_of(" \t\r\n");
        auto b = id.find_last_not_of(" \t\r\n");
        id = a == std::string::npos ? std::string() : id.substr(a, b - a + 1);
        // The emptiness test keeps an empty current user id from matching an empty piece. The
        // first match stops the scan.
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
    TKIMClient::sharedTKIMClient().getDiscussion(
        currentTarget,
        [removed = guardedOnMain<TKChatViewController>([](TKChatViewController& s) {
             s.handleCurrentUserDidRemoveFromDiscussion();
         })](std::shared_ptr<TKDiscussion> discussion) {
            // A missing discussion decides nothing and leaves the settings button in place.
            if (!discussion) return;
            auto user = TKIMClient::sharedTKIMClient().getCurrentUserInfo();
            // With no current user, `me` is empty and can match only an empty creator or member
            // id.
            std::string me = user ? user->userId : std::string();
            // The creator counts as a member even when absent from memberIdList.
            if (discussion->creatorId == me) return;
            const auto& members = discussion->memberIdList;
            if (std::find(members.begin(), members.end(), me) != members.end()) return;
            removed();
        },
        [](std::int32_t) {});
}
