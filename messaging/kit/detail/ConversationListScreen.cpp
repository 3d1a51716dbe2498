/*
 * Runs the conversation list screen. It is the table's data source and delegate, fills each row
 * from rows() and opens a chat for the chosen row. Per-row menus open and close through
 * ConversationListItemCell callbacks, which set isEditing, activeCell and a clear overlay. The
 * overlay routes the next touch either to the open row or to closing its menu. Connection changes
 * reach the screen through a StatusRelay registered with the client on each appearance and cleared
 * once the screen leaves its navigation stack. The relay hops to the main thread and drives the
 * network header at the top, which slides the table down while shown. An empty store hides the
 * table behind a tagged picture view.
 */
#include "messaging/kit/detail/ConversationListScreen.h"

#include "messaging/kit/TKChatViewController.h"
#include "messaging/kit/TKKitDataCenter.h"
#include "messaging/kit/TKKitUtility.h"
#include "messaging/lib/TKIMClient.h"
#include "platform/RunLoop.h"
#include "platform/ThreadSafety.h"
#include "platform/ui/NavigationController.h"

using namespace platform;

void TKConversationListScreen::viewDidLoad() {
    TKBasicViewController::viewDidLoad();
    conversationListView = std::make_shared<TableView>(view()->bounds(), TableViewStyle::Plain);
    conversationListView->rowHeight = 65;
    conversationListView->separatorStyle = SeparatorStyle::None;
    conversationListView->dataSource = self<TKConversationListScreen>();
    conversationListView->delegate = self<TKConversationListScreen>();
    view()->addSubview(conversationListView);
}

void TKConversationListScreen::viewDidAppear(bool animated) {
    TKBasicViewController::viewDidAppear(animated);
    attachStatus();
    if (TKKitUtility::netWorkAvailable())
        hideNetworkStatus();
    else
        showNetworkStatus();
}

void TKConversationListScreen::configureNavigationBar() {
    auto button = std::make_shared<Button>(Rect(0, 6, 63, 23));
    auto arrow = std::make_shared<ImageView>(Rect(-10, 0, 22, 22));
    arrow->image = TKKitUtility::imageNamed("navigator_btn_back");
    button->addSubview(arrow);
    auto label = std::make_shared<Label>(Rect(12, 0, 40, 22));
    label->text = "返回";
    label->font = Font::system(15);
    label->textColor = Color::whiteColor();
    label->backgroundColor = Color::clear();
    button->addSubview(label);
    button->addTarget(self<TKConversationListScreen>(), &TKConversationListScreen::leftBarButtonItemPressed,
                      TouchUpInside);
    navigationItem().leftBarButtonItem = BarButtonItem::withCustomView(button);
}

void TKConversationListScreen::leftBarButtonItemPressed() {
    if (auto* nav = navigationController()) nav->popViewController(true);
}

// ---------------------------------------------------------------- rows

std::shared_ptr<TableViewCell> TKConversationListScreen::cellForRow(TableView& table, IndexPath ip) {
    // Reused cells already carry the menu delegate and portrait style, so those two are set only
    // when a new cell is made.
    auto pooled = table.dequeueReusableCell(cellIdentifier());
    auto cell = std::dynamic_pointer_cast<ConversationListItemCell>(pooled);
    if (!cell) {
        cell = std::make_shared<ConversationListItemCell>(CellStyle::Subtitle, cellIdentifier());
        cell->menuActionDelegate_ = self<TKConversationListScreen>();
        cell->portraitStyle = portraitStyle;
    }
    auto& list = rows();
    // A row index outside rows() returns the cell without any of the per-row setup.
    if (ip.row < 0 || static_cast<std::size_t>(ip.row) >= list.size()) return cell;
    auto conversation = list[static_cast<std::size_t>(ip.row)];
    cell->isShowGroupName = showsGroupNames();
    cell->setTkConversation(conversation);
    // The first menu title depends on whether the conversation is pinned ("取消" when pinned, "置顶"
    // otherwise). Both menu titles are followed by "删除" and sized to the table width and the
    // 65-point row height.
    cell->configWithData(ip.row, {conversation->isTop ? "取消" : "置顶", "删除"},
                         Rect(0, 0, table.frame().width(), 65));
    cell->cellView->backgroundColor = conversation->isTop ? Color::rgb(244, 251, 255) : Color::whiteColor();
    cell->setUserNameLabelTextWithUserId(conversation->targetId, conversation->conversationType);
    std::string phrase = formatPhraseByRules(*conversation);
    cell->lastMsgLabel->text = phrase;
    cell->lastMsgLabel->textColor = phrase == "［草稿］" ? Color::red() : Color::rgb(140, 140, 140);
    // sentTime is divided by 1000 before it is formatted.
    cell->msgCreateTime->text = TKKitUtility::ConvertMessageTime(conversation->sentTime / 1000);
    // A badge is attached only when there are unread messages.
    if (conversation->unreadMessageCount > 0) {
        cell->bubbleTip = BadgeView::attachedTo(cell->portraitBg);
        cell->bubbleTip->setCount(conversation->unreadMessageCount);
    }
    cell->updateConversationSentStatus(conversation->sentStatus);
    return cell;
}

