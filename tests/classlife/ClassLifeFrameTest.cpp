// The frame check (tests/app/FrameCheck.h) of the class screens the sample
// school does not reach in the app (a kindergarten child's week plan and
// log, the class board, the kindergarten timetable), each drawn with its
// content: nothing under the navigation bar, no text outside its view.
#include <gtest/gtest.h>

#include "classlife/ClassBoardViewController.h"
#include "classlife/EducationalLogController.h"
#include "classlife/FullScreenImageView.h"
#include "classlife/KCourseTableViewController.h"
#include "classlife/WeekPlanViewController.h"
#include "common/SANavigationController.h"
#include "platform/ui/ImageCache.h"
#include "tests/app/FrameCheck.h"
#include "tests/classlife/ClassLifeTestSupport.h"

using namespace platform;
using classlifetest::envelope;
using classlifetest::ok;
using testsupport::PeerReply;

namespace {

// Hosts each screen under the app's own navigation controller and turns every frame fault found in
// the window into its own failure, labelled with the screen's name.
class ClassLifeFrameTest : public classlifetest::ClassLifeTest {
protected:
    // In the application's navigation stack, whose bar the screens sit below.
    void showInApp(const std::shared_ptr<ViewController>& screen) {
        // A fresh window on each call keeps each screen's check apart from the one before. `nav`
        // is kept so a test can later put views beneath its bar.
        window = makeWindow();
        nav = std::make_shared<SANavigationController>(screen);
        window->setRootViewController(nav);
        // Running the UI loop lets the screen load and send its request before the test waits on
        // the peer.
        ui.run();
    }
    void expectDrawnWell(const std::string& screen) {
        // Layout and drawing must finish before frames are inspected. Faults go through
        // ADD_FAILURE so that one bad screen does not hide faults on the others.
        ui.settle();
        for (auto& fault : apptest::frameFaults(*window)) ADD_FAILURE() << screen << ": " << fault;
    }
};

TEST_F(ClassLifeFrameTest, ScreensTheSampleDoesNotReachAreDrawnWhereTheirFramesSay) {
    // The reply for each screen is set before that screen is shown, since the screen asks for it
    // as it loads. With recType "C", the plan's lists and the recipe give both segments text to
    // lay out.
    peer.setReply(
        "GETTEACHPLAN",
        PeerReply::json(ok(
            {{"teachPlan",
              {{"recType", "C"},
               {"startDate", "2026-12-07"},
               {"endDate", "2026-12-13"},
               {"program", {{{"title", "主题"}, {"content", "冬天来了"}}}},
               {"content", {{{"title", "上午"}, {"list", {"一", "二", "三", "四", "五", "六", "日"}}}}}}},
             {"recipePlan",
              {{"recType", "C"}, {"content", {{{"title", "早餐"}, {"list", {"牛奶、鸡蛋、面包、水果、麦片粥"}}}}}}}})));
    auto plan = std::make_shared<WeekPlanViewController>();
    plan->student = kindergartenKid;
    showInApp(plan);
    // The test stops if the request went unanswered, because checking a screen with no content
    // would prove nothing.
    ASSERT_TRUE(replied("GETTEACHPLAN", "GETTEACHPLAN"));
    expectDrawnWell("week plan");
    // Segment 1 shows the recipe, whose content is laid out apart from the plan and so gets its
    // own check.
    plan->mySegmentedControl->simulateSelect(1);
    expectDrawnWell("recipe");

    peer.setReply("GETCLASSLOGS",
                  PeerReply::json(ok({{"classLogs", Json::array({{{"content", "今天我们堆了雪人，孩子们玩得很开心。"},
                                                                  {"createTime", "2026-12-11 16:00:00"},
                                                                  {"creater", "张老师"}}})}})));
    auto log = std::make_shared<EducationalLogController>();
    log->student = kindergartenKid;
    showInApp(log);
    // The log and the board get half a second of UI time before their replies are checked; the
    // plan and the timetable do not.
    ui.advance(0.5);
    ASSERT_TRUE(replied("GETCLASSLOGS", "GETCLASSLOGS"));
    expectDrawnWell("educational log");

    // The board's reply carries a "00" envelope with RESULT beside it, built by `envelope` rather
    // than `ok`.
    peer.setReply(
        "FINDCLASSNOTICE",
        PeerReply::json(envelope("00", "操作成功",
                                 {{"RESULT",
                                   {{"classNotice", Json::array({{{"noticeCode", "N1"},
                                                                  {"type", "N"},
                                                                  {"title", "家长会通知"},
                                                                  {"content", "本周五下午三点召开家长会。"},
                                                                  {"authorName", "王老师"},
                                                                  {"createTime", "2026-12-10 08:00:00"}}})}}}})));
    auto board = std::make_shared<ClassBoardViewController>();
    // Unlike the other three screens, the board is given the school child and a class code.
    board->student = child;
    board->classCode = "C1";
    showInApp(board);
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDCLASSNOTICE", "httpLogInFormat"));
    expectDrawnWell("class board");

    peer.setReply(
        "FINDSCHEDULE",
        PeerReply::json(ok({{"year", "2026"},
                            {"term", "1"},
                            {"curriculum", R"([{"startTime":"09:00","endTime":"09:30","list":["唱歌"]}])"}})));
    auto table = std::make_shared<KCourseTableViewController>();
    table->student = kindergartenKid;
    table->className = "星星";
    showInApp(table);
    ASSERT_TRUE(replied("FINDSCHEDULE", "httpLogInFormat"));
    expectDrawnWell("kindergarten course table");
}

TEST_F(ClassLifeFrameTest, TheFullScreenPictureLiesOverTheBarsAndAPictureUnderTheBarIsAFault) {
    const std::string url = peer.baseURL() + "upload/plan.jpg";
    // 40×30 pixels with every byte set to 120, a plain grey picture, served as a JPEG.
    std::vector<std::uint8_t> rgb(40 * 30 * 3, 120);
    peer.servePage(url.substr(url.find('/', url.find("//") + 2)), Image::fromRgb(40, 30, rgb)->jpegData(0.9),
                   "image/jpeg");
    // With recType "P" the content is a picture path, which the screen loads from the peer.
    peer.setReply("GETTEACHPLAN", PeerReply::json(ok({{"teachPlan",
                                                       {{"recType", "P"},
                                                        {"startDate", "2026-12-07"},
                                                        {"endDate", "2026-12-13"},
                                                        {"content", "upload/plan.jpg"}}}})));
    auto plan = std::make_shared<WeekPlanViewController>();
    plan->student = kindergartenKid;
    showInApp(plan);
    ASSERT_TRUE(replied("GETTEACHPLAN", "GETTEACHPLAN"));
    // The test waits until the cache holds the picture under its full URL, so the check sees it
    // drawn.
    ASSERT_TRUE(until([&] { return ImageCache::shared().cachedImage(url) != nullptr; }));
    expectDrawnWell("week plan picture");
    ui.tap(plan->tch_imageview);
    bool shown = false;
    // The full-screen view is expected directly among the window's top-level subviews, above the
    // navigation controller's view.
    for (auto& v : window->subviews()) shown = shown || std::dynamic_pointer_cast<FullScreenImageView>(v);
    ASSERT_TRUE(shown);
    // This view covers the bars, and the check must not report it.
    expectDrawnWell("full-screen picture");

    // The same picture drawn before the bar, which covers it, is a fault.
    auto under = std::make_shared<ImageView>(Rect(0, 0, 100, 100));
    under->image = ImageCache::shared().cachedImage(url);
    // At index 0 the picture sits behind the bar, and at 100×100 from the origin it overlaps the
    // bar. Exactly one fault is expected, so the rest of the window must still pass.
    nav->view()->insertSubview(under, 0);
    ui.settle();
    auto faults = apptest::frameFaults(*window);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("lies under the navigation bar"), std::string::npos);
}

}  // namespace
