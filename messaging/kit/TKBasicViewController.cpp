#include "messaging/kit/TKBasicViewController.h"

#include "platform/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

using namespace platform;

void TKBasicViewController::loadView() {
    ViewController::loadView();
    view()->backgroundColor = Color::whiteColor();
}

void TKBasicViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    configureNavigationBar();
    addSwipeRecognizer();
}

void TKBasicViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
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
    if (nav && nav->viewControllers().size() > 1) nav->popViewController(true);
}

std::shared_ptr<BarButtonItem> TKBasicViewController::titledBarButton(double width, const std::string& title,
                                                                      std::function<void()> action, const void* owner) {
    auto button = std::make_shared<Button>(Rect(0, 0, width, 35), ButtonType::Custom);
    button->setTitle(title);
    button->setTitleColor(Color::whiteColor());
    button->titleLabel()->font = Font::system(16);
    button->backgroundColor = Color::clear();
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
    if (title) label->text = *title;
    navigationItem().titleView = label;
}

TKConversationTableHeaderView::TKConversationTableHeaderView(Rect frame) : View(frame) {
    indicatorView = std::make_shared<ActivityIndicator>(ActivityIndicatorStyle::Gray);
    indicatorView->setFrame(Rect(0, 0, 20, 20));
    addSubview(indicatorView);
    indicatorView->setCenter(Point(frame.width() / 2, frame.height() / 2));
}
