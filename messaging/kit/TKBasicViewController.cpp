/*
 * Implements the kit's base screen, its toast view and the chat header spinner. loadView swaps the
 * default root for a white TKToastView with the same frame, so makeToast and toastView find it by
 * downcasting view(). viewDidLoad then runs the subclasses' configureNavigationBar hook and adds
 * the right-swipe recogniser. Each new toast removes the label shown before it and cancels that
 * label's pending hide, and a delayed hide removes only the label it was made for. The back
 * button, titled bar buttons and title label are custom views whose taps call back into the
 * screen.
 */
#include "messaging/kit/TKBasicViewController.h"

#include <algorithm>

#include "messaging/kit/TKKitUtility.h"
#include "platform/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

using namespace platform;

void TKBasicViewController::loadView() {
    // The base view is loaded first so its frame can be copied into the replacement root.
    ViewController::loadView();
    auto root = std::make_shared<TKToastView>(view()->frame());
    root->backgroundColor = Color::whiteColor();
    setView(root);
}

std::shared_ptr<TKToastView> TKBasicViewController::toastView() {
    // Empty when a subclass has installed a root of another type; makeToast then does nothing.
    return std::dynamic_pointer_cast<TKToastView>(view());
}

void TKBasicViewController::makeToast(const std::string& message, double duration, const std::string& position) {
    if (auto root = toastView()) root->makeToast(message, duration, position);
}

void TKBasicViewController::installBackButton() {
    auto button = std::make_shared<Button>(ButtonType::Custom);
    button->setFrame(Rect(0, 6, 42, 23));
    auto arrow = std::make_shared<ImageView>(TKKitUtility::imageNamed("navigator_btn_back"));
    // The arrow at x -10 sticks out to the left of the 42-wide button, and the 40-wide label at x
    // 12 runs past its right edge.
    arrow->setFrame(Rect(-10, 0, 22, 22));
    button->addSubview(arrow);
    auto label = std::make_shared<Label>(Rect(12, 0, 40, 22));
    label->text = "返回";
    label->font = Font::system(15);
    label->backgroundColor = Color::clear();
    label->textColor = Color::whiteColor();
    button->addSubview(label);
    button->addTarget(self<TKBasicViewController>(), &TKBasicViewController::leftBarButtonItemPressed, TouchUpInside);
    navigationItem().leftBarButtonItem = BarButtonItem::withCustomView(button);
}

void TKBasicViewController::leftBarButtonItemPressed() {
    if (auto* nav = navigationController()) nav->popViewController(true);
}

void TKToastView::makeToast(const std::string& message, double duration, const std::string& position) {
    // Only one toast shows at a time; the old label is taken off before the new one is built.
    if (toast_) toast_->removeFromSuperview();
    auto label = std::make_shared<Label>(Rect());
    label->text = message;
    label->font = Font::system(14);
    label->textColor = Color::whiteColor();
    label->backgroundColor = Color::white(0, 0.8);
    label->textAlignment = TextAlignment::Center;
    label->cornerRadius = 6;
    label->clipsToBounds = true;
    label->numberOfLines = 0;
    double maxWidth = bounds().width() * 0.8;
    Size text = label->sizeThatFits(Size(maxWidth - 20, bounds().height() * 0.8));
    // For example, with bounds of 320 x 480, maxWidth is 256 and the text is measured within 236.
    // If it measures 100 x 17, the toast is 120 x 37 at x 100, and its bottom position is y 433.
    double width = std::min(maxWidth, text.width + 20), height = text.height + 20;
    double y = bounds().height() - height - 10;  // bottom
    // "top" and "center" override the bottom default; any other string keeps the bottom.
    if (position == "top") y = 10;
    if (position == "center") y = (bounds().height() - height) / 2;
    label->setFrame(Rect((bounds().width() - width) / 2, y, width, height));
    addSubview(label);
    toast_ = label;
    // Both this cancel and the identity check in the call-back stop an earlier toast's timer from
    // removing the newer label.
    hide_.cancel();
    // Held weakly: the toast's view may go before its time is up.
    std::weak_ptr<View> me = weak_from_this();
    hide_ = callAfter(duration, [me, shown = std::weak_ptr<Label>(label)] {
        auto view = std::static_pointer_cast<TKToastView>(me.lock());
        auto gone = shown.lock();
        // Gives up if the view or this label has gone, or if another toast has taken its place.
        if (!view || !gone || gone != view->toast_) return;
        view->toast_->removeFromSuperview();
        view->toast_.reset();
    });
}

std::optional<std::string> TKToastView::toastText() const {
    if (!toast_) return std::nullopt;
    return toast_->text;
}

void TKBasicViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    configureNavigationBar();
    addSwipeRecognizer();
}

void TKBasicViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Sets the light status bar, without animation, every time the screen appears.
    Application::shared().setStatusBarStyle(StatusBarStyle::LightContent, false);
}

void TKBasicViewController::addSwipeRecognizer() {
    swipeRecognizer = std::make_shared<SwipeGestureRecognizer>();
    swipeRecognizer->direction = SwipeRight;
    swipeRecognizer->addTarget(self<TKBasicViewController>(), &TKBasicViewController::return_);
    view()->addGestureRecognizer(swipeRecognizer);
}

void TKBasicViewController::return_() {
    auto* nav = navigationController();
    // On the first screen of a stack, the swipe does nothing.
    if (nav && nav->viewControllers().size() > 1) nav->popViewController(true);
}

std::shared_ptr<BarButtonItem> TKBasicViewController::titledBarButton(double width, const std::string& title,
                                                                      std::function<void()> action, const void* owner) {
    auto button = std::make_shared<Button>(Rect(0, 0, width, 35), ButtonType::Custom);
    button->setTitle(title);
    button->setTitleColor(Color::whiteColor());
    button->titleLabel()->font = Font::system(16);
    button->backgroundColor = Color::clear();
    // The action is moved into the closure; owner is passed along with it to addAction.
    button->addAction([action = std::move(action)](Control&) { action(); }, TouchUpInside, owner);
    return BarButtonItem::withCustomView(button);
}

void TKBasicViewController::setNavigationTitle(const std::optional<std::string>& title, const Color& textColor) {
    auto label = std::make_shared<Label>(Rect(0, 0, 100, 44));
    label->font = Font::system(18);
    label->backgroundColor = Color::clear();
    label->textColor = textColor;
    label->textAlignment = TextAlignment::Center;
    label->tag = kTitleTag;
    // Without a title, the empty label is still installed as the title view.
    if (title) label->text = *title;
    navigationItem().titleView = label;
}

TKConversationTableHeaderView::TKConversationTableHeaderView(Rect frame) : View(frame) {
    indicatorView = std::make_shared<ActivityIndicator>(ActivityIndicatorStyle::Gray);
    indicatorView->setFrame(Rect(0, 0, 20, 20));
    addSubview(indicatorView);
    // The centre is taken from the frame's size, not its origin: a 320 x 40 frame puts the spinner
    // at (160, 20).
    indicatorView->setCenter(Point(frame.width() / 2, frame.height() / 2));
}
