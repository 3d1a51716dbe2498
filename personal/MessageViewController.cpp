#include "personal/MessageViewController.h"

#include "common/LogInResult.h"
#include "common/MessagingSession.h"
#include "messaging/kit/TKIM.h"
#include "personal/ContactListController.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "widgets/SADock.h"

using namespace platform;

MessageViewController::MessageViewController() {
    // Observed from the start: a notice reaches the dot even before the tab
    // was first shown.
    NotificationCenter::defaultCenter().addObserver(
        "NotificationNewmsg", [this](const Notification&) { getNewMsg(); }, this);
    // Opened before messaging was ready (an automatic login), the list is
    // read again once the store and the people are there.
    NotificationCenter::defaultCenter().addObserver(
        MessagingSession::kReadyNotification, [this](const Notification&) { refreshMessageList(); }, this);
}

MessageViewController::~MessageViewController() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void MessageViewController::viewDidLoad() {
    TKChatListViewController::viewDidLoad();
    auto title = std::make_shared<Label>(Rect(40, 0, 240, 44));
    title->textColor = Color::whiteColor();
    title->textAlignment = TextAlignment::Center;
    title->text = "消息";
    navigationItem().titleView = title;
    setPortraitStyle(0);
    // Nothing on the left of the bar (the list's own left button is not shown).
    navigationItem().leftBarButtonItem = BarButtonItem::withCustomView(std::make_shared<View>());
    item();
}

std::shared_ptr<SADockItem> MessageViewController::item() {
    if (!msgItem && dock) {
        auto items = dock->items();
        if (items.size() > 1) msgItem = items[1];
    }
    return msgItem;
}

void MessageViewController::viewWillAppear(bool animated) {
    TKChatListViewController::viewWillAppear(animated);
    judge();
}

void MessageViewController::judge() {
    if (auto i = item()) i->markView->hidden = TKIM::sharedTKIM()->getTotalUnreadCount() < 1;
}

void MessageViewController::getNewMsg() {
    if (auto i = item()) i->markView->hidden = false;
}

void MessageViewController::rightBarButtonItemPressed() {
    if (!logInResult || !logInResult->result || logInResult->result->students.empty()) return;
    auto contacts = make<ContactListController>();
    contacts->setLoginResult(logInResult);
    pushNext(contacts);
}
