// The application end to end on one machine: launched as the process entry
// launches it, against the sample back end, driven by a script of the
// terminal front end: start-up, version check, login, main screen.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "app/ScreenPicture.h"
#include "app/TerminalFrontEnd.h"
#include "classlife/STBaseCalendar.h"
#include "classlife/TestScoresViewController.h"
#include "common/Destinations.h"
#include "common/LogInResult.h"
#include "common/Router.h"
#include "common/ServerConfig.h"
#include "common/ZorvoAPIClient.h"
#include "messaging/kit/TKChatSettingViewController.h"
#include "messaging/kit/TKLocationPickerMKMapViewDataSource.h"
#include "messaging/kit/TKLocationPickerViewController.h"
#include "messaging/kit/TKLocationViewController.h"
#include "messaging/kit/TKPreviewViewController.h"
#include "messaging/kit/TKSelectPersonViewController.h"
#include "messaging/kit/TKVoiceCaptureControl.h"
#include "messaging/kit/TKWebViewController.h"
#include "messaging/lib/TKImageMessage.h"
#include "platform/AppHome.h"
#include "platform/Image.h"
#include "platform/Json.h"
#include "platform/RunLoop.h"
#include "platform/services/Location.h"
#include "platform/ui/Inspector.h"
#include "schoollife/Home_sch_InactiveController.h"
#include "schoollife/SchoolSquareViewController.h"
#include "shell/AppDelegate.h"
#include "shell/DockController.h"
#include "support/Eventually.h"
#include "support/ScreenDriver.h"
#include "support/ShellStateReset.h"
#include "tests/app/FrameCheck.h"
#include "tools/SampleBackend.h"

namespace {

class EndToEndTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_TRUE(backend.load(SampleBackend::defaultSamplePath()));
        ASSERT_TRUE(backend.start(0));
        setServerBaseURL(backend.baseURL());
    }
    void TearDown() override {
        // The application's state goes before the back end it talks to.
        testsupport::resetProcessState();
        backend.stop();
        setServerBaseURL("");
        ScreenTest::TearDown();
    }
    // Launches, logs in through the front end as a person would, and answers
    // the music question; the Home tab shows.
    void logIn(TerminalFrontEnd& fe) {
        platform::Application::shared().launch(AppDelegate::shared(), platform::Json::object());
        for (const char* line : {"expect 请输入您的手机号", "type 请输入您的手机号 13800138000",
                                 "type 请输入您的密码 123456", "tap 登录", "expect 首页", "alert 不播放"})
            ASSERT_TRUE(fe.execute(line)) << line << "\n" << log.str();
    }
    // The shop script's "row 教育服务" while the Discover tab has no row for
    // it: the screen opened through the route table, as the tab does; true
    // when so. False (the line is left to the script) when the row shows.
    bool openEducationServicesWithoutItsRow(TerminalFrontEnd& fe) {
        if (fe.execute("expect 教育服务")) return false;
        auto main = std::dynamic_pointer_cast<DockController>(ui.root());
        auto nav = main ? std::dynamic_pointer_cast<platform::NavigationController>(main->controller) : nullptr;
        if (!nav) return false;
        nav->pushViewController(Router::shared().screenFor(route::ServiceViewController, RouteContext()), true);
        return true;
    }
    // Launches the application with the front end waiting up to 3 s for a
    // text; true once the login screen shows.
    bool launchToLogin(TerminalFrontEnd& fe) {
        platform::Application::shared().launch(AppDelegate::shared(), platform::Json::object());
        fe.expectTimeout = 3.0;
        return fe.execute("expect 请输入您的手机号");
    }
    // Runs tests/app/scripts/<file> through the front end.
    ::testing::AssertionResult runScriptFile(TerminalFrontEnd& fe, const std::string& file) {
        std::ifstream script(std::string(ZORVO_APP_SCRIPTS) + "/" + file);
        if (!script) return ::testing::AssertionFailure() << "cannot read " << file;
        if (!fe.runScript(script)) return ::testing::AssertionFailure() << log.str();
        return ::testing::AssertionSuccess();
    }
    // Draws the screen shown into "<screen>.png" of the temporary folder and
    // fails for each frame fault of the window, naming `screen`.
    void drawAndCheck(TerminalFrontEnd& fe, const std::string& screen) {
        std::string path = platform::fs_util::join(platform::AppHome::tmp(), screen + ".png");
        ASSERT_TRUE(fe.execute("shot " + path)) << log.str();
        for (auto& fault : apptest::frameFaults(*ui.window())) ADD_FAILURE() << screen << ": " << fault;
    }
    // The last request of `type` the back end received.
    std::optional<testsupport::PeerRequest> lastRequest(const std::string& type) {
        std::optional<testsupport::PeerRequest> found;
        for (auto& r : backend.peer().requests())
            if (r.requestType == type) found = r;
        return found;
    }
    // Runs `lines` in order, each expected to succeed.
    void run(TerminalFrontEnd& fe, std::initializer_list<std::string> lines) {
        for (auto& line : lines) ASSERT_TRUE(fe.execute(line)) << line << "\n" << log.str();
    }
    std::vector<std::string> requestTypes() {
        std::vector<std::string> out;
        for (auto& r : backend.peer().requests()) out.push_back(r.requestType);
        return out;
    }
    SampleBackend backend;
    std::ostringstream log;
};

// The start-up sequence (version check, banners, login screen), then the login.
TEST_F(EndToEndTest, StartUpVersionCheckLoginMainScreen) {
    TerminalFrontEnd fe(log);
    ASSERT_TRUE(launchToLogin(fe)) << "start-up did not show the login screen\n" << log.str();

    // The script a person runs with "./run.sh --script …"; it logs in as the sample parent.
    ASSERT_TRUE(runScriptFile(fe, "login.script"));

    auto types = requestTypes();
    EXPECT_NE(std::find(types.begin(), types.end(), "CHECKVERSION"), types.end());
    EXPECT_NE(std::find(types.begin(), types.end(), "PARENTLOGIN"), types.end());
    EXPECT_EQ(ui.root()->className(), "MainController") << log.str();
    // The Home tab shows the first child; the only alert is its first-run
    // music question (the sample server offers no newer version).
    EXPECT_TRUE(fe.execute("expect Tesmira")) << log.str();
    EXPECT_TRUE(fe.execute("expect 李小明")) << log.str();
    for (auto& alert : platform::AlertBase::showing())
        EXPECT_EQ(alert->describe(), R"(Alert "" / "即将播放背景音乐" [播放] [不播放])");
}

