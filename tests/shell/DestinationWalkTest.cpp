// The destination walk: every place a feature opens another feature's
// screen, opened as a user opens it with the shell's route table. Each
// opener must show the screen of its destination (a destination's name is
// its screen's class name) and the router must log nothing. The feature
// sources are read for their openers (`route::Name`), so an opener that the
// walk does not take fails it too. A destination missing from the table, or
// registered under a misspelt name, fails the walk with a log line. The
// Home tab's note button opens the chat kit's private chat with the school
// child's head teacher.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <utility>

#include "account/FinishRegisterViewController.h"
#include "account/LoginViewController.h"
#include "account/RegisterViewController.h"
#include "classlife/ClassBoardViewController.h"
#include "classlife/ClassFieldCell.h"
#include "common/Destinations.h"
#include "common/Router.h"
#include "common/SANavigationController.h"
#include "common/SignedInSession.h"
#include "common/ZorvoDBClient.h"
#include "messaging/kit/TKChatViewController.h"
#include "messaging/lib/TKMessage.h"
#include "personal/DiscoverViewController.h"
#include "personal/MoreViewController.h"
#include "personal/UserInfoController.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "shell/Routes.h"
#include "shop/MerchantDetailViewController.h"
#include "tests/home/HomeTestSupport.h"
#include "tests/shell/ShellScreenFixture.h"
#include "widgets/HomeBtn.h"

using namespace platform;
using testsupport::PeerReply;

namespace {

namespace fs = std::filesystem;

// One place that opens a destination: the source file that opens it, what a
// user does there, and the screen that shows then.
struct Opener {
    // file is a path relative to the source folder, in the same form that openersInSources
    // produces, so the two sets can be compared. how appears only in the problem messages. open
    // performs the user's action and returns the screen that ends up on top.
    std::string file;
    DestinationName destination;
    std::string how;
    std::function<std::shared_ptr<ViewController>()> open;
};

// Reads the whole file into a string. A path that cannot be opened gives an empty string.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts every "Router:" line in the whole log. walk compares the count before and after each
// opener, so any router line written during that opener counts as a fault.
int routerLines() {
    std::string log = fileText(logFilePath());
    int count = 0;
    for (auto at = log.find("Router:"); at != std::string::npos; at = log.find("Router:", at + 1)) ++count;
    return count;
}

// Every (file, destination) a feature opens, read from the sources.
std::set<std::pair<std::string, std::string>> openersInSources() {
    std::set<std::pair<std::string, std::string>> found;
    // route::param:: is matched too and dropped below, because it names the parameter types rather
    // than a destination.
    const std::regex use(R"(route::([A-Za-z_]+)\b)");
    for (const char* folder : {"account", "home", "classlife", "schoollife", "shop", "personal", "calls", "widgets"}) {
        fs::path root = fs::path(ZORVO_SOURCE_DIR) / folder;
        // A folder that does not exist is skipped, not treated as an error.
        if (!fs::exists(root)) continue;
        for (auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.path().extension() != ".cpp") continue;
            std::string text = fileText(entry.path().string());
            // Example: a file under the source folder's home directory is recorded as
            // "home/HomeController.cpp", the same string that the openers use.
            std::string file = fs::relative(entry.path(), ZORVO_SOURCE_DIR).string();
            for (std::sregex_iterator it(text.begin(), text.end(), use), end; it != end; ++it)
                if ((*it)[1] != "param") found.emplace(file, (*it)[1]);
        }
    }
    return found;
}

// Walks every opener over the routed Home tab. Each helper rebuilds the screen it starts from, and
// returns what is on top once the user's action has settled.
class DestinationWalkTest : public shelltest::RoutedHomeTest {
protected:
    // Takes each opener; the problems met, one line each.
    std::vector<std::string> walk(const std::vector<Opener>& openers) {
        std::vector<std::string> problems;
        for (auto& o : openers) {
            // Sampled before each opener, so a fault is pinned on the opener that caused it.
            int before = routerLines();
            auto shown = o.open();
            // A null screen is reported as "nothing".
            std::string name = shown ? shown->className() : std::string("nothing");
            std::string where = o.file + " (" + o.how + "): ";
            // A destination's name is its screen's class name, so a plain string comparison
            // decides whether the right screen came up.
            if (name != o.destination.name())
                problems.push_back(where + "shows " + name + ", not " + std::string(o.destination.name()));
            if (routerLines() != before) problems.push_back(where + "the router logged a fault");
        }
        return problems;
    }

