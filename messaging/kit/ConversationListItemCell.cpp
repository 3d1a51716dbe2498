/*
 * Builds and drives one conversation-list row. configWithData rebuilds the row's views for a new
 * row, then setUserNameLabelTextWithUserId fills in the title from the application's providers or
 * the IM client, and a pan recognizer slides the white face (cellView) left to uncover menuView
 * beneath it. Every configuration increments configuration_. Each late answer captures that number
 * and a weak pointer, and is applied on the main loop only if the same cell still shows the same
 * configuration. The swipe keeps its state in startX and cellX, recorded when a pan begins; the
 * face is clamped between -180 and 0 and settles at -160 (open) or 0 (closed), and
 * menuActionDelegate_ is told which.
 */
#include "messaging/kit/ConversationListItemCell.h"

#include <cmath>

#include "messaging/kit/TKKitDataCenter.h"
#include "messaging/kit/TKKitUtility.h"
#include "messaging/lib/TKIMClient.h"
#include "platform/RunLoop.h"
#include "platform/ui/ImageCache.h"

using namespace platform;

// With no live delegate the overlay itself takes the touch, so it swallows taps on its own;
// otherwise the delegate picks the view that receives the touch.
std::shared_ptr<View> OverLayView::hitTest(Point point) {
    auto d = delegate.lock();
    return d ? d->overLayView_didHitPoint(*this, point) : shared_from_this();
}

// Selection styling is turned off; setHighlighted below also forwards highlights only while the
// menu is hidden.
ConversationListItemCell::ConversationListItemCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    selectionStyle = CellSelectionStyle::None;
}

// The configuration number is captured now, not when the task runs, so an intervening
// configWithData (cell reuse) makes a stale apply do nothing; the weak pointer keeps the queued
// task from holding the cell alive.
void ConversationListItemCell::whenStillShowing(std::function<void(ConversationListItemCell&)> apply) {
    std::weak_ptr<View> weak = shared_from_this();
    std::uint64_t configuration = configuration_;
    postToMain([weak, configuration, apply = std::move(apply)] {
        auto view = weak.lock();
        auto* cell = dynamic_cast<ConversationListItemCell*>(view.get());
        if (cell && cell->configuration_ == configuration) apply(*cell);
    });
}

void ConversationListItemCell::configWithData(std::int64_t row, const std::vector<std::string>& menuTitles,
                                              Rect frame) {
    // Incremented before anything else, so every callback still pending from the previous row sees
    // a different number and drops its result.
    ++configuration_;
    indexpathNum = row;
    cellFrame = frame;
    // layoutCellViews must run first: it recreates cellView, and the new menu is inserted below
    // that new face.
    layoutCellViews();
    if (menuView) menuView->removeFromSuperview();
    // The menu is as wide as its titles, 80 points each, and is flush with the right edge: two
    // titles on a 320-wide row span x 160 to 320, which matches the open stop of the face at -160.
    double width = static_cast<double>(menuTitles.size()) * kMenuButtonWidth;
    menuView = std::make_shared<View>(Rect(frame.width() - width, 0, width, frame.height()));
    menuView->backgroundColor = Color::clear();
    // Inserted below the face, so the menu stays covered until the face slides left.
    contentView()->insertSubviewBelow(menuView, cellView.get());
    setMenuViewHidden(true);
    configMenuButtonWithData(menuTitles);
}

