#include "personal/MessageViewController.h"

#include "platform/NotificationCenter.h"
#include "widgets/SADock.h"

MessageViewController::MessageViewController() {
    platform::NotificationCenter::defaultCenter().addObserver(
        "NotificationNewmsg", [this](const platform::Notification&) { receiveNewMessage(); }, this);
}

MessageViewController::~MessageViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void MessageViewController::receiveNewMessage() {
    if (!dock) return;
    auto items = dock->items();
    if (items.size() > 1) items[1]->markView->hidden = false;
}
