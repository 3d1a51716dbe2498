/*
 * Builds the signed-in main screen: four tab stacks (Home, Message, Discover, Personal) under the
 * dock, filled from the login result. On load it copies students and parent from the login, adds
 * the stacks and their dock items in the same order so dock item i shows child i, starts
 * messaging, sets push alias and tags, and switches to Discover after a "NEWPARENTING" launch or a
 * NotificationDiscover post. As every stack's navigation delegate it moves the dock into a tab's
 * root view while a pushed screen shows, and back onto this view when the root returns.
 */
#include "shell/MainController.h"
#include "common/SignedInSession.h"

#include "common/Destinations.h"
#include "common/LogInResult.h"
#include "common/MessagingSession.h"
#include "common/RootViewController.h"
#include "common/Router.h"
#include "common/SANavigationController.h"
#include "home/HomeController.h"
#include "messaging/kit/TKIM.h"
#include "personal/DiscoverViewController.h"
#include "personal/MessageViewController.h"
#include "personal/MoreViewController.h"
#include "platform/NotificationCenter.h"
#include "platform/Screen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "widgets/UIBarButtonItemSA.h"

using namespace platform;

MainController::~MainController() {
    // The observer block captures the raw this, so it is removed here before the object goes away.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void MainController::viewDidLoad() {
    DockController::viewDidLoad();
    NotificationCenter::defaultCenter().addObserver(
        "NotificationDiscover", [this](const Notification&) { receiveNotification(); }, this);
    // Cleared first so a later load keeps no students or parent from an earlier login result.
    tags.clear();
    students.clear();
    parent = nullptr;
    if (loginResult && loginResult->result) {
        students = loginResult->result->students;
        parent = loginResult->result->parent;
    }
    addSubView();
    addDockItems();
    // The guarded callback runs only while this screen lives; it makes the screen the chat kit's
    // receive delegate and shows the unread mark when at least one message is unread.
    MessagingSession::shared()->start(
        loginResult, guarded<MainController>([](MainController& me) {
            TKIM::sharedTKIM()->setReceiveMessageDelegate(me.self<MainController>());
            TKIM::sharedTKIM()->setUserPortraitClickEvent(&MainController::openProfileOfPortrait);
            me.showUnreadMark(TKIM::sharedTKIM()->getTotalUnreadCount() >= 1);
        }));
    if (!students.empty()) setPushAliasAndTags();

    auto app = SignedInSession::shared();
    // Tab 2 is Discover, the third child added in addSubView; clearing the flag makes the jump
    // happen once.
    if (app->isLaunchedByNotification && app->notificationRequestType == "NEWPARENTING") {
        selectTab(2);
        app->isLaunchedByNotification = false;
    }
}

void MainController::openProfileOfPortrait(std::shared_ptr<ViewController> screen, std::shared_ptr<TKUserInfo> user) {
    // Nothing opens without both the presenting screen and the user, or when the router returns no
    // screen.
    if (!screen || !user) return;
    auto profile = Router::shared().screenFor(
        route::UserInfoController, {},
        {.userId = user->userId, .userName = user->name(), .userHeadPhoto = user->portraitUri.value_or("")});
    if (!profile) return;
    // Presented in a stack of its own, whose bar looks like the chat's.
    auto nav = std::make_shared<SANavigationController>(profile);
    // The profile is presented in a stack of its own, whose bar copies the presenting stack's
    // background image when there is one.
    if (auto* own = screen->navigationController())
        nav->navigationBar()->backgroundImage = own->navigationBar()->backgroundImage;
    screen->presentViewController(nav, true);
}

void MainController::addSubView() {
    auto self = this->self<MainController>();
    auto home = std::make_shared<HomeController>();
    home->setLoginResult(loginResult);
    home->setDock(dock);
    auto message = std::make_shared<MessageViewController>();
    message->setLogInResult(loginResult);
    message->setDock(dock);
    auto discover = std::make_shared<DiscoverViewController>();
    auto more = std::make_shared<MoreViewController>();
    more->setLoginResult(loginResult);
    // This order must match addDockItems, since dock item i selects child i.
    for (std::shared_ptr<ViewController> screen :
         std::vector<std::shared_ptr<ViewController>>{home, message, discover, more}) {
        auto nav = std::make_shared<SANavigationController>(screen);
        // Every stack reports to this screen, which moves the dock on pushes and returns to the
        // root.
        nav->delegate = self;
        addChildViewController(nav);
    }
}