void ConversationListItemCell::layoutCellViews() {
    auto content = contentView();
    // The subview list is copied first because removeFromSuperview changes the list being
    // iterated; this clears every view of a reused row, the old menu included.
    for (auto& sub : std::vector<std::shared_ptr<View>>(content->subviews())) sub->removeFromSuperview();
    double width = cellFrame.width();
    cellView = std::make_shared<View>(Rect(0, 0, width, kRowHeight));
    cellView->backgroundColor = Color::whiteColor();
    content->addSubview(cellView);
    // Old recognizers are removed in the same way; without this, each reconfiguration of a reused
    // cell would add another pan recognizer.
    for (auto& g : std::vector<std::shared_ptr<GestureRecognizer>>(gestureRecognizers()))
        removeGestureRecognizer(g.get());
    auto pan = std::make_shared<PanGestureRecognizer>();
    std::weak_ptr<View> weak = shared_from_this();
    // The action holds the cell weakly, so the recognizer, which the cell owns, does not keep the
    // cell alive.
    pan->addAction([weak](GestureRecognizer& g) {
        if (auto v = weak.lock()) static_cast<ConversationListItemCell&>(*v).handlePanGesture(g);
    });
    addGestureRecognizer(pan);

    portraitBg = std::make_shared<View>(Rect(9, 11, 42, 42));
    portraitBg->backgroundColor = Color::clear();
    cellView->addSubview(portraitBg);
    userPortraitImg = std::make_shared<ImageView>(Rect(0, 0, 42, 42));
    userPortraitImg->clipsToBounds = true;
    // Style 1 gives a round portrait (radius 21, half of the 42-point side); any other style gives
    // corners of radius 4.
    userPortraitImg->cornerRadius = portraitStyle == 1 ? 21 : 4;
    // Reset to the default so that a placeholder chosen for the previous row (group, discussion,
    // service account) does not carry over.
    placeholder_ = "default_portrait";
    userPortraitImg->image = TKKitUtility::imageNamed(placeholder_);
    portraitBg->addSubview(userPortraitImg);

    auto label = [&](Rect r, double size, Color color) {
        auto l = std::make_shared<Label>(r);
        l->backgroundColor = Color::clear();
        l->font = Font::system(size);
        l->textColor = color;
        cellView->addSubview(l);
        return l;
    };
    userNameLabel = label(Rect(67, 11, width - 140, 17), 15, Color::rgb(37, 37, 37));
    lastMsgLabel = label(Rect(67, 36, 172, 16), 13, Color::rgb(140, 140, 140));
    // Right-aligned, ending 11 points from the row's right edge (x = width - 152, width 141).
    msgCreateTime = label(Rect(width - 152, 16, 141, 15), 12, Color::lightGray());
    msgCreateTime->textAlignment = TextAlignment::Right;
    splitLine = std::make_shared<View>(Rect(67, 64, width - 77, 1));
    splitLine->backgroundColor = Color::rgb(228, 228, 228);
    cellView->addSubview(splitLine);
    statusView = std::make_shared<ImageView>(Rect(67, 36, 13, 13));
    statusView->hidden = true;
    cellView->addSubview(statusView);
    // The badge and the do-not-disturb mark are dropped here; the mark is recreated only if the
    // status query below reports that notifications are off.
    bubbleTip = nullptr;
    blockMark = nullptr;

    // The do-not-disturb mark when the conversation's notifications are blocked.
    if (tkConversation && !tkConversation->targetId.empty()) {
        std::weak_ptr<View> self = shared_from_this();
        std::uint64_t configuration = configuration_;
        TKIMClient::sharedTKIMClient().getConversationNotificationStatus(
            tkConversation->conversationType, tkConversation->targetId,
            [self, configuration](bool notify) {
                // Only a "don't notify" answer does anything. It is moved to the main loop and
                // applied only while the cell still shows this configuration; the failure callback
                // does nothing, so no mark is added.
                if (notify) return;
                postToMain([self, configuration] {
                    auto v = self.lock();
                    auto* cell = dynamic_cast<ConversationListItemCell*>(v.get());
                    if (!cell || cell->configuration_ != configuration || !cell->cellView) return;
                    Rect f = cell->cellView->frame();
                    // Placed 24 points from the face's right edge, at the same height as the
                    // last-message line.
                    cell->blockMark = std::make_shared<ImageView>(Rect(f.width() - 24, 36, 12, 12));
                    cell->blockMark->image = TKKitUtility::imageNamed("block_notification");
                    cell->blockMark->accessibilityLabel = "免打扰";
                    cell->cellView->addSubview(cell->blockMark);
                });
            },
            [](std::int32_t) {});
    }
}

// portraitStyle is stored even before views exist, so the next layoutCellViews applies it; on
// existing views a style other than 0 or 1 leaves the radius as it is.
void ConversationListItemCell::setPortraitStyle(std::int64_t style) {
    portraitStyle = style;
    if (!userPortraitImg) return;
    if (style == 0) userPortraitImg->cornerRadius = 4;
    if (style == 1) userPortraitImg->cornerRadius = 21;
}

