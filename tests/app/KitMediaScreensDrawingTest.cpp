// The chat kit's media screens drawn inside the signed-in application (its
// bars and looks): the location viewer and picker, the web page, the image
// preview and the hold-to-talk overlay. Each is drawn with the terminal's
// "shot" and checked as a person would: nothing under the navigation bar,
// no text outside its view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "app/TerminalFrontEnd.h"
#include "common/ServerConfig.h"
#include "common/ZorvoAPIClient.h"
#include "messaging/kit/TKLocationPickerMKMapViewDataSource.h"
#include "messaging/kit/TKLocationPickerViewController.h"
#include "messaging/kit/TKLocationViewController.h"
#include "messaging/kit/TKPreviewViewController.h"
#include "messaging/kit/TKVoiceCaptureControl.h"
#include "messaging/kit/TKWebViewController.h"
#include "messaging/lib/TKImageMessage.h"
#include "platform/AppHome.h"
#include "platform/Image.h"
#include "platform/services/Location.h"
#include "platform/ui/Inspector.h"
#include "shell/AppDelegate.h"
#include "support/ScreenDriver.h"
#include "tests/app/FrameCheck.h"
#include "tools/SampleBackend.h"

namespace {

using namespace platform;

// Fixture: each test signs in against its own sample back end, and the shared API client and
// application delegate are reset on both sides of the test, so no login or screen carries over
// from one test to the next.
class KitMediaScreensDrawingTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Loading the sample must succeed before the back end starts. A failed ASSERT here ends
        // SetUp and skips the test body.
        ASSERT_TRUE(backend.load(SampleBackend::defaultSamplePath()));
        ASSERT_TRUE(backend.start(0));
        setServerBaseURL(backend.baseURL());
        ZorvoAPIClient::sharedClient()->reset();
        AppDelegate::resetShared();
    }
    // Undoes SetUp in reverse order: the client and delegate are reset while the back end still
    // runs, then it stops and the server address is cleared.
    void TearDown() override {
        ZorvoAPIClient::sharedClient()->reset();
        AppDelegate::resetShared();
        backend.stop();
        setServerBaseURL("");
        ScreenTest::TearDown();
    }
    // Runs the front end's lines in order. The first one that fails ends the test, printing that
    // line and everything logged so far.
    void run(TerminalFrontEnd& fe, std::initializer_list<std::string> lines) {
        for (auto& line : lines) ASSERT_TRUE(fe.execute(line)) << line << "\n" << log.str();
    }
    // Draws the window to a PNG in the temporary folder and adds one failure per frame fault
    // found, each prefixed with the screen's name.
    void check(TerminalFrontEnd& fe, const std::string& screen) {
        std::string path = fs_util::join(AppHome::tmp(), screen + ".png");
        ASSERT_TRUE(fe.execute("shot " + path)) << log.str();
        for (auto& fault : apptest::frameFaults(*ui.window())) ADD_FAILURE() << screen << ": " << fault;
        // If ZORVO_KEEP_SHOTS names a folder, the picture is also copied there, replacing any
        // earlier one of the same name.
        if (const char* keep = std::getenv("ZORVO_KEEP_SHOTS"))
            std::filesystem::copy_file(path, std::string(keep) + "/" + screen + ".png",
                                       std::filesystem::copy_options::overwrite_existing);
    }
    SampleBackend backend;
    std::ostringstream log;
};

TEST_F(KitMediaScreensDrawingTest, EachMediaScreenIsDrawnWithNothingUnderTheBarsAndNoTextOutsideItsView) {
    TerminalFrontEnd fe(log);
    // Signs the sample parent in, dismisses the alert with 不播放, opens the 消息 tab and waits one
    // second before any screen is pushed onto it.
    Application::shared().launch(AppDelegate::shared(), Json::object());
    run(fe, {"expect 请输入您的手机号", "type 请输入您的手机号 13800138000", "type 请输入您的密码 123456", "tap 登录",
             "expect 首页", "alert 不播放", "tap 消息", "wait 1"});
    auto nav = Inspector().topNavigationController();
    ASSERT_TRUE(nav);
    // Each screen is pushed on the top navigation stack, and the UI settles after every push and
    // pop so the shot sees the finished layout.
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
    close();

    // The picker needs location permission before it opens. Whatever coordinate it asks about, the
    // geocoder answers with the same three places, and the test waits for the third one to show.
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
    // Clears the canned answerer so no later screen uses it.
    Geocoder::setAnswerer(nullptr);

    backend.peer().servePage("/notice.html", "<html><head><title>班级通知</title></head><body>明天春游</body></html>",
                             "text/html");
    open(std::make_shared<TKWebViewController>(backend.peer().url("/notice.html")));
    // The page loads asynchronously, so the loop is run until its title 班级通知 is visible.
    ASSERT_TRUE(runUntil([&] {
        ui.run();
        return ui.sees("班级通知");
    }));
    check(fe, "web page");
    close();

    std::string photo = fs_util::join(AppHome::tmp(), "photo.jpg");
    // Builds a 400 × 300 RGB photo. Every third byte (blue) is 200, and each row is 1200 bytes, so
    // red and green equal the row number mod 256: row 10 is (10, 10, 200), and row 299 is (43, 43,
    // 200).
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
    // The preview is presented modally inside its own navigation controller, and tapping 取消
    // dismisses it.
    auto previewStack = std::make_shared<NavigationController>(preview);
    nav->presentViewController(previewStack, true);
    ui.settle();
    check(fe, "image preview");
    ASSERT_TRUE(fe.execute("tap 取消"));
    ui.settle();

    // The capture control is a shared instance. It is reset before recording and, after the shot,
    // cancelled and removed, so it does not stay on the window.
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