    // The Home tab for child `kid` (0: the school child, 1: the kindergarten child).
    void homeFor(int kid) {
        open();
        // Child 0 is the one shown after open; only child 1 needs choosing.
        if (kid == 1) chooseChild(1);
    }
    std::shared_ptr<ViewController> top() {
        // Settling first lets any push finish before the top is read.
        ui.settle();
        return nav->topViewController();
    }
    std::shared_ptr<ViewController> grid(int tag, int kid) {
        homeFor(kid);
        // Every grid button with the tag is tapped, and the screen left on top is returned.
        for (auto& b : home->gridButtons)
            if (b->tag == tag) ui.tap(b);
        return top();
    }
    // The Discover or Personal tab's screen pushed over the Home tab.
    template <class Tab>
    std::shared_ptr<Tab> personalTab() {
        open();
        auto tab = std::make_shared<Tab>();
        // Only the Personal tab needs the Home tab's login result before it is pushed.
        if constexpr (std::is_same_v<Tab, MoreViewController>) tab->setLoginResult(home->loginResult);
        nav->pushViewController(tab, false);
        ui.settle();
        return tab;
    }
    // The class board's fee notice, whose project is in `orderState`.
    std::shared_ptr<ViewController> classFeeNotice(const std::string& orderState) {
        // orderState decides which payment screen the notice opens: "N" opens
        // PaymentDetailViewController and "P" opens PaymentDetailController, as everyOpener
        // expects.
        peer.setReply("FINDPAYPROJECTDETAILS", PeerReply::json(Json{{"RETURN_CODE", "00"},
                                                                    {"RETURN_MSG", "操作成功"},
                                                                    {"RESULT", {{"orderState", orderState}}}}));
        auto notice = ClassNotice::classNoticeWithDict(
            Json{{"noticeCode", "N1"}, {"type", "P"}, {"objCode", "PR1"}, {"classCode", "CL1"}});
        // The notice is stored in the local database, which puts it in the board's row {0, 0}.
        ZorvoDBClient::sharedClient().setClassNoticeToDB({notice});
        auto board = std::make_shared<ClassBoardViewController>();
        board->classCode = "CL1";
        // The board gets its own navigation stack, separate from the fixture's nav.
        show(std::make_shared<SANavigationController>(board));
        ui.tapRow(*board->myTableView, {0, 0});
        auto boardNav = board->navigationController();
        // The result of until is ignored. If nothing is pushed, the board itself is returned, and
        // walk reports that it is the wrong screen.
        until([&] { return boardNav && boardNav->viewControllers().size() == 2; });
        ui.settle();
        return boardNav ? boardNav->topViewController() : nullptr;
    }
    // Sets up the session as a notification launch would, then posts NotificationHome so that the
    // Home tab opens the target.
    std::shared_ptr<ViewController> handOff(const std::string& type, handoff::Target target) {
        open();
        auto app = SignedInSession::shared();
        app->isLaunchedByNotification = true;
        app->notificationRequestType = type;
        app->notificationTarget = std::move(target);
        NotificationCenter::defaultCenter().post("NotificationHome");
        return top();
    }
    // The class circle of the school child, with one teacher's post.
    void classCircleWithAPost() {
        // Clearing the records makes the replied wait below look only at this feed's request. This
        // profile reply has no relObj, unlike the one in the other test.
        peer.clearRecords();
        Json post = {{"classPostCode", "CP1"},
                     {"authorCode", "TC0007"},
                     {"authorType", "T"},
                     {"authorName", "张强"},
                     {"headPhoto", "upload/t.jpg"},
                     {"content", "秋游"},
                     {"createTime", "2026-12-12 09:00:00"},
                     {"zan", 0},
                     {"showImages", "upload/post/1.jpg"},
                     {"postComment", ""}};
        peer.setReply("FINDCLASSPOST", PeerReply::json(testsupport::ok({{"pageSize", 10}, {"classPost", {post}}})));
        peer.setReply(
            "FINDBODYINFO",
            PeerReply::json(testsupport::ok({{"obj", {{"idiograph", "认真"}}}, {"images", "upload/post/1.jpg"}})));
        // Tag 1000 is the school child's class circle button.
        grid(1000, 0);
        ui.advance(0.5);
        // If no reply arrives, the later screen comparison fails rather than this line.
        replied("FINDCLASSPOST", "FINDCLASSPOST");
    }
    std::shared_ptr<ViewController> authorsProfile() {
        classCircleWithAPost();
        auto cells = ui.findAll<ClassFieldCell>();
        // With no cells, a null screen is returned, which walk reports as "nothing".
        if (cells.empty()) return nullptr;
        ui.tap(cells.front()->headPhotoView);
        return top();
    }
    std::shared_ptr<ViewController> authorsPosts() {
        auto shown = authorsProfile();
        auto profile = std::dynamic_pointer_cast<UserInfoController>(shown);
        if (!profile) return nullptr;
        replied("FINDBODYINFO", "FINDBODYINFO");
        // The album row opens the posts only once the profile (with its pictures) has arrived.
        until([&] { return !profile->images.empty(); });
        // Row {1, 1} is the profile's album row.
        ui.tapRow(*profile->myTableView, {1, 1});
        // Waits until the posts screen has replaced the profile on top.
        until([&] { return top() != profile; });
        return top();
    }
    std::shared_ptr<ViewController> login() {
        // The login reply lists two children, as the Home tab helpers expect.
        peer.setReply("PARENTLOGIN", PeerReply::json(hometest::loginReply(hometest::twoChildren())));
        auto screen = show(std::make_shared<LoginViewController>());
        ui.typeInto(*screen->telField, "13800000000");
        ui.typeInto(*screen->passWordField, "secret");
        ui.tap(screen->loginBtn);
        // A successful login replaces the window's root, and that new root is returned.
        until([&] { return ui.root() != screen; });
        return ui.root();
    }
    std::shared_ptr<ViewController> finishRegister() {
        auto screen = std::make_shared<FinishRegisterViewController>();
        screen->setTelphoneNum("13800000000");
        // The finish screen sits above a RegisterViewController on a stack of its own, so a root
        // change shows that registering has left that stack.
        auto stack = show(std::make_shared<SANavigationController>(std::make_shared<RegisterViewController>()));
        stack->pushViewController(screen, false);
        ui.run();
        ui.typeInto(*screen->nameField, "小明妈妈");
        ui.typeInto(*screen->passWordField, "secret1");
        // Queued replies are used in order: the registration first, then the login it leads to.
        peer.queueReply("MEMBERREGISTER", PeerReply::json(testsupport::ok(Json::object())));
        peer.queueReply("PARENTLOGIN", PeerReply::json(hometest::loginReply(hometest::twoChildren())));
        ui.tap("完成");
        until([&] { return ui.root() != stack; });
        return ui.root();
    }