// The placeholder is shown at once only when the image view has no address set; otherwise it is
// kept for the next loadPortrait.
void ConversationListItemCell::setPortraitPlaceholder(const std::string& name) {
    placeholder_ = name;
    if (userPortraitImg && userPortraitImg->imageURL.empty()) userPortraitImg->image = TKKitUtility::imageNamed(name);
}

void ConversationListItemCell::loadPortrait(const std::string& url) {
    if (!userPortraitImg || url.empty()) return;
    // The cache receives the placeholder's name with ".png" appended, as the image to show in the
    // portrait's place.
    ImageCache::shared().setImage(userPortraitImg, url, placeholder_ + ".png");
}

void ConversationListItemCell::layoutUserInfoUI(const std::shared_ptr<TKUserInfo>& user, const std::string& userId) {
    // A user without a stored name is treated like no user: the label shows the fixed prefix plus
    // the id, and no portrait is loaded.
    std::string name = user ? user->storedName().value_or("") : "";
    if (!name.empty()) {
        userNameLabel->text = name;
        loadPortrait(user->portraitUri.value_or(""));
    } else {
        userNameLabel->text = "用户 " + userId;
    }
    // Both service account ids get the service placeholder; it shows at once only if no portrait
    // address was set on the image view.
    if (userId == kServiceAccountId || userId == "kefu114") setPortraitPlaceholder("portrait_kefu");
}

void ConversationListItemCell::setUserNameLabelTextWithUserId(const std::string& targetId,
                                                              std::uint64_t conversationType) {
    // The conversation is captured now, so a late name goes into the conversation that asked for
    // it, even after the cell has moved to another row.
    auto conversation = tkConversation;
    switch (conversationType) {
        case 1:
        case 6: {
            // The provider first, the service second; names go into the
            // conversation that asked, views only while the cell shows it.
            auto show = [this, conversation, targetId](std::shared_ptr<TKUserInfo> user) {
                if (conversation && user) conversation->conversationTitle = user->name();
                whenStillShowing(
                    [user, targetId](ConversationListItemCell& cell) { cell.layoutUserInfoUI(user, targetId); });
            };
            // answered becomes true only if the provider hands back a user before this call
            // returns; in that case the IM client is not asked.
            bool answered = false;
            TKKitDataCenter::getUserInfoFromProviderWithUserId(targetId, [&](std::shared_ptr<TKUserInfo> user) {
                if (!user) return;
                answered = true;
                show(user);
            });
            if (answered) return;
            std::weak_ptr<View> weak = shared_from_this();
            std::uint64_t configuration = configuration_;
            // The IM client answers asynchronously; an empty answer or an error leaves the label
            // as it is.
            TKIMClient::sharedTKIMClient().getUserInfo(
                targetId,
                [weak, configuration, conversation, targetId](std::shared_ptr<TKUserInfo> user) {
                    if (!user) return;
                    postToMain([weak, configuration, conversation, user, targetId] {
                        // The title is written even when the cell has moved on; only the label
                        // update waits for the configuration check.
                        if (conversation) conversation->conversationTitle = user->name();
                        auto v = weak.lock();
                        auto* cell = dynamic_cast<ConversationListItemCell*>(v.get());
                        if (cell && cell->configuration_ == configuration) cell->layoutUserInfoUI(user, targetId);
                    });
                },
                [](std::int32_t) {});
            return;
        }
        case 2: {
            setPortraitPlaceholder("default_discussion_portrait");
            // A title already held by the conversation is used as it is, with no query.
            if (conversation && !conversation->conversationTitle.empty()) {
                userNameLabel->text = conversation->conversationTitle;
                return;
            }
            std::weak_ptr<View> weak = shared_from_this();
            std::uint64_t configuration = configuration_;
            // A successful lookup sets the conversation's title, to "" when no discussion came
            // back. A failure shows a fixed fallback label but leaves the conversation's title
            // unchanged.
            auto apply = [weak, configuration, conversation](std::string title, bool found) {
                postToMain([weak, configuration, conversation, title, found] {
                    if (found && conversation) conversation->conversationTitle = title;
                    auto v = weak.lock();
                    auto* cell = dynamic_cast<ConversationListItemCell*>(v.get());
                    if (cell && cell->configuration_ == configuration) cell->userNameLabel->text = title;
                });
            };
            TKIMClient::sharedTKIMClient().getDiscussion(
                targetId,
                [apply](std::shared_ptr<TKDiscussion> d) { apply(d ? d->discussionName : std::string(), true); },
                [apply](std::int32_t) { apply("讨论组", false); });
            return;
        }
        case 3: {
            setPortraitPlaceholder("default_group_portrait");
            // With isShowGroupName false, every group row shows the same fixed label and no lookup
            // is made.
            if (!isShowGroupName) {
                userNameLabel->text = "我的群组";
                return;
            }
            bool answered = false;
            // Same synchronous pattern as for users: only a group handed back before the call
            // returns counts; otherwise the conversation's current title, possibly empty, is shown
            // at once.
            TKKitDataCenter::getGroupInfoWithGroupId(targetId, [&](std::shared_ptr<TKGroup> group) {
                if (!group) return;
                answered = true;
                std::string name = group->groupName.value_or("");
                if (conversation) conversation->conversationTitle = name;
                std::string portrait = group->portraitUri.value_or("");
                whenStillShowing([name, portrait](ConversationListItemCell& cell) {
                    cell.userNameLabel->text = name;
                    if (!portrait.empty()) cell.loadPortrait(portrait);
                });
            });
            if (!answered && conversation) userNameLabel->text = conversation->conversationTitle;
            return;
        }
        default:
            return;
    }
}