std::optional<IndexPath> TKConversationListScreen::willSelectRow(TableView& table, IndexPath ip) {
    // A tap on the row whose menu is open closes the menu and cancels the selection.
    if (activeCell && table.cellForRow(ip).get() == activeCell.get()) {
        hideMenuActive(true);
        return std::nullopt;
    }
    return ip;
}

void TKConversationListScreen::didSelectRow(TableView& table, IndexPath ip) {
    table.deselectRow(ip, false);
    // While a menu is open with isAllowScroll set, every selection is ignored. With isAllowScroll
    // at 0, only the row being edited is ignored.
    if (isEditing && isAllowScroll != 0) return;
    if (isAllowScroll == 0 && isEditing && ip.row == editingCellNum) return;
    auto& list = rows();
    if (ip.row < 0 || static_cast<std::size_t>(ip.row) >= list.size()) return;
    onSelectedTableRow(list[static_cast<std::size_t>(ip.row)]);
}

void TKConversationListScreen::onSelectedTableRow(const std::shared_ptr<TKConversation>& conversation) {
    openChat(conversation->targetId, conversation->conversationType, conversation->conversationTitle);
}

std::shared_ptr<TKChatViewController> TKConversationListScreen::getChatController(const std::string& targetId,
                                                                                  std::uint64_t type) {
    return TKKitDataCenter::shareData()->getConversationController(targetId, type);
}

void TKConversationListScreen::addChatController(const std::shared_ptr<TKChatViewController>& chat) {
    TKKitDataCenter::shareData()->addConversationController(chat);
}

void TKConversationListScreen::openChat(const std::string& targetId, std::uint64_t type, const std::string& title) {
    // Chats are cached in the data centre by target and type. A new controller is registered so
    // that later opens of the same conversation reuse it. Target, type and title are written on
    // every open.
    auto chat = getChatController(targetId, type);
    if (!chat) {
        chat = std::make_shared<TKChatViewController>();
        addChatController(chat);
    }
    chat->currentTarget = targetId;
    chat->conversationType = type;
    chat->currentTargetName = title;
    pushNext(chat);
}

// ---------------------------------------------------------------- menus

void TKConversationListScreen::tableMenuDidShowInCell(ConversationListItemCell& cell) {
    editingCellNum = cell.indexpathNum;
    setIsEditing(true);
    activeCell = std::static_pointer_cast<ConversationListItemCell>(cell.shared_from_this());
}

void TKConversationListScreen::tableMenuDidHideInCell(ConversationListItemCell&) {
    editingCellNum = -1;
    setIsEditing(false);
    activeCell = nullptr;
}

void TKConversationListScreen::deleteCell(ConversationListItemCell& cell) {
    // The row is sent behind its siblings in its own superview, then editing ends.
    if (auto* parent = cell.superview()) parent->sendSubviewToBack(&cell);
    setIsEditing(false);
}

void TKConversationListScreen::setIsEditing(bool editing) {
    isEditing = editing;
    // With isAllowScroll at 0 only the flag changes. No overlay is made, and activeCell is left as
    // it is.
    if (isAllowScroll == 0) return;
    if (!editing) {
        activeCell = nullptr;
        if (overLayView) overLayView->removeFromSuperview();
        overLayView = nullptr;
    } else if (!overLayView) {
        overLayView = std::make_shared<OverLayView>(view()->bounds());
        overLayView->backgroundColor = Color::clear();
        overLayView->delegate = self<TKConversationListScreen>();
        view()->addSubview(overLayView);
    }
}