// Tapping by number across pushes and backs reaches the same screens each
// time: the Home tab's numbers survive a visit to a pushed screen (the dock
// that moves into the tab while a screen is pushed keeps its numbers).
TEST_F(EndToEndTest, NumbersStayWithTheirItemsAcrossPushesAndBacks) {
    TerminalFrontEnd fe(log);
    logIn(fe);
    std::string home = fe.screenText();
    auto numberOf = [&](const std::string& text) {
        auto d = fe.describe();
        for (auto& item : d.items)
            if (item.text == text) return std::to_string(item.number);
        ADD_FAILURE() << text << " not on\n" << d.render();
        return std::string("0");
    };
    std::string notices = numberOf("6 月 1 日下午举行儿童节游园活动，欢迎家长参加。 | 2016-06-01");
    std::string header = numberOf("李小明 | 阳光小学 | 三年级(1)班 | 班主任: 王芳");
    std::string homeTab = numberOf("首页");
    for (int round = 0; round < 2; ++round) {
        for (auto& [item, title] : {std::pair{notices, "通知"}, std::pair{header, "修改信息"}}) {
            ASSERT_TRUE(fe.execute("tap " + item)) << log.str();
            EXPECT_NE(fe.screenText().find("== " + std::string(title) + " =="), std::string::npos) << fe.screenText();
            ASSERT_TRUE(fe.execute("back")) << log.str();
            fe.execute("wait 1");
            std::string again = fe.screenText();
            for (auto& number : {notices, header, homeTab})
                EXPECT_NE(again.find("[" + number + "] "), std::string::npos) << again;
            EXPECT_EQ(numberOf("首页"), homeTab) << again;
            EXPECT_EQ(numberOf("李小明 | 阳光小学 | 三年级(1)班 | 班主任: 王芳"), header) << again;
        }
    }
    // No screen printed between two commands shows an old and a new screen at once.
    EXPECT_EQ(log.str().find("== 通知 ==\n[5]"), std::string::npos);
}

// The child's photo through the photo library, and the birthday through the
// date picker, saved to the back end.
TEST_F(EndToEndTest, ChildPhotoFromTheLibraryAndBirthdayAreSaved) {
    TerminalFrontEnd fe(log);
    logIn(fe);
    std::string picture = platform::fs_util::join(platform::AppHome::tmp(), "photo.jpg");
    auto image = platform::Image::fromRgb(40, 40, std::vector<std::uint8_t>(40 * 40 * 3, 200));
    ASSERT_TRUE(platform::fs_util::writeFileAtomically(picture, image->jpegData(0.9)));

    run(fe, {"tap 李小明 | 阳光小学 | 三年级(1)班 | 班主任: 王芳", "expect 修改信息", "tap 头像", "alert 从相册上传"});
    EXPECT_NE(fe.screenText().find("(waiting) photo library"), std::string::npos) << fe.screenText();
    // A file that is no picture is refused and the picker stays.
    EXPECT_FALSE(fe.execute("pick " + platform::fs_util::join(platform::AppHome::tmp(), "none.jpg")));
    run(fe, {"pick " + picture, "expect 修改信息"});
    EXPECT_EQ(fe.screenText().find("(waiting)"), std::string::npos) << fe.screenText();

    // Back cancels a picker, as its cancel button would.
    run(fe, {"tap 头像", "alert 拍照上传"});
    EXPECT_NE(fe.screenText().find("(waiting) camera"), std::string::npos) << fe.screenText();
    run(fe, {"back", "expect 修改信息"});

    run(fe, {"tap 生日"});
    auto d = fe.describe();
    std::string wheel;
    for (auto& item : d.items)
        if (item.kind == platform::ScreenItem::Kind::Prompt) wheel = std::to_string(item.number);
    ASSERT_FALSE(wheel.empty()) << d.render();
    EXPECT_FALSE(fe.execute("type " + wheel + " 2010-13-45"));
    run(fe, {"type " + wheel + " 2010-01-02", "expect 生日 | 2010-01-02", "tap 保存"});
    ASSERT_TRUE(runUntil([&] { return lastRequest("MAINTAINSTUDENT").has_value(); })) << log.str();
    auto saved = lastRequest("MAINTAINSTUDENT");
    ASSERT_TRUE(saved && saved->json) << log.str();
    EXPECT_EQ(platform::jString(*saved->json, "birthday"), "2010-01-02");
    ASSERT_EQ(saved->files.size(), 1u);
    EXPECT_EQ(platform::Image::decodeJpeg(saved->files[0].data) != nullptr, true);
}

// A list whose load failed while the back end was away reloads on a pull
// once it is back.
TEST_F(EndToEndTest, PullReloadsTheNoticeListAfterTheBackEndCameBack) {
    TerminalFrontEnd fe(log);
    logIn(fe);
    backend.peer().queueReply("GETNOTICES", testsupport::PeerReply::close());
    run(fe, {"tap 6 月 1 日下午举行儿童节游园活动，欢迎家长参加。 | 2016-06-01", "expect 网络连接失败", "wait 3"});
    EXPECT_EQ(fe.screenText().find("row: 儿童节游园活动"), std::string::npos) << fe.screenText();
    run(fe, {"pull", "expect row: 儿童节游园活动"});
    EXPECT_FALSE(fe.execute("more")) << "the short list loads no more";
}

