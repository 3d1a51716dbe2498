// The class circle's comment bar: one bar object for the whole process that
// a screen installs at the bottom of its view when the parent taps a post's
// comment button. It holds the anonymous toggle, a text box that grows with
// the text (up to a content height of 140) and the send button; while the
// keyboard is up it sits above it and dims the rest of the screen, and a tap
// on the dimmed area puts the keyboard down. The keyboard brought up again
// while the bar still slides down keeps the dimming and the text typed.
//
// The bar hands the text view to its delegate on "发送" (only while the
// keyboard is up; otherwise "发送" brings the keyboard up) and the toggle's
// taps; the delegate validates and sends the comment and flips isAnonymous,
// which outlives screens.
//
// The bar refers to its screen and delegate weakly, and listens to the
// keyboard and text-change notifications only while its screen lives: each
// installation replaces the previous registrations, and a notification that
// arrives after the screen went removes them.
//
// Thread contract: main thread only; customKeyboard() may be called from
// any thread and makes the one bar once.
#pragma once

#include <memory>

#include "platform/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/ViewController.h"

class HcCustomKeyboard;

class HcCustomKeyboardDelegate {
public:
    virtual ~HcCustomKeyboardDelegate() = default;
    virtual void talkBtnClick(platform::TextView& textView) = 0;
    virtual void anonymousBtnClick(HcCustomKeyboard& bar) = 0;
};

class HcCustomKeyboard : public platform::TextViewDelegate, public std::enable_shared_from_this<HcCustomKeyboard> {
public:
    static constexpr const char* kFirstPrompt = "我来说几句....";
    static constexpr const char* kLaterPrompt = "我来说两句...";
    static constexpr double kMaxContentHeight = 140;

    static std::shared_ptr<HcCustomKeyboard> customKeyboard();
    ~HcCustomKeyboard() override;

    // Builds a new bar on `screen`'s view; `delegate` hears it from now on.
    void textViewShowView(const std::shared_ptr<platform::ViewController>& screen,
                          const std::shared_ptr<HcCustomKeyboardDelegate>& delegate);
    // The toggle's picture: "remember" when on, "unremember" when off.
    void changeAnonymousImgView(bool on);

    bool isAnonymous = false;
    bool isTop = false;
    std::weak_ptr<HcCustomKeyboardDelegate> mDelegate;
    std::weak_ptr<platform::ViewController> mViewController;
    std::shared_ptr<platform::View> mBackView, mSecondaryBackView, mHiddeView;
    std::shared_ptr<platform::TextView> mTextView;
    std::shared_ptr<platform::Button> mTalkBtn, anonymousBtn;
    std::shared_ptr<platform::ImageView> imgView;

    void setIsAnonymous();
    void forTalk();
    void hideView();
    void keyboardWillShow(const platform::Notification& n);
    void keyboardWillHide(const platform::Notification& n);
    void textDidChanged(const platform::Notification& n);
    bool textViewShouldBeginEditing(platform::TextView& textView) override;

    // Drops the notification registrations.
    void removeObservers();

private:
    HcCustomKeyboard() = default;
    // The screen's view, or null once the screen went (the registrations go too).
    std::shared_ptr<platform::View> screenView();
};