void TKConversationListScreen::hideMenuActive(bool) {
    if (!activeCell) return;
    // The menu is hidden with animation. When the animation completes, setIsEditing(false) ends
    // editing.
    activeCell->setMenuHidden(
        true, true, guarded<TKConversationListScreen>([](TKConversationListScreen& s) { s.setIsEditing(false); }));
}

std::shared_ptr<View> TKConversationListScreen::overLayView_didHitPoint(OverLayView& overlay, Point point) {
    if (activeCell && conversationListView) {
        // The touch is converted into table coordinates because the row's frame is in table space.
        // A touch inside the open row goes to that row.
        Point p = overlay.convertPoint(point, conversationListView.get());
        if (activeCell->frame().contains(p)) return activeCell;
    }
    // Any other touch closes the menu and is taken by the overlay, so it reaches nothing beneath.
    hideMenuActive(true);
    return overlay.shared_from_this();
}

// ---------------------------------------------------------------- connection state

void TKConversationListScreen::responseConnectionStatus(std::int64_t status) {
    // Status 1 shows the default header text, 10 shows kBacklogTooLargeText, 3 to 5 hide the
    // header and 6 asks whether to reconnect. Every other value is ignored.
    if (status == 1) {
        showNetworkStatus();
    } else if (status == 10) {
        showNetworkStatus(kBacklogTooLargeText);
    } else if (status >= 3 && status <= 5) {
        hideNetworkStatus();
    } else if (status == 6) {
        auto alert = std::make_shared<AlertView>("", "您已下线，重新连接？", self<TKConversationListScreen>(),
                                                 std::string("取消"), std::vector<std::string>{"确定"});
        alert->tag = kOfflineAlertTag;
        alert->show();
    }
}

// The library keeps its status delegate for good: the screen registers this
// relay, which holds the screen weakly and is cut off when the screen leaves
// its navigation stack.
class TKConversationListScreen::StatusRelay : public TKConnectionStatusDelegate {
public:
    void responseConnectionStatus(std::int64_t status) override {
        std::weak_ptr<TKConversationListScreen> target;
        {
            // The weak pointer is copied under the lock because the client may call from its own
            // thread while the screen re-points or clears it. The status is then handled on the
            // main thread, and only if the screen still exists.
            platform::MutexLock lock(mutex);
            target = screen;
        }
        postToMain([target, status] {
            if (auto s = target.lock()) s->responseConnectionStatus(status);
        });
    }
    platform::Mutex mutex;
    std::weak_ptr<TKConversationListScreen> screen GUARDED_BY(mutex);
};

void TKConversationListScreen::attachStatus() {
    // One relay is kept for the screen's life and pointed at this screen again on each appearance,
    // then re-registered with the client.
    if (!statusRelay_) statusRelay_ = std::make_shared<StatusRelay>();
    {
        platform::MutexLock lock(statusRelay_->mutex);
        // A delegate handed over: the library holds the relay, the relay this screen weakly.
        statusRelay_->screen = self<TKConversationListScreen>();
    }
    TKIMClient::sharedTKIMClient().setConnectionStatusDelegate(statusRelay_);
}

void TKConversationListScreen::detachStatusWhenPopped() {
    // Only a screen with no navigation controller is treated as popped. Clearing the weak pointer
    // drops any status still queued for the main thread.
    if (navigationController() || !statusRelay_) return;
    platform::MutexLock lock(statusRelay_->mutex);
    statusRelay_->screen.reset();
}

void TKConversationListScreen::alertViewClickedButton(AlertView& alert, int index) {
    // Index 1 is the "确定" button. Reconnection is asked for with an empty connect delegate.
    if (alert.tag == kOfflineAlertTag && index == 1) TKIMClient::reconnect(std::shared_ptr<TKConnectDelegate>());
}