    // What a Discover row opens: its destination with nothing set.
    std::shared_ptr<ViewController> discoverRow(const Destination<>& destination) {
        open();
        // If the router returns no screen, nothing is pushed, and the Home tab stays on top as the
        // wrong screen.
        if (auto screen = Router::shared().screenFor(destination)) nav->pushViewController(screen, false);
        ui.settle();
        return top();
    }

    std::vector<Opener> everyOpener() {
        const std::string homeFile = "home/HomeController.cpp";
        const std::string pushFile = "home/HomePushOpener.cpp";
        // Each entry names the source file that opens the destination, and the user's action that
        // leads to it.
        std::vector<Opener> all = {
            {"account/LoginViewController.cpp", route::MainController, "log in", [this] { return login(); }},
            {"account/FinishRegisterViewController.cpp", route::MainController, "finish registering",
             [this] { return finishRegister(); }},
            {"classlife/ClassFieldController.cpp", route::UserInfoController, "an author's photo",
             [this] { return authorsProfile(); }},
            {"personal/UserInfoController.cpp", route::UserInfoFieldController, "a profile's album",
             [this] { return authorsPosts(); }},
            {"classlife/ClassBoardViewController.cpp", route::PaymentDetailViewController, "a class fee notice",
             [this] { return classFeeNotice("N"); }},
            {"classlife/ClassBoardViewController.cpp", route::PaymentDetailController, "a paid class fee notice",
             [this] { return classFeeNotice("P"); }},
            {homeFile, route::ChangeStuInfoViewController, "the child's photo",
             [this] {
                 open();
                 ui.tap(home->userBtn);
                 return top();
             }},
            {homeFile, route::UserFeedbackController, "the feedback button",
             [this] {
                 open();
                 ui.tapLeftBarButton(*nav);
                 return top();
             }},
            {homeFile, route::SingleContactListController, "a kindergarten child's note button",
             [this] {
                 homeFor(1);
                 ui.tap(home->noteBtn);
                 return top();
             }},
            {homeFile, route::SingleContactListController, "a kindergarten child's phone button",
             [this] {
                 homeFor(1);
                 home->phone();
                 return top();
             }},
            {pushFile, route::ClassFieldController, "a class post's notification",
             [this] { return handOff("FINDMYCLASSPOST", handoff::ClassPost{.classCode = "CL1"}); }},
            {pushFile, route::LeaveContentController, "a leave's notification",
             [this] { return handOff("FINDLEAVEDETAIL", handoff::Leave{.stuCode = "A1", .leaveCode = "L5"}); }},
            {pushFile, route::PaymentDetailViewController, "a fee project's notification",
             [this] {
                 peer.setReply(
                     "FINDPAYPRJSTUCODE",
                     PeerReply::json(Json{{"RETURN_CODE", "00"}, {"RETURN_MSG", "操作成功"}, {"RESULT", "A1"}}));
                 handOff("FINDPAYPROJECTDETAILS", handoff::FeeProject{.proCode = "PR1"});
                 until([&] { return nav->viewControllers().size() == 2; });
                 return top();
             }},
            // School life: the Discover tab's "精彩秀" and "爱心加油站" rows.
            {"personal/DiscoverViewController.cpp", route::ActivityViewController, "the activities row",
             [this] { return discoverRow(route::ActivityViewController); }},
            {"personal/DiscoverViewController.cpp", route::SupportOfLoveController, "the charity station row",
             [this] { return discoverRow(route::SupportOfLoveController); }},
        };
        // The Discover tab's fixed entries and the Personal tab's rows and logout.
        const Destination<> discover[] = {route::ActivityViewController, route::SupportOfLoveController,
                                          route::ServiceViewController};
        // Rows 0 to 2 of section 1 map, in order, to the three entries of discover.
        for (int row = 0; row < 3; ++row)
            all.push_back({"personal/DiscoverViewController.cpp", discover[row],
                           "the Discover tab's feature row " + std::to_string(row), [this, row] {
                               auto tab = personalTab<DiscoverViewController>();
                               ui.tapRow(*tab->tableView, {1, row});
                               return top();
                           }});
        const std::pair<IndexPath, Destination<>> personalRows[] = {{{0, 0}, route::NewParentInfoViewController},
                                                                    {{1, 0}, route::ChangePasswordViewController}};
        for (auto& [row, destination] : personalRows)
            all.push_back({"personal/MoreViewController.cpp", destination, "a Personal tab row", [this, row = row] {
                               auto tab = personalTab<MoreViewController>();
                               ui.tapRow(*tab->tableView, row);
                               return top();
                           }});
        all.push_back({"personal/MoreViewController.cpp", route::LoginViewController, "logout", [this] {
                           personalTab<MoreViewController>();
                           // The session's window is pointed at the fixture's window, so that
                           // ui.root() reads the screen that logout installs.
                           SignedInSession::shared()->window = window;
                           ui.tap("退出账户");
                           ui.pressAlertButton("确定");
                           ui.settle();
                           return ui.root();
                       }});
        // Shop and fees
        all.push_back({"shell/Routes.cpp", route::PaymentDetailController,
                       "a paid fee project, as the class board opens it", [this] {
                           open();
                           // Stands for the class board's opening of a paid project, with the
                           // child and the project passed as route parameters.
                           if (auto screen = Router::shared().screenFor(route::PaymentDetailController, {},
                                                                        {.stuCode = "A1", .proCode = "PR1"}))
                               nav->pushViewController(screen, false);
                           return top();
                       }});
        all.push_back({"shop/detail/ShopUi.cpp", route::AdViewController, "a merchant's introduction row", [this] {
                           open();
                           peer.setReply(
                               "FINDMERCHANTDETAILS",
                               PeerReply::json(Json{{"RETURN_CODE", "00"},
                                                    {"RETURN_MSG", "操作成功"},
                                                    {"RESULT", {{"merchant", {{"mchntName", "阳光书店"}}}}}}));
                           auto merchant = std::make_shared<MerchantDetailViewController>();
                           merchant->mchntCode = "M1";
                           nav->pushViewController(merchant, false);
                           // The table exists only after the merchant's details have arrived. Row
                           // {0, 4} is the introduction row.
                           until([&] { return merchant->myTableView != nullptr; });
                           ui.tapRow(*merchant->myTableView, {0, 4});
                           return top();
                       }});
        // Grid button tags map to the school child's destinations, and the next table does the
        // same for the kindergarten child.
        const std::pair<int, DestinationName> school[] = {
            {1000, route::ClassFieldController},       {1001, route::PaymentController},
            {1002, route::CourseTableViewController},  {2000, route::HomeworkViewController},
            {2001, route::TestScoresViewController},   {2002, route::SchoolMienViewController},
            {3000, route::TimeCardViewController},     {3001, route::MyCalendarDemoViewController},
            {3002, route::QuestionnaireViewController}};
        const std::pair<int, DestinationName> kindergarten[] = {{1002, route::WeekPlanViewController},
                                                                {2000, route::Home_sch_InactiveController},
                                                                {2001, route::EducationalLogController}};
        // tag = tag copies each tag into its own closure.
        for (auto& [tag, destination] : school)
            all.push_back({homeFile, destination, "a school child's button " + std::to_string(tag),
                           [this, tag = tag] { return grid(tag, 0); }});
        for (auto& [tag, destination] : kindergarten)
            all.push_back({homeFile, destination, "a kindergarten child's button " + std::to_string(tag),
                           [this, tag = tag] { return grid(tag, 1); }});
        return all;
    }
};