// ---------------------------------------------------------------- swipe menu

void ConversationListItemCell::configMenuButtonWithData(const std::vector<std::string>& titles) {
    // At most two buttons: index 0 light grey, index 1 red. Each button's tag is its index, which
    // menuBtnClick passes on as the chosen index.
    for (std::size_t i = 0; i < titles.size() && i < 2; ++i) {
        auto button = std::make_shared<Button>(
            Rect(static_cast<double>(i) * kMenuButtonWidth, 0, kMenuButtonWidth, cellFrame.height()));
        button->tag = static_cast<int>(i);
        button->setTitle(titles[i]);
        if (i == 0) {
            button->backgroundColor = Color::rgb(240, 240, 240);
            button->setTitleColor(Color::black());
        } else {
            button->backgroundColor = Color::rgb(228, 82, 82);
            button->setTitleColor(Color::whiteColor());
        }
        std::weak_ptr<View> weak = shared_from_this();
        button->addAction(
            [weak](Control& c) {
                if (auto v = weak.lock())
                    static_cast<ConversationListItemCell&>(*v).menuBtnClick(static_cast<Button&>(c));
            },
            TouchUpInside);
        menuView->addSubview(button);
    }
}

// For tag 2 the menu is closed and deleteCell is called first; every tap then reports the row and
// the tag to menuChooseIndex.
void ConversationListItemCell::menuBtnClick(Button& button) {
    auto delegate = menuActionDelegate_.lock();
    if (button.tag == 2) {
        setMenuHidden(true, true, nullptr);
        if (delegate) delegate->deleteCell(*this);
    }
    if (delegate) delegate->menuChooseIndex(indexpathNum, button.tag);
}

// menuViewHidden records the state even while menuView is null; the pan handler and setHighlighted
// read it.
void ConversationListItemCell::setMenuViewHidden(bool hidden) {
    menuViewHidden = hidden;
    if (menuView) menuView->hidden = hidden;
}

// Only magnitudes are compared: a translation of (-30, 10) counts as horizontal, (5, 12) does not,
// and equal magnitudes count as vertical.
bool ConversationListItemCell::gestureRecognizerShouldBegin(Point translation) {
    return std::fabs(translation.x) > std::fabs(translation.y);
}

