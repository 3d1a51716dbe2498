// The row of the conversation list and of the group list: portrait, title,
// last-message line, time, unread badge, a do-not-disturb mark, and a
// two-button menu uncovered by swiping the row's face to the left.
//
// The cell finds its own title: user names through the application's
// provider (then the object API), discussion names through the object API,
// group names through the application's group provider; every name found is
// written into the conversation's conversationTitle so that the chat opened
// from the row gets it. The answers may come late and on any thread: each
// one is applied on the main loop, and only while the cell still shows the
// configuration that asked (a reused cell never takes an earlier row's
// title, and a title always goes into the conversation it was asked for).
//
// OverLayView: the clear view with which a list blocks touches while a row
// menu is open; its delegate decides who gets each touch.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "messaging/lib/TKConversation.h"
#include "messaging/lib/TKUserInfo.h"
#include "platform/ui/BadgeView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"

class ConversationListItemCell;

class menuActionDelegate {
public:
    virtual ~menuActionDelegate() = default;
    virtual void tableMenuDidShowInCell(ConversationListItemCell& cell) = 0;
    virtual void tableMenuWillShowInCell(ConversationListItemCell& cell) = 0;
    virtual void tableMenuDidHideInCell(ConversationListItemCell& cell) = 0;
    virtual void tableMenuWillHideInCell(ConversationListItemCell& cell) = 0;
    virtual void deleteCell(ConversationListItemCell& cell) = 0;
    virtual void menuChooseIndex(std::int64_t row, std::int64_t index) = 0;
};

class OverLayView;

class OverLayViewDelegate {
public:
    virtual ~OverLayViewDelegate() = default;
    // The view that receives a touch at `point` (in the overlay).
    virtual std::shared_ptr<platform::View> overLayView_didHitPoint(OverLayView& overlay, platform::Point point) = 0;
};

class OverLayView : public platform::View {
public:
    using View::View;
    std::weak_ptr<OverLayViewDelegate> delegate;
    // Where a touch at `point` goes.
    std::shared_ptr<platform::View> hitTest(platform::Point point);
};

class ConversationListItemCell : public platform::TableViewCell {
public:
    static constexpr double kRowHeight = 65;
    static constexpr double kMenuButtonWidth = 80;
    // The customer-service account besides "kefu114".
    static constexpr const char* kServiceAccountId = "KEFU";

    ConversationListItemCell(platform::CellStyle style, std::string reuseIdentifier);

    // ---- configuration, in this order
    void setTkConversation(std::shared_ptr<TKConversation> conversation) { tkConversation = std::move(conversation); }
    void configWithData(std::int64_t row, const std::vector<std::string>& menuTitles, platform::Rect cellFrame);
    void setUserNameLabelTextWithUserId(const std::string& targetId, std::uint64_t conversationType);
    void setPortraitStyle(std::int64_t style);
    void setMenuViewHidden(bool hidden);
    void updateConversationSentStatus(std::uint64_t) {}
    // Shows a user's name and portrait ("用户 <id>" without a name).
    void layoutUserInfoUI(const std::shared_ptr<TKUserInfo>& user, const std::string& userId);

    // ---- the swipe menu
    void handlePanGesture(platform::GestureRecognizer& recognizer);
    void cellViewMoveToX(double x);
    void cellReset(double translation);
    void initCellFrame(double x);
    void menuBtnClick(platform::Button& button);
    // Closes an open menu (hidden true and the face away from 0); the
    // callback runs when it has closed.
    void setMenuHidden(bool hidden, bool animated, std::function<void()> completion);
    // Only horizontal drags move the face.
    static bool gestureRecognizerShouldBegin(platform::Point translation);
    void setHighlighted(bool highlighted, bool animated) override;

    std::shared_ptr<platform::View> cellView;
    std::shared_ptr<platform::View> menuView;
    bool menuViewHidden = true;
    double startX = 0;
    double cellX = 0;
    std::weak_ptr<menuActionDelegate> menuActionDelegate_;
    std::int64_t indexpathNum = 0;
    std::shared_ptr<platform::Label> userNameLabel;
    std::shared_ptr<platform::View> portraitBg;
    std::shared_ptr<platform::ImageView> userPortraitImg;
    std::shared_ptr<platform::Label> lastMsgLabel;
    std::shared_ptr<platform::Label> msgCreateTime;
    std::shared_ptr<platform::View> splitLine;
    std::shared_ptr<platform::BadgeView> bubbleTip;
    std::shared_ptr<platform::ImageView> statusView;
    std::shared_ptr<platform::ImageView> blockMark;
    std::shared_ptr<TKConversation> tkConversation;
    std::int64_t portraitStyle = 0;
    bool isShowGroupName = false;
    platform::Rect cellFrame;

private:
    void layoutCellViews();
    void configMenuButtonWithData(const std::vector<std::string>& titles);
    void animateFaceTo(double x, bool open);
    void setPortraitPlaceholder(const std::string& name);
    void loadPortrait(const std::string& url);
    // Runs `apply` on the main loop while this cell still shows the
    // configuration current now.
    void whenStillShowing(std::function<void(ConversationListItemCell&)> apply);

    std::uint64_t configuration_ = 0;
    std::string placeholder_ = "default_portrait";
    bool panIgnored_ = false;
    bool panDecided_ = false;
};