TEST_F(DestinationWalkTest, EveryOpenerShowsItsRegisteredScreen) {
    auto openers = everyOpener();
    // An empty list of problems means every opener showed its screen and the router wrote nothing.
    EXPECT_EQ(walk(openers), std::vector<std::string>{});

    // The walk takes every opener the features have.
    std::set<std::pair<std::string, std::string>> walked;
    for (auto& o : openers) walked.emplace(o.file, std::string(o.destination.name()));
    auto inSources = openersInSources();
    // Guards against a wrong source folder, which would find no openers and let the loop below
    // pass with nothing checked.
    EXPECT_FALSE(inSources.empty());
    for (auto& [file, name] : inSources)
        EXPECT_TRUE(walked.count({file, name})) << file << " opens route::" << name << ", which the walk does not take";
}

TEST_F(DestinationWalkTest, AMisspeltDestinationFailsTheWalk) {
    // Registered under a misspelt name, the class circle is missing from the table.
    Router::shared().add(route::ClassFieldController, nullptr);
    Router::shared().add(Destination<route::param::ClassFieldController>{"ClassFieldControler"},
                         [](const RouteContext&) { return std::make_shared<ViewController>(); });
    auto problems = walk({{"home/HomeController.cpp", route::ClassFieldController, "the class circle button",
                           [this] { return grid(1000, 0); }}});
    // Exactly two problems: the Home tab stays on top, and the router logs that nothing is
    // registered.
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "home/HomeController.cpp (the class circle button): shows HomeController, not "
                            "ClassFieldController",
                            "home/HomeController.cpp (the class circle button): the router logged a fault"}));
    EXPECT_NE(fileText(logFilePath()).find("Router: no screen registered for ClassFieldController"), std::string::npos);

    // An opener that misspells its destination opens nothing and is logged.
    const Destination<route::param::PaymentController> misspelt{"PaymentControler"};
    problems = walk({{"home/HomeController.cpp", misspelt, "the fees button", [this, misspelt] {
                          open();
                          if (auto screen = Router::shared().screenFor(misspelt, {}, {.stuCode = "A1"}))
                              nav->pushViewController(screen, false);
                          return top();
                      }}});
    // The same two kinds of problem: the wrong screen and a router log line.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(fileText(logFilePath()).find("Router: no screen registered for PaymentControler"), std::string::npos);
}

TEST_F(DestinationWalkTest, ASchoolChildsNoteButtonOpensAPrivateChatWithTheHeadTeacher) {
    open();
    ui.tap(home->noteBtn);
    auto chat = std::dynamic_pointer_cast<TKChatViewController>(top());
    ASSERT_TRUE(chat);
    // The chat is a private conversation, with the target and name that the Home fixture gives the
    // head teacher.
    EXPECT_EQ(chat->conversationType, static_cast<std::uint64_t>(TKConversationTypePrivate));
    EXPECT_EQ(chat->currentTarget, "T-A1");
    EXPECT_EQ(chat->currentTargetName, "王老师");
    EXPECT_TRUE(ui.sees("王老师"));

    // Without the chat kit's opener the button opens nothing, and says so in the log.
    HomeController::privateChatMaker() = nullptr;
    open();
    ui.tap(home->noteBtn);
    EXPECT_EQ(top(), home);
    EXPECT_NE(fileText(logFilePath()).find("HomeController: no private chat opener installed"), std::string::npos);
}

}  // namespace