void TKConversationListScreen::showNetworkStatus(const char* text) {
    auto root = view();
    auto header = root->viewWithTag(kNetworkHeaderTag);
    double width = root->bounds().width();
    // An existing header, found by its tag, only has its text changed, so repeated statuses never
    // stack headers.
    if (header) {
        if (auto label = std::dynamic_pointer_cast<Label>(header->viewWithTag(kNetworkHeaderTextTag)))
            label->text = text;
    } else {
        // A new header starts just above the view, at y -kHeaderHeight, so the animation below
        // slides it into place.
        header = std::make_shared<View>(Rect(0, -kHeaderHeight, width, kHeaderHeight));
        header->tag = kNetworkHeaderTag;
        header->backgroundColor = Color::rgb(251, 232, 232);
        auto icon = std::make_shared<ImageView>(Rect(9, 6, 21, 21));
        icon->image = TKKitUtility::imageNamed("network_status_warning");
        header->addSubview(icon);
        // The text label is at least 220 points wide. On a 320-point view it is 320 - 46 = 274
        // points.
        auto label = std::make_shared<Label>(Rect(38, 10, std::max(220.0, width - 46), 15));
        label->tag = kNetworkHeaderTextTag;
        label->text = text;
        label->textColor = Color::rgb(140, 140, 140);
        label->font = Font::system(15);
        label->backgroundColor = Color::clear();
        header->addSubview(label);
        root->addSubview(header);
    }
    if (header->frame().y() > 0) return;
    auto table = conversationListView;
    // The header slides to y 0 and the table moves down by the header height. The table keeps its
    // width and height.
    View::animate(0.2, [header, table, width] {
        header->setFrame(Rect(0, 0, width, kHeaderHeight));
        if (table) {
            Rect f = table->frame();
            table->setFrame(Rect(f.x(), kHeaderHeight, f.width(), f.height()));
        }
    });
}

void TKConversationListScreen::hideNetworkStatus() {
    auto header = view()->viewWithTag(kNetworkHeaderTag);
    if (!header) return;
    // A header still above the view was never slid in, so it is removed without animation.
    if (header->frame().y() < 0) {
        removeNetAlert();
        return;
    }
    double width = view()->bounds().width();
    auto table = conversationListView;
    // The header is pinned at y 0 first, so the slide always starts from the shown position. It is
    // removed when the animation completes.
    header->setFrame(Rect(0, 0, width, kHeaderHeight));
    View::animate(
        0.2,
        [header, table, width] {
            header->setFrame(Rect(0, -kHeaderHeight, width, kHeaderHeight));
            if (table) {
                Rect f = table->frame();
                table->setFrame(Rect(f.x(), 0, f.width(), f.height()));
            }
        },
        guarded<TKConversationListScreen>([](TKConversationListScreen& s, bool) { s.removeNetAlert(); }));
}

void TKConversationListScreen::removeNetAlert() {
    if (auto header = view()->viewWithTag(kNetworkHeaderTag)) header->removeFromSuperview();
}

// ---------------------------------------------------------------- empty state

void TKConversationListScreen::showConversationStoreEmptyView() {
    if (!conversationListView) return;
    // Any previous empty view is removed first, so only one is ever present.
    dismissConversationStoreEmptyView();
    conversationListView->hidden = true;
    // When the custom back view hook returns true, the default picture is not built and the table
    // stays hidden.
    if (showCustomEmptyBackView()) return;
    auto root = view();
    Rect bounds = root->bounds();
    auto empty = std::make_shared<View>(bounds);
    empty->tag = kEmptyViewTag;
    empty->backgroundColor = Color::clear();
    auto image = TKKitUtility::imageNamed("no_message_img");
    // Without the picture the container is 0 x 0, so nothing is drawn.
    Size size = image ? image->size() : Size{0, 0};
    auto container = std::make_shared<View>(Rect(0, 0, size.width, size.height));
    container->backgroundColor = Color::clear();
    auto picture = std::make_shared<ImageView>(Rect(0, 0, size.width, size.height));
    picture->image = image;
    picture->accessibilityLabel = "暂无消息";
    container->addSubview(picture);
    empty->addSubview(container);
    // The picture is centred horizontally and sits 60 points above the vertical middle.
    container->setCenter(Point(bounds.width() / 2, bounds.height() / 2 - 60));
    root->addSubview(empty);
}

void TKConversationListScreen::dismissConversationStoreEmptyView() {
    // Shows the table again even when no empty view was found.
    if (auto empty = view()->viewWithTag(kEmptyViewTag)) empty->removeFromSuperview();
    if (conversationListView) conversationListView->hidden = false;
}