void ConversationListItemCell::handlePanGesture(GestureRecognizer& recognizer) {
    auto* pan = dynamic_cast<PanGestureRecognizer*>(&recognizer);
    if (!pan || !cellView) return;
    // Only differences from startX are used, so any constant offset in this finger position
    // cancels out.
    double fingerX = recognizer.locationInView.x + pan->translation().x;
    switch (recognizer.state) {
        // Resets the direction decision and records the finger and face positions that all later
        // moves are measured from.
        case GestureState::Began:
            panDecided_ = panIgnored_ = false;
            setMenuViewHidden(false);
            startX = fingerX;
            cellX = cellView->frame().x();
            return;
        case GestureState::Changed:
            // The direction is decided once, on the first Changed event, from the translation so
            // far; a mostly vertical start leaves the face in place for the rest of the gesture.
            if (!panDecided_) {
                panDecided_ = true;
                panIgnored_ = !gestureRecognizerShouldBegin(pan->translation());
            }
            if (panIgnored_) return;
            // Each move hides the menu view; it appears again only when animateFaceTo settles the
            // face open.
            setMenuViewHidden(true);
            // Example: with the face closed (cellX 0), a finger moving from 300 to 220 gives x =
            // -80, and cellViewMoveToX then clamps the value.
            cellViewMoveToX(cellX + fingerX - startX);
            return;
        case GestureState::Ended:
        case GestureState::Cancelled:
            // An ignored gesture leaves the face untouched and re-applies the stored flag to
            // menuView.
            if (panIgnored_) {
                setMenuViewHidden(menuViewHidden);
                return;
            }
            // The total horizontal travel decides where the face settles.
            cellReset(fingerX - startX);
            return;
        default:
            // Any other state moves the face as Changed does, but without the direction check.
            cellViewMoveToX(cellX + fingerX - startX);
            return;
    }
}

// The animation block captures this directly, while the completion finds the cell again through a
// weak pointer. On completion the menu view is shown exactly when the face settled open, and the
// delegate hears did-show or did-hide.
void ConversationListItemCell::animateFaceTo(double x, bool open) {
    std::weak_ptr<View> weak = shared_from_this();
    View::animate(
        0.2, [this, x] { initCellFrame(x); },
        [weak, open](bool) {
            auto v = weak.lock();
            if (!v) return;
            auto& cell = static_cast<ConversationListItemCell&>(*v);
            cell.setMenuViewHidden(!open);
            if (auto d = cell.menuActionDelegate_.lock()) {
                if (open)
                    d->tableMenuDidShowInCell(cell);
                else
                    d->tableMenuDidHideInCell(cell);
            }
        });
}

void ConversationListItemCell::cellViewMoveToX(double x) {
    // The face is clamped to at most -180 on the left. An x from 0 up to just under 1 passes
    // unchanged; only 1 and above snap to 0. Reaching -180 springs the face back to the open stop
    // at -160, and reaching exactly 0 animates it closed.
    if (x <= -180) x = -180;
    if (x >= 1) x = 0;
    initCellFrame(x);
    if (x == -180) animateFaceTo(-160, true);
    if (x == 0) animateFaceTo(0, false);
}

void ConversationListItemCell::cellReset(double t) {
    // cellX is where the face was when the pan began. Open (at or left of -160): only rightward
    // travel matters, more than 20 points closes and up to 20 reopens. Closed: only leftward
    // travel matters, more than 20 opens. Examples: cellX 0 with t -35 opens to -160, with t -12
    // returns to 0, and with t +5 does nothing.
    if (cellX <= -160) {
        if (t <= 0) return;
        animateFaceTo(t > 20 ? 0 : -160, t <= 20);
    } else {
        if (t >= 0) return;
        animateFaceTo(t < -20 ? -160 : 0, t < -20);
    }
}

// Only x changes; the face keeps its y and its size.
void ConversationListItemCell::initCellFrame(double x) {
    if (!cellView) return;
    Rect f = cellView->frame();
    cellView->setFrame(Rect(x, f.y(), f.width(), f.height()));
}

// The animated flag is not read. The call does nothing unless asked to hide a face away from 0,
// and completion runs only after that close animation, so it never runs when nothing is done.
void ConversationListItemCell::setMenuHidden(bool hidden, bool, std::function<void()> completion) {
    if (!hidden || !cellView || cellView->frame().x() == 0) return;
    std::weak_ptr<View> weak = shared_from_this();
    View::animate(
        0.2, [this] { initCellFrame(0); },
        [weak, completion](bool) {
            auto v = weak.lock();
            if (!v) return;
            auto& cell = static_cast<ConversationListItemCell&>(*v);
            cell.setMenuViewHidden(true);
            if (auto d = cell.menuActionDelegate_.lock()) d->tableMenuDidHideInCell(cell);
            if (completion) completion();
        });
}

// While the menu is shown a highlight is dropped and the base class is not told.
void ConversationListItemCell::setHighlighted(bool highlighted, bool animated) {
    if (!menuViewHidden) return;
    setMenuViewHidden(true);
    TableViewCell::setHighlighted(highlighted, animated);
}