// The picture of a screen: the window's size at twice the points, and
// something drawn (more than one colour) inside the frames of the views a
// user reads there.
class Picture {
public:
    explicit Picture(const std::string& path) : s_(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Picture() { cairo_surface_destroy(s_); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    bool ok() const { return cairo_surface_status(s_) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(s_); }
    int height() const { return cairo_image_surface_get_height(s_); }
    // Pixels inside `r` (points) that differ from the colour at its top-left corner.
    int marked(platform::Rect r) const {
        cairo_surface_flush(s_);
        auto* data = cairo_image_surface_get_data(s_);
        int stride = cairo_image_surface_get_stride(s_);
        auto at = [&](int x, int y) { return reinterpret_cast<const std::uint32_t*>(data + y * stride)[x]; };
        int x0 = std::max(0, int(r.x() * 2)), y0 = std::max(0, int(r.y() * 2));
        int x1 = std::min(width(), int(r.maxX() * 2)), y1 = std::min(height(), int(r.maxY() * 2));
        if (x0 >= x1 || y0 >= y1) return 0;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += at(x, y) != at(x0, y0);
        return n;
    }

private:
    cairo_surface_t* s_;
};

// Pictures that carry what a person reads: the month calendar's ground has
// the weekday row above the days (日 to 六, a text in each column), and a
// score row's icon is drawn as an icon, not as a blank box.
class ClassLifePicturesTest : public testsupport::ScreenTest {};

TEST_F(ClassLifePicturesTest, TheCalendarShowsItsWeekdaysAndAScoreRowItsIcon) {
    auto window = makeWindow();
    window->setRootViewController(std::make_shared<platform::ViewController>());
    auto root = window->rootViewController()->view();
    auto calendar = std::make_shared<STBaseCalendar>(platform::Rect(5, 20, 310, 350));
    calendar->setDate(platform::clock().now());
    root->addSubview(calendar);
    auto row = std::make_shared<TestScoreTableViewCell>(platform::CellStyle::Default, "cell");
    row->setFrame(platform::Rect(0, 400, 320, 70));
    root->addSubview(row);
    ui.run();
    const std::string path = platform::fs_util::join(platform::AppHome::tmp(), "class-life-pictures.png");
    ASSERT_EQ(ScreenPicture(platform::Inspector(window.get())).writePng(path), "");
    Picture picture(path);
    ASSERT_TRUE(picture.ok());
    for (int c = 0; c < 7; ++c) {
        const double x = 5 + c * (STBaseCalendar::kCellWidth + 25.0 / 12);
        EXPECT_GT(picture.marked(platform::Rect(x + 4, 20 + 47, STBaseCalendar::kCellWidth - 8, 27)), 20)
            << "weekday column " << c;
    }
    const platform::Rect icon = row->imgView->convertRect(row->imgView->bounds(), window.get());
    EXPECT_GT(picture.marked(platform::Rect(icon.midX() - 10, icon.midY() - 10, 20, 20)), 20) << "the score icon";
}

TEST_F(EndToEndTest, LoginScreenAndHomeTabAreDrawnWhereTheirFramesSay) {
    TerminalFrontEnd fe(log);
    platform::Application::shared().launch(AppDelegate::shared(), platform::Json::object());
    ASSERT_TRUE(fe.execute("expect 请输入您的手机号")) << log.str();
    auto frameOf = [&](const std::string& text) {
        auto v = ui.findText(text);
        return v ? v->convertRect(v->bounds(), nullptr) : platform::Rect();
    };
    auto check = [&](const std::string& file, std::initializer_list<std::string> texts) {
        std::string path = platform::fs_util::join(platform::AppHome::tmp(), file);
        ASSERT_TRUE(fe.execute("shot " + path)) << log.str();
        Picture picture(path);
        ASSERT_TRUE(picture.ok());
        auto size = ui.window()->frame().size;
        EXPECT_EQ(picture.width(), int(size.width * 2));
        EXPECT_EQ(picture.height(), int(size.height * 2));
        for (auto& text : texts) {
            platform::Rect r = frameOf(text);
            EXPECT_GT(r.width(), 0) << text;
            EXPECT_GT(picture.marked(r), 20) << text << " at " << r.x() << "," << r.y() << " in " << file;
        }
        // An empty strip of the screen stays one colour.
        EXPECT_EQ(picture.marked(platform::Rect(0, size.height - 2, 2, 2)), 0) << file;
    };
    run(fe, {"type 请输入您的手机号 13800138000"});
    // The remember-password box reads as a switch.
    EXPECT_NE(fe.screenText().find("<记住密码> (off)\n"), std::string::npos) << fe.screenText();
    run(fe, {"tap 记住密码"});
    EXPECT_NE(fe.screenText().find("<记住密码> (on)\n"), std::string::npos) << fe.screenText();
    check("login.png", {"登录", "忘记密码", "13800138000"});
    run(fe, {"type 请输入您的密码 123456", "tap 登录", "expect 首页", "alert 不播放"});
    check("home.png", {"班级圈", "李小明", "阳光小学", "首页"});
}

// Every screen a person reaches over the sample back end, drawn as the
// "shot" command draws it and checked by its frames: nothing with content
// under the navigation bar or the dock, no text running out of its view.
TEST_F(EndToEndTest, EachBuiltScreenIsDrawnWithNothingUnderTheBarsAndNoTextOutsideItsView) {
    TerminalFrontEnd fe(log);
    platform::Application::shared().launch(AppDelegate::shared(), platform::Json::object());
    std::string photo = platform::fs_util::join(platform::AppHome::tmp(), "photo.jpg");
    auto image = platform::Image::fromRgb(60, 40, std::vector<std::uint8_t>(60 * 40 * 3, 120));
    ASSERT_TRUE(platform::fs_util::writeFileAtomically(photo, image->jpegData(0.9)));
    auto check = [&](const std::string& screen) { drawAndCheck(fe, screen); };
    struct Step {
        std::vector<std::string> commands;
        std::string screen;  // "" when nothing is drawn after the commands
    };
    const std::vector<Step> steps = {
        {{"expect 请输入您的手机号", "type 请输入您的手机号 13800138000", "type 请输入您的密码 123456"}, "login"},
        {{"tap 登录", "expect 首页", "alert 不播放", "wait 1"}, "home"},
        {{"tap 班级圈", "wait 2", "expect 今天的升旗仪式上"}, "class circle"},
        {{"tap 发表", "wait 1", "tap 添加图片", "alert 从相册上传", "pick " + photo, "wait 1"}, "composer"},
        {{"back", "wait 1", "tap 王芳的头像", "wait 1", "expect 语文老师"}, "profile"},
        {{"row 个人相册", "wait 1", "expect 他的班级圈"}, "her class circle"},
        {{"back", "wait 1", "back", "wait 1", "back", "wait 1", "tap 家庭作业", "wait 1",
          "expect 背诵《山行》并默写一遍"},
         "homework"},
        {{"back", "wait 1", "tap 请假", "wait 1"}, "leave calendar"},
        {{"tap 请假", "wait 1"}, "leave form"},
        {{"back", "wait 1", "back", "wait 1", "tap 打卡考勤", "wait 1"}, "time card"},
        // Class life, part two: scores, their detail, questionnaires.
        {{"back", "wait 1", "tap 成绩册", "wait 1", "expect 期中考试"}, "test scores"},
        {{"row [数学]期中考试", "wait 1", "expect 本次成绩比例"}, "test score detail"},
        {{"back", "wait 1", "back", "wait 1", "tap 问卷调查", "wait 1", "expect 家长满意度调查"}, "questionnaires"},
        {{"row 家长满意度调查", "wait 1", "expect 参加调查"}, "questionnaire"},
        {{"tap 参加调查", "wait 1", "expect 您对本学期的教学满意吗？"}, "questions"},
        {{"back", "wait 1", "back", "wait 1", "back", "wait 1", "tap 课程表", "wait 1", "expect 第二学期"},
         "course table"},
    };
    for (auto& step : steps) {
        for (auto& command : step.commands) ASSERT_TRUE(fe.execute(command)) << command << "\n" << log.str();
        if (!step.screen.empty()) check(step.screen);
    }
}

// The chat kit's media screens drawn inside the signed-in application (its
// bars and looks), opened over the Message tab as the chat screen will open
// them: the location viewer and picker, the web page, the image preview and
// the hold-to-talk overlay.
TEST_F(EndToEndTest, TheChatKitsMediaScreensAreDrawnWithNothingUnderTheBarsAndNoTextOutsideTheirViews) {
    using namespace platform;
    TerminalFrontEnd fe(log);
    auto check = [&](TerminalFrontEnd& fe, const std::string& screen) { drawAndCheck(fe, screen); };
    Application::shared().launch(AppDelegate::shared(), Json::object());
    run(fe, {"expect 请输入您的手机号", "type 请输入您的手机号 13800138000", "type 请输入您的密码 123456", "tap 登录",
             "expect 首页", "alert 不播放", "tap 消息", "wait 1"});
    auto nav = Inspector().topNavigationController();
    ASSERT_TRUE(nav);
    auto open = [&](const std::shared_ptr<ViewController>& screen) {
        nav->pushViewController(screen, true);
        ui.settle();
    };
    auto close = [&] {
        nav->popViewController(false);
        ui.settle();
    };

    auto viewer = std::make_shared<TKLocationViewController>();
    viewer->location = {30.274085, 120.155070};
    viewer->locationName = "实验小学";
    open(viewer);
    check(fe, "location viewer");
    {
        // No map tiles are drawn here: the picture shows the pin at the
        // place, and the place's name and coordinates along the map's top.
        std::string path = platform::fs_util::join(platform::AppHome::tmp(), "location-viewer.png");
        ASSERT_TRUE(fe.execute("shot " + path));
        Picture picture(path);
        ASSERT_TRUE(picture.ok());
        const Point pin = viewer->mapView->convertPoint(viewer->mapView->pointForCoordinate(viewer->location), nullptr);
        EXPECT_GT(picture.marked(Rect(pin.x - 10, pin.y - 34, 20, 20)), 100) << "the pin's head";
        const Point top = viewer->mapView->convertPoint({0, 0}, nullptr);
        EXPECT_GT(picture.marked(Rect(top.x, top.y, 320, 56)), 200) << "the name and coordinates";
    }
    close();

    LocationManager::setAuthorizationStatus(AuthorizationStatus::AuthorizedWhenInUse);
    Geocoder::setAnswerer([](Coordinate) {
        return std::vector<Placemark>{{"实验小学", {}, "", ""}, {"文三路", {}, "", ""}, {"西湖文化广场", {}, "", ""}};
    });
    open(std::make_shared<TKLocationPickerViewController>(TKLocationPickerMKMapViewDataSource::make()));
    LocationManager::simulateLocation({30.274085, 120.155070});
    ui.advance(1);
    run(fe, {"expect 西湖文化广场"});
    check(fe, "location picker");
    close();
    Geocoder::setAnswerer(nullptr);

    backend.peer().servePage("/notice.html", "<html><head><title>班级通知</title></head><body>明天春游</body></html>",
                             "text/html");
    open(std::make_shared<TKWebViewController>(backend.peer().url("/notice.html")));
    ASSERT_TRUE(runUntil([&] {
        ui.run();
        return ui.sees("班级通知");
    }));
    check(fe, "web page");
    close();

    std::string photo = fs_util::join(AppHome::tmp(), "photo.jpg");
    std::vector<std::uint8_t> rgb(400 * 300 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<std::uint8_t>(i % 3 == 2 ? 200 : (i / 1200) % 256);
    ASSERT_TRUE(fs_util::writeFileAtomically(photo, Image::fromRgb(400, 300, rgb)->jpegData(0.9)));
    auto content = std::make_shared<TKImageMessage>();
    content->imageUrl = photo;
    auto message = std::make_shared<TKMessage>();
    message->conversationType = 1;
    message->targetId = "TR0001";
    message->sentStatus = TKSentStatusSending;
    message->content = content;
    auto preview = std::make_shared<TKPreviewViewController>();
    preview->setTkMessage(message);
    auto previewStack = std::make_shared<NavigationController>(preview);
    nav->presentViewController(previewStack, true);
    ui.settle();
    check(fe, "image preview");
    ASSERT_TRUE(fe.execute("tap 取消"));
    ui.settle();

    auto capture = TKVoiceCaptureControl::shareInstance();
    capture->resetVoiceCaptureControl();
    capture->startRecord();
    ui.window()->addSubview(capture);
    ui.advance(0.5);
    check(fe, "voice capture");
    capture->cancelRecord();
    capture->removeFromSuperview();
}

}  // namespace

namespace {

// Each school-life screen drawn: the school mien from the Home grid; the
// charity station and the activities as the Discover tab's rows open them
// (through the route table); the parenting garden and the school square
// pushed with the sample child.
TEST_F(EndToEndTest, EachSchoolLifeScreenIsDrawnWithNothingUnderTheBarsAndNoTextOutsideItsView) {
    TerminalFrontEnd fe(log);
    logIn(fe);
    std::string photo = platform::fs_util::join(platform::AppHome::tmp(), "entry.jpg");
    auto image = platform::Image::fromRgb(60, 40, std::vector<std::uint8_t>(60 * 40 * 3, 120));
    ASSERT_TRUE(platform::fs_util::writeFileAtomically(photo, image->jpegData(0.9)));
    auto check = [&](const std::string& screen) { drawAndCheck(fe, screen); };
    auto child = Student::studentWithDict(platform::Json{{"stuCode", "S0001"},
                                                         {"school", {{"schCode", "SCH01"}, {"schType", "K"}}},
                                                         {"classes", {{"classCode", "C0301"}, {"enrolYear", "2013"}}}});
    // What a row of the Discover tab (or another opener) does: a push on the shown stack.
    auto push = [&](std::shared_ptr<platform::ViewController> screen) {
        auto top = platform::Inspector(ui.window()).topScreen();
        ASSERT_TRUE(top && top->navigationController());
        top->navigationController()->pushViewController(screen, false);
    };
    struct Step {
        std::function<void()> before;
        std::vector<std::string> commands;
        std::string screen;
    };
    const std::vector<Step> steps = {
        {{}, {"tap 校园风采", "wait 2", "expect 校园艺术节开幕"}, "school mien"},
        {{}, {"row 校园艺术节开幕", "wait 2"}, "school mien article"},
        {{}, {"back", "wait 1"}, ""},
        {[&] { push(Router::shared().screenFor(route::SupportOfLoveController, RouteContext{})); },
         {"wait 2", "expect 学生姓名：王小花"},
         "charity station"},
        {{}, {"row 学生姓名：张小军", "wait 2", "expect 学生姓名："}, "student detail"},
        {{}, {"tap 爱心记录", "wait 2", "expect 送去了冬衣和书包，小军很开心。"}, "help diary"},
        {{}, {"tap 发表", "wait 1", "tap 添加图片", "alert 从相册上传", "pick " + photo, "wait 1"}, "diary composer"},
        {{},
         {"back", "wait 1", "back", "wait 1", "back", "wait 1", "row 学生姓名：王小花", "expect 学生姓名：", "wait 1",
          "scroll", "tap 申请结对", "wait 1"},
         "pairing application"},
        {{}, {"back", "wait 1", "back", "wait 1", "tap 结对记录", "wait 2"}, "pairing records"},
        {[&] { push(Router::shared().screenFor(route::ActivityViewController, RouteContext{})); },
         {"wait 2", "expect 六一才艺秀"},
         "activities"},
        {{}, {"row 六一才艺秀", "wait 1"}, "activity page"},
        {{}, {"tap 报名", "wait 1"}, "entry form"},
        {{}, {"back", "wait 1", "tap 进入投票", "wait 2", "expect 小画家"}, "entries"},
        {[&] {
             auto garden = std::make_shared<Home_sch_InactiveController>();
             garden->student = child;
             push(garden);
         },
         {"wait 2", "expect 如何培养孩子的阅读习惯"},
         "parenting garden"},
        {{}, {"row 如何培养孩子的阅读习惯", "wait 1"}, "garden article"},
        {[&] {
             auto square = std::make_shared<SchoolSquareViewController>();
             square->student = child;
             square->schoolCode = "SCH01";
             push(square);
         },
         {"wait 2", "expect 端午节放假通知"},
         "school square"},
    };
    for (auto& step : steps) {
        if (step.before) step.before();
        for (auto& command : step.commands) ASSERT_TRUE(fe.execute(command)) << command << "\n" << log.str();
        if (!step.screen.empty()) check(step.screen);
    }
}

}  // namespace

namespace {

// The class features' main road, as tests/app/scripts/classlife.script walks
// it: class circle, a comment and a praise, the author's profile and her own
// posts, homework, a leave request and the records and detail that show it;
// the back end saw each change.
TEST_F(EndToEndTest, ClassCircleCommentPraiseAuthorsProfileHomeworkLeaveRequestAndItsRecords) {
    TerminalFrontEnd fe(log);
    ASSERT_TRUE(launchToLogin(fe)) << "start-up did not show the login screen\n" << log.str();
    ASSERT_TRUE(runScriptFile(fe, "classlife.script"));

    auto types = requestTypes();
    for (const char* type : {"FINDCLASSPOST", "POSTCOMMENT", "ADDPRAISE", "FINDBODYINFO", "FINDMYCLASSPOST",
                             "HOMEWORKDAYO", "ADDLEAVE", "FINDLEAVELISTBYSTUDENT", "FINDLEAVEDETAIL"})
        EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << type;
    // The teacher's profile and posts were asked for her, as a teacher.
    auto profile = lastRequest("FINDBODYINFO");
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->packet,
              R"({"requestType":"FINDBODYINFO","objCode":"TR0001","objType":"T","parentCode":"PN0001"})");
    auto posts = lastRequest("FINDMYCLASSPOST");
    ASSERT_TRUE(posts && posts->json);
    EXPECT_EQ(platform::jString(*posts->json, "authorCode"), "TR0001");
    EXPECT_EQ(platform::jString(*posts->json, "authorType"), "T");
}

}  // namespace

namespace {

// The Discover and Personal tabs' main road, as tests/app/scripts/personal.script
// walks it, against the sample back end with its messaging service: the
// feedback reached the back end once, and logout closed the parent's
// messaging connection on the messaging service.
TEST_F(EndToEndTest, DiscoverEntryPointsPageSettingsFeedbackAndLogoutClosingTheMessagingConnection) {
    ASSERT_TRUE(backend.startMessaging(0));
    auto& tmtp = backend.messaging().tmtp();
    // The messaging transport finds the sample service through its setting
    // file, as the process entry's --navi writes it.
    ASSERT_TRUE(
        platform::fs_util::writeFileAtomically(platform::fs_util::join(platform::AppHome::documents(), "setting"),
                                               "[url]\nnav=" + backend.messaging().naviURL() + "\n"));
    TerminalFrontEnd fe(log);
    ASSERT_TRUE(launchToLogin(fe)) << log.str();
    std::ifstream script(std::string(ZORVO_APP_SCRIPTS) + "/personal.script");
    ASSERT_TRUE(script);
    std::string lines((std::istreambuf_iterator<char>(script)), {});
    // Logged in and connected before the walk goes on.
    auto logout = lines.find("tap 发现");
    std::istringstream first(lines.substr(0, logout)), rest(lines.substr(logout));
    ASSERT_TRUE(fe.runScript(first)) << log.str();
    EXPECT_TRUE(testsupport::eventually([&] { return tmtp.userConnected("PN0001"); }));
    ASSERT_TRUE(fe.runScript(rest)) << log.str();

    auto feedback = lastRequest("FEEDBACK");
    ASSERT_TRUE(feedback);
    EXPECT_EQ(
        feedback->packet,
        R"({"requestType":"FEEDBACK","objectCode":"PN0001","content":"希望增加作业提醒","objType":"P","parentCode":"PN0001","appType":"I"})");
    auto types = requestTypes();
    EXPECT_EQ(std::count(types.begin(), types.end(), "FEEDBACK"), 1);
    EXPECT_NE(std::find(types.begin(), types.end(), "FINDEXPLORES"), types.end());
    EXPECT_TRUE(testsupport::eventually([&] { return !tmtp.userConnected("PN0001"); }));
    EXPECT_EQ(ui.root()->className(), "LoginViewController");
}

// Each screen of the Discover and Personal tabs drawn, with nothing under
// the bars and no text outside its view.
TEST_F(EndToEndTest, EachDiscoverAndPersonalScreenIsDrawnWithNothingUnderTheBarsAndNoTextOutsideItsView) {
    TerminalFrontEnd fe(log);
    logIn(fe);
    auto check = [&](const std::string& screen) { drawAndCheck(fe, screen); };
    struct Step {
        std::vector<std::string> commands;
        std::string screen;
    };
    const std::vector<Step> steps = {
        {{"tap 发现", "wait 1", "expect 亲子阅读"}, "discover"},
        {{"tap 个人", "wait 1", "expect 当前积分：120"}, "personal"},
        {{"row 系统设置", "wait 1"}, "system settings"},
        {{"back", "wait 1", "row 辅助功能", "wait 1"}, "assist functions"},
        {{"row 用户反馈", "wait 1"}, "feedback form"},
        {{"back", "wait 1", "back", "wait 1", "row 版本信息", "wait 1"}, "version"},
        {{"row 关于Tesmira", "wait 1"}, "about"},
        {{"back", "wait 1", "back", "wait 1", "tap 首页", "wait 1", "tap 意见反馈", "wait 2",
          "expect 感谢建议，下个版本会在首页加入作业提醒。"},
         "feedback list"},
    };
    for (auto& step : steps) {
        for (auto& command : step.commands) ASSERT_TRUE(fe.execute(command)) << command << "\n" << log.str();
        check(step.screen);
    }
}

}  // namespace

namespace {

// The contacts' screens with the sample parent: the class contacts with a
// teacher's action row, the chat settings of the class group and of a
// teacher's chat, the person picker they open and the rename screen (the
// kit screens opened as the chat screen opens them).
TEST_F(EndToEndTest, ContactScreensAreDrawnWithNothingUnderTheBarsAndNoTextOutsideItsView) {
    TerminalFrontEnd fe(log);
    logIn(fe);
    auto check = [&](const std::string& screen) { drawAndCheck(fe, screen); };
    run(fe, {"tap 消息", "wait 1", "tap 添加", "wait 1", "expect 139*****678"});
    check("class contacts");
    run(fe, {"row 刘洋", "wait 1", "expect 未公开"});
    check("contacts action row");
    run(fe, {"tap 家长", "wait 1", "expect 陈丽（学生家长）"});
    check("contacts parents");

    auto nav = platform::Inspector(ui.window()).topNavigationController();
    ASSERT_TRUE(nav);
    nav->pushViewController(TKChatSettingViewController::settingsFor("C0301", 3), true);
    run(fe, {"wait 1", "expect 群消息设置"});
    check("group chat settings");
    nav->popViewController(false);
    auto settings = TKChatSettingViewController::settingsFor("TR0001", 1);
    nav->pushViewController(settings, true);
    run(fe, {"wait 1", "expect 置顶聊天"});
    check("private chat settings");
    // No messaging service runs here: the people of two classes come from a
    // provider of the test, a parent of both (赵伟) once per class as the
    // application gives them, enough for the list to scroll (the frame
    // check asks for its last row whole at the end).
    struct ClassPeople : TKIMFriendsFetcherDelegate {
        std::vector<std::shared_ptr<TKUserInfo>> getFriends() override {
            std::vector<std::shared_ptr<TKUserInfo>> out;
            for (auto [id, name] : std::vector<std::pair<const char*, const char*>>{{"TR0001", "王芳"},
                                                                                    {"TR0003", "刘洋"},
                                                                                    {"PN0002", "陈丽"},
                                                                                    {"PN0003", "赵伟"},
                                                                                    {"TR0002", "张强"},
                                                                                    {"TR0004", "周敏"},
                                                                                    {"PN0003", "赵伟"},
                                                                                    {"PN0011", "安娜"},
                                                                                    {"PN0012", "白云"},
                                                                                    {"PN0013", "丁一"},
                                                                                    {"PN0014", "方圆"},
                                                                                    {"PN0015", "高山"},
                                                                                    {"PN0016", "黄河"}})
                out.push_back(TKUserInfo::initWithUserId(id, name, ""));
            return out;
        }
    };
    TKKitDataCenter::setFriendsProvider(std::make_shared<ClassPeople>());
    run(fe, {"tap 添加成员", "wait 1", "expect 选择联系人"});
    check("person picker");
    // The index strip at the right edge: its letters are the front end's buttons.
    auto picker = std::dynamic_pointer_cast<TKSelectPersonViewController>(platform::Inspector(ui.window()).topScreen());
    ASSERT_TRUE(picker && picker->personTableView->sectionIndex());
    EXPECT_EQ(picker->personTableView->sectionIndex()->entries.size(), 26u);  // A to Z; no "#" here
    EXPECT_NE(fe.screenText().find("<Z>"), std::string::npos) << fe.screenText();
    EXPECT_EQ(picker->personTableView->numberOfRows('Z' - 'A'), 3) << "张强, 赵伟 once, 周敏";
    run(fe, {"row 陈丽", "wait 1", "expect 确定[1]"});
    run(fe, {"tap Z", "wait 1", "expect 赵伟"});
    check("person picker, one picked");
    run(fe, {"back", "wait 1"});
    settings->renameDiscussionName(2, "diz-1", "三年级家长");
    run(fe, {"wait 1", "expect 三年级家长"});
    check("rename discussion");
}

}  // namespace

namespace {

// Runs a script of the terminal front end line by line: `before(line)` runs
// ahead of each line and may take it over (true: the line is done).
bool runLines(TerminalFrontEnd& fe, const std::string& file, std::ostringstream& log,
              const std::function<bool(const std::string&)>& before) {
    std::ifstream script(std::string(ZORVO_APP_SCRIPTS) + "/" + file);
    if (!script) return false;
    std::string line;
    while (std::getline(script, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (before(line)) continue;
        if (!fe.executeWaiting(line)) {
            ADD_FAILURE() << file << ": " << line << "\n" << log.str() << "\n" << fe.screenText();
            return false;
        }
    }
    return true;
}

// The fee road, as tests/app/scripts/fees.script walks it: the notices from
// the Home grid, the spring uniform paid by card with the second option, the
// notices and the paid project that show it; each screen is drawn and
// checked by its frames on the way.
TEST_F(EndToEndTest, FeeNoticePaidByCardShowsThePaidProject) {
    platform::Application::shared().launch(AppDelegate::shared(), platform::Json::object());
    TerminalFrontEnd fe(log);
    fe.expectTimeout = 3.0;
    auto check = [&](const std::string& screen) { drawAndCheck(fe, screen); };
    bool paidDrawn = false;
    ASSERT_TRUE(runLines(fe, "fees.script", log, [&](const std::string& line) {
        if (line == "row 春季校服" && !lastRequest("CREATEPAYRECORD")) check("fee notices");
        if (line == "row 缴费项目") check("fee payment");
        if (line == "back" && lastRequest("PAYNOTICE") && !paidDrawn) {
            check("paid fee project");
            paidDrawn = true;
        }
        return false;
    }));
    auto record = lastRequest("CREATEPAYRECORD");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->packet,
              R"({"requestType":"CREATEPAYRECORD","amount":"299.90","stuCode":"S0001","isagree":"Y","orderDesc":null,)"
              R"("optCode":"OPT02","proCode":"PRJ01","payType":"YL","parentCode":"PN0001"})");
    auto notice = lastRequest("PAYNOTICE");
    ASSERT_TRUE(notice && notice->json);
    EXPECT_EQ(platform::jString(*notice->json, "merchantCode"), "898330100000001");
    EXPECT_EQ((*notice->json)["orderAmount"], platform::Json("299.90"));
}

// A declined fee can still be paid: its action row reads as the title of its
// button, and "tap 同意缴费" presses the button (a finger goes for the
// button, not for the row it lies in), which records the payment and hands
// it to the card; the card's success is told to the server.
TEST_F(EndToEndTest, ADeclinedFeeIsPaidByTheTitleOfItsButton) {
    TerminalFrontEnd fe(log);
    fe.expectTimeout = 3.0;
    logIn(fe);
    for (const char* line : {"tap 校园缴费", "expect 兴趣班学费", "row 兴趣班学费", "expect 美术:600.00元"})
        ASSERT_TRUE(fe.executeWaiting(line)) << line << "\n" << log.str();
    const std::string screen = fe.screenText();
    ASSERT_NE(screen.find("] row: 同意缴费\n"), std::string::npos) << screen;
    ASSERT_NE(screen.find("] <同意缴费>\n"), std::string::npos) << screen;
    ASSERT_FALSE(lastRequest("CREATEPAYRECORD"));

    ASSERT_TRUE(fe.execute("tap 同意缴费")) << log.str();
    ASSERT_TRUE(fe.execute("expect success, fail or cancel")) << log.str();
    auto record = lastRequest("CREATEPAYRECORD");
    ASSERT_TRUE(record && record->json) << log.str();
    EXPECT_EQ(platform::jString(*record->json, "proCode"), "PRJ03");
    EXPECT_EQ(platform::jString(*record->json, "isagree"), "Y");
    // The card pays: the server is told of the fee's payment, and the
    // notices show it paid once the server took it.
    run(fe, {"answer success", "alert 确定", "expect 兴趣班学费 | 截止时间：2026-12-20 | 已缴费"});
    auto notice = lastRequest("PAYNOTICE");
    ASSERT_TRUE(notice && notice->json) << fe.screenText();
    EXPECT_EQ((*notice->json)["orderAmount"], platform::Json("600.00"));
}

// The shop's road, as tests/app/scripts/shop.script walks it: the education
// services from the Discover tab (opened through the route table as the tab
// does while the tab has no row for it), a bookshop, its picture books in
// hardcover, three of them, confirmed and paid by card, and the order shown
// as paid; each screen is drawn and checked by its frames on the way.
TEST_F(EndToEndTest, CommodityWithASpecificationAndQuantityIsOrderedPaidAndShownAsPaid) {
    platform::Application::shared().launch(AppDelegate::shared(), platform::Json::object());
    TerminalFrontEnd fe(log);
    fe.expectTimeout = 3.0;
    std::vector<std::string> drawn;
    auto check = [&](const std::string& screen) {
        if (std::find(drawn.begin(), drawn.end(), screen) != drawn.end()) return;
        drawn.push_back(screen);
        drawAndCheck(fe, screen);
    };
    ASSERT_TRUE(runLines(fe, "shop.script", log, [&](const std::string& line) {
        if (line == "row 教育服务") return openEducationServicesWithoutItsRow(fe);
        if (line == "tap 图书教辅") check("education services");
        if (line == "row 阳光书店") check("merchants");
        if (line == "tap 英语分级绘本") check("merchant");
        if (line == "tap 立即购买" && drawn.size() == 3) check("commodity");
        if (line == "tap 精装") check("variant sheet");
        if (line == "expect 合计：￥89.70") check("confirm order");
        if (line == "expect 共3件商品") check("orders");
        return false;
    }));
    auto order = lastRequest("SAVEPORDER");
    ASSERT_TRUE(order && order->json);
    EXPECT_EQ(platform::jString(*order->json, "specifCode"), "SP002");
    EXPECT_EQ((*order->json)["buyCount"], platform::Json(3));
    EXPECT_EQ((*order->json)["amount"], platform::Json(89.7));
    ASSERT_TRUE(lastRequest("PAYORDERNOTICE"));
}

}  // namespace

namespace {

// The actionable items of the screen as the front end numbers them.
std::vector<std::pair<int, std::string>> numberedItems(TerminalFrontEnd& fe) {
    std::vector<std::pair<int, std::string>> out;
    for (auto& item : fe.describe().items)
        if (item.number) out.emplace_back(item.number, item.text);
    return out;
}
// The number of the first item showing `text` (or, `prefix`, starting with it); 0 when none.
int numberShowing(TerminalFrontEnd& fe, const std::string& text, bool prefix = false) {
    for (auto& [number, shown] : numberedItems(fe))
        if (prefix ? shown.rfind(text, 0) == 0 : shown == text) return number;
    return 0;
}

// The goods screen under its variant sheet: the items beneath keep
// their numbers, the screen's own 立即购买 (hidden by the sheet) keeps its
// number for when it shows again and, read before the sheet, takes no tap
// while the sheet covers it; the sheet's buttons take numbers of their own,
// which they keep when it opens again; the banner's page dots keep theirs
// as the banner pages by itself.
TEST_F(EndToEndTest, TheGoodsScreensNumbersStayWithTheirItemsUnderAndAfterItsVariantSheet) {
    platform::Application::shared().launch(AppDelegate::shared(), platform::Json::object());
    TerminalFrontEnd fe(log);
    bool atTheGoods = false;
    ASSERT_TRUE(runLines(fe, "shop.script", log, [&](const std::string& line) {
        atTheGoods = atTheGoods || line == "tap 立即购买";
        if (atTheGoods) return true;
        if (line == "row 教育服务") return openEducationServicesWithoutItsRow(fe);
        // What a row or a tap names comes with a reply of the back end: the
        // front end waits for it in real time.
        for (const char* command : {"row ", "tap "})
            if (line.rfind(command, 0) == 0) fe.execute("expect " + line.substr(4));
        return false;
    }));
    ASSERT_TRUE(atTheGoods);
    const auto before = numberedItems(fe);
    const int buy = numberShowing(fe, "立即购买"), back = numberShowing(fe, "‹ 返回");
    const int dots = numberShowing(fe, "page ", true);
    ASSERT_NE(buy * back * dots, 0) << fe.screenText();
    std::set<int> numbersBefore;
    for (auto& item : before) numbersBefore.insert(item.first);

    ASSERT_TRUE(fe.execute("tap " + std::to_string(buy))) << log.str();
    ASSERT_TRUE(fe.execute("expect 请选择产品规格")) << log.str();
    const auto withSheet = numberedItems(fe);
    std::set<int> shown;
    for (auto& [number, text] : withSheet) {
        EXPECT_TRUE(shown.insert(number).second) << "[" << number << "] twice:\n" << fe.screenText();
        const bool beneath = std::find(before.begin(), before.end(), std::pair{number, text}) != before.end();
        // An item of the screen keeps its number; the sheet's take new ones.
        if (!beneath && text.rfind("page ", 0) != 0) {
            EXPECT_FALSE(numbersBefore.contains(number))
                << "[" << number << "] <" << text << "> took a number of the screen's:\n"
                << fe.screenText();
        }
    }
    EXPECT_EQ(numberShowing(fe, "‹ 返回"), back) << fe.screenText();
    EXPECT_EQ(numberShowing(fe, "page ", true), dots) << fe.screenText();
    const int sheetBuy = numberShowing(fe, "立即购买"), paperback = numberShowing(fe, "平装"),
              close = numberShowing(fe, "关闭");
    ASSERT_NE(sheetBuy * paperback * close, 0) << fe.screenText();
    EXPECT_NE(sheetBuy, buy);
    // The screen's own button, read before the sheet, is covered: no tap.
    log.str("");
    EXPECT_FALSE(fe.execute("tap " + std::to_string(buy)));
    EXPECT_NE(log.str().find("no item [" + std::to_string(buy) + "]"), std::string::npos) << log.str();
    EXPECT_EQ(numberShowing(fe, "平装"), paperback) << "the sheet still shows:\n" << fe.screenText();
    EXPECT_FALSE(lastRequest("SAVEPORDER"));

    ASSERT_TRUE(fe.execute("tap " + std::to_string(close))) << log.str();
    fe.execute("wait 1");
    EXPECT_EQ(numberShowing(fe, "立即购买"), buy) << fe.screenText();
    EXPECT_EQ(numberShowing(fe, "‹ 返回"), back) << fe.screenText();
    EXPECT_EQ(numberShowing(fe, "平装"), 0) << fe.screenText();
    // The banner pages by itself: its dots keep their number.
    const auto closed = fe.describe();
    ASSERT_TRUE(closed.item(dots)) << fe.screenText();
    const std::string dotsBefore = closed.item(dots)->text;
    for (int second = 0; second < 8 && numberShowing(fe, dotsBefore) != 0; ++second) fe.execute("wait 1");
    EXPECT_EQ(numberShowing(fe, dotsBefore), 0) << "the banner paged:\n" << fe.screenText();
    EXPECT_EQ(numberShowing(fe, "page ", true), dots) << fe.screenText();

    // Open again, the sheet's buttons have the numbers they had.
    ASSERT_TRUE(fe.execute("tap " + std::to_string(buy))) << log.str();
    ASSERT_TRUE(fe.execute("expect 请选择产品规格")) << log.str();
    EXPECT_EQ(numberShowing(fe, "立即购买"), sheetBuy) << fe.screenText();
    EXPECT_EQ(numberShowing(fe, "平装"), paperback) << fe.screenText();
    EXPECT_EQ(numberShowing(fe, "关闭"), close) << fe.screenText();
}

// A praise count is one button whatever it counts: praised by its number,
// the post's <12> becomes <13> under the same number.
TEST_F(EndToEndTest, APraiseCountKeepsItsNumberWhenItCountsOneMore) {
    TerminalFrontEnd fe(log);
    logIn(fe);
    run(fe, {"tap 班级圈", "expect 今天的升旗仪式上", "tap 赞和评论"});
    const int count = numberShowing(fe, "12");
    ASSERT_NE(count, 0) << fe.screenText();
    run(fe, {"tap " + std::to_string(count), "wait 1", "tap 赞和评论", "expect <13>"});
    ASSERT_TRUE(lastRequest("ADDPRAISE"));
    EXPECT_EQ(numberShowing(fe, "13"), count) << fe.screenText();
    EXPECT_EQ(numberShowing(fe, "12"), 0) << fe.screenText();
}

}  // namespace