void MainController::addDockItems() {
    dock->addItemWithIcon("mk_home-gray.png", "mk_home-green.png", "首页");
    dock->addItemWithIcon("mk_message-gray.png", "mk_message-green.png", "消息");
    dock->addItemWithIcon("mk_discover-gray.png", "mk_discover-green.png", "发现");
    dock->addItemWithIcon("mk_my-gray.png", "mk_my-green.png", "个人");
}

void MainController::selectTab(std::size_t index) {
    auto items = dock->items();
    // An index beyond the dock's items does nothing; itemEvent goes through the dock like a tap,
    // reaching DockController's tab switch.
    if (index < items.size()) dock->itemEvent(*items[index]);
}

void MainController::receiveNotification() {
    selectTab(2);
    SignedInSession::shared()->isLaunchedByNotification = false;
}

void MainController::back() {
    auto& children = childViewControllers();
    // Pops the selected tab's stack; an index outside the children does nothing.
    if (dock->indexSelected >= children.size()) return;
    if (auto* nav = dynamic_cast<NavigationController*>(children[dock->indexSelected].get()))
        nav->popViewController(true);
}

void MainController::navigationControllerWillShow(NavigationController& nav,
                                                  const std::shared_ptr<ViewController>& screen, bool) {
    auto& stack = nav.viewControllers();
    // Only pushed screens are handled; a stack's root screen leaves the dock where it is.
    if (stack.empty() || screen == stack.front()) return;
    double appHeight = Screen::applicationFrame().height();
    auto bar = nav.navigationBar();
    auto navView = nav.view();
    Rect f = navView->frame();
    // The stack's view is stretched to the bar's top plus the whole application height, taking the
    // space the dock held.
    navView->setFrame(Rect(f.x(), f.y(), f.width(), bar->frame().y() + appHeight));

    screen->navigationItem().leftBarButtonItem =
        UIBarButtonItemSA::barButtonItemWithImageName("mk_back.png", "", self<MainController>(), &MainController::back);

    auto rootView = stack.front()->view();
    // With appHeight 548 and a 44-point bar the dock sits at 504 less its height; when the root
    // view scrolls, its content offset plus 64 is added, so at offset 100 it moves 164 further
    // down in content coordinates.
    double y = appHeight - bar->frame().height() - SADock::kHeight;
    if (auto* scroll = dynamic_cast<ScrollView*>(rootView.get())) y += scroll->contentOffset().y + 64;
    Rect d = dock->frame();
    dock->setFrame(Rect(d.x(), y, d.width(), d.height()));
    // The dock now travels inside the root screen's view; DockController moves it back if the tab
    // changes meanwhile.
    rootView->addSubview(dock);
}

void MainController::navigationControllerDidShow(NavigationController& nav,
                                                 const std::shared_ptr<ViewController>& screen, bool) {
    auto& stack = nav.viewControllers();
    // Acts only once the stack is back at its root screen.
    if (stack.empty() || screen != stack.front()) return;
    Rect d = dock->frame();
    // The dock returns to the bottom of this view, and the stack's view shrinks by the dock's
    // height so its content ends above the dock.
    dock->setFrame(Rect(d.x(), view()->frame().height() - SADock::kHeight, d.width(), d.height()));
    view()->addSubview(dock);
    auto navView = nav.view();
    Rect f = navView->frame();
    navView->setFrame(Rect(f.x(), f.y(), f.width(),
                           nav.navigationBar()->frame().y() + Screen::applicationFrame().height() - SADock::kHeight));
}

// Route-table entry: the login result comes from the route context and is set before the view
// loads.
std::shared_ptr<MainController> MainController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<MainController>();
    screen->setLoginResult(context.loginResult);
    return screen;
}
