/*
 * A single shared comment bar that sits at the bottom of a screen's view and rises above the
 * system keyboard. textViewShowView must be called first: it rebuilds the bar for a screen and a
 * delegate and subscribes to the keyboard show and hide and text-change notifications. Those
 * handlers move the bar, dim the screen behind it and grow the text box with its content, while
 * the send and anonymous taps go to the delegate. Once the screen is gone, the next notification
 * unsubscribes the bar.
 */
#include "classlife/HcCustomKeyboard.h"

#include <mutex>

#include "platform/Screen.h"

using namespace platform;

std::shared_ptr<HcCustomKeyboard> HcCustomKeyboard::customKeyboard() {
    static std::once_flag once;
    static std::shared_ptr<HcCustomKeyboard> bar;
    // Created once, under call_once, and kept from then on; every caller gets the same bar.
    std::call_once(once, [] { bar = std::shared_ptr<HcCustomKeyboard>(new HcCustomKeyboard()); });
    return bar;
}

HcCustomKeyboard::~HcCustomKeyboard() {
    removeObservers();
}

void HcCustomKeyboard::removeObservers() {
    // Every notification that textViewShowView registers uses this as its owner, so this one call
    // drops all three.
    NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

std::shared_ptr<View> HcCustomKeyboard::screenView() {
    auto screen = mViewController.lock();
    // Once the screen is gone the bar's observers are ended, so later notifications no longer
    // reach it.
    if (!screen) {
        removeObservers();
        return nullptr;
    }
    return screen->view();
}

void HcCustomKeyboard::textViewShowView(const std::shared_ptr<ViewController>& screen,
                                        const std::shared_ptr<HcCustomKeyboardDelegate>& delegate) {
    mViewController = screen;
    mDelegate = delegate;
    // Each call starts from the resting position with no dimming view; a new bar and text box
    // replace any earlier ones.
    isTop = false;
    mHiddeView = nullptr;
    const double width = Screen::applicationFrame().width();

    mBackView = std::make_shared<View>(Rect(0, Screen::bounds().height() - 44, width, 50));
    mBackView->backgroundColor = Color::rgb(229, 229, 229);
    mSecondaryBackView = std::make_shared<View>(Rect(70, 10, 202, 30));
    mSecondaryBackView->backgroundColor = Color::rgb(153, 154, 158);
    mBackView->addSubview(mSecondaryBackView);

    mTextView = std::make_shared<TextView>(Rect(1, 1, 200, 28));
    mTextView->backgroundColor = Color::whiteColor();
    mTextView->font = Font::system(15);
    // This needs the bar to be held by a shared_ptr, as customKeyboard makes it.
    mTextView->delegate = std::static_pointer_cast<ScrollViewDelegate>(shared_from_this());
    mTextView->text = kFirstPrompt;
    mSecondaryBackView->addSubview(mTextView);

    anonymousBtn = std::make_shared<Button>(Rect(10, 10, 60, 30));
    anonymousBtn->addAction([this](Control&) { setIsAnonymous(); }, TouchUpInside, this);
    mBackView->addSubview(anonymousBtn);
    imgView = std::make_shared<ImageView>(Rect(0, 4, 21, 22));
    anonymousBtn->addSubview(imgView);
    changeAnonymousImgView(isAnonymous);
    auto label = std::make_shared<Label>(Rect(27, 4, 33, 22));
    label->backgroundColor = Color::clear();
    label->text = "匿名";
    label->font = Font::system(13);
    anonymousBtn->addSubview(label);

    auto icon = std::make_shared<ImageView>(Rect(250, 16, 18, 18));
    icon->image = Image::named("icon_0040_Shape-36.png");
    mBackView->addSubview(icon);

    mTalkBtn = std::make_shared<Button>(Rect(275, 10, 40, 30), ButtonType::System);
    mTalkBtn->setBackgroundImage(Image::named("退出背景"));
    mTalkBtn->setTitle("发送");
    mTalkBtn->setTitleColor(Color::whiteColor());
    mTalkBtn->titleLabel()->font = Font::system(14);
    mTalkBtn->addAction([this](Control&) { forTalk(); }, TouchUpInside, this);
    mBackView->addSubview(mTalkBtn);

    if (screen) screen->view()->addSubview(mBackView);

    // Removing the observers first keeps a repeated call from subscribing twice.
    removeObservers();
    auto& nc = NotificationCenter::defaultCenter();
    const void* owner = this;
    nc.addObserver(
        kKeyboardWillShowNotification, [this](const Notification& n) { keyboardWillShow(n); }, owner);
    nc.addObserver(
        kKeyboardWillHideNotification, [this](const Notification& n) { keyboardWillHide(n); }, owner);
    nc.addObserver(
        kTextViewTextDidChangeNotification, [this](const Notification& n) { textDidChanged(n); }, owner);
}

void HcCustomKeyboard::changeAnonymousImgView(bool on) {
    if (imgView) imgView->image = Image::named(on ? "remember" : "unremember");
}

bool HcCustomKeyboard::textViewShouldBeginEditing(TextView& textView) {
    textView.text.clear();
    return true;
}

void HcCustomKeyboard::keyboardWillShow(const Notification& n) {
    auto view = screenView();
    if (!view || !mBackView) return;
    isTop = true;
    Rect keyboard = Keyboard::frameShown();
    // The notification's end frame, when present, is used instead of the platform's shown-keyboard
    // frame.
    if (auto end = n.info<Rect>("frameEnd")) keyboard = *end;
    const Rect app = Screen::applicationFrame();
    // The dimming view is made once and reused while it exists; its full-screen button puts the
    // keyboard down when tapped.
    if (!mHiddeView) {
        mHiddeView = std::make_shared<View>(Rect(0, 0, app.width(), app.height()));
        mHiddeView->backgroundColor = Color::black();
        mHiddeView->alpha = 0;
        auto cover = std::make_shared<Button>(Rect(0, 0, app.width(), app.height()), ButtonType::System);
        cover->accessibilityLabel = "关闭";  // a tap puts the keyboard down
        cover->addAction([this](Control&) { hideView(); }, TouchUpInside, this);
        mHiddeView->addSubview(cover);
        view->addSubview(mHiddeView);
    }
    auto dim = mHiddeView;
    auto bar = mBackView;
    View::animate(0.3, [dim, bar, app, keyboard] {
        dim->alpha = 0.4;
        // With app height 548 and a 216-point keyboard, for example, the bar moves to y 548 − 216
        // − 94 = 238.
        bar->setFrame(Rect(0, app.height() - keyboard.height() - 30 - 64, app.width(), 50));
    });
    view->bringSubviewToFront(mBackView.get());
}

void HcCustomKeyboard::keyboardWillHide(const Notification&) {
    auto view = screenView();
    if (!view || !mBackView) return;
    isTop = false;
    const Rect app = Screen::applicationFrame();
    auto dim = mHiddeView;
    auto bar = mBackView;
    auto frame = mSecondaryBackView;
    View::animate(
        0.3,
        [dim, bar, frame, app] {
            bar->setFrame(Rect(0, app.height() - 44, app.width(), 50));
            if (dim) dim->alpha = 0;
            frame->setFrame(Rect(70, 10, 202, 30));
            frame->subviews().front()->setFrame(Rect(1, 1, 200, 28));
        },
        [weak = weak_from_this(), dim, text = mTextView](bool) {
            auto me = weak.lock();
            // Up again before the slide down ended: the dimming and the text being typed stay.
            if (me && me->isTop && me->mHiddeView == dim) return;
            if (dim) dim->removeFromSuperview();
            if (me && me->mHiddeView == dim) me->mHiddeView = nullptr;
            // The later prompt replaces whatever was typed; the text box is held directly, so this
            // happens even after the bar itself is gone.
            text->text = kLaterPrompt;
        });
}

void HcCustomKeyboard::textDidChanged(const Notification&) {
    if (!screenView() || !mTextView) return;
    const double h = mTextView->contentHeight();
    // Past kMaxContentHeight the box stops growing.
    if (h > kMaxContentHeight) return;
    // b is the bar's new height: the content plus 10 above and 10 below the frame, less 3, plus 4.
    // Content 36, for example, gives 57, and the bar's top moves up by 57 − 50 = 7 so that its
    // bottom stays in place.
    const double b = h + 2 * mSecondaryBackView->frame().y() - 3 + 4;
    Rect f = mBackView->frame();
    mBackView->setFrame(Rect(f.x(), f.y() - (b - f.height()), f.width(), b));
    mSecondaryBackView->setFrame(Rect(70, 10, 202, b - 20));
    mTextView->setFrame(Rect(1, 1, 200, b - 22));
}

void HcCustomKeyboard::setIsAnonymous() {
    if (auto d = mDelegate.lock()) d->anonymousBtnClick(*this);
}

void HcCustomKeyboard::forTalk() {
    if (!mTextView) return;
    // With the keyboard up, send passes the text view to the delegate and then puts the keyboard
    // down. With it down, a tap only raises the keyboard.
    if (isTop) {
        if (auto d = mDelegate.lock()) d->talkBtnClick(*mTextView);
        mTextView->resignFirstResponder();
    } else {
        mTextView->becomeFirstResponder();
    }
}

void HcCustomKeyboard::hideView() {
    if (mTextView) mTextView->resignFirstResponder();
}
