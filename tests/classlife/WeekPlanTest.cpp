// The weekly plan's records and rows, and its screen against the
// application-server peer.
#include <gtest/gtest.h>

#include "classlife/FullScreenImageView.h"
#include "classlife/WeekPlanViewController.h"
#include "platform/Screen.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ImageCache.h"
#include "tests/classlife/ClassLifeTestSupport.h"

using namespace platform;
using classlifetest::ok;
using classlifetest::refused;
using testsupport::PeerReply;

namespace {

TEST(WeekPlanModelTest, PlansAreReadByTheirRecordType) {
    // A teaching plan given as an empty string yields no plan. The non-object 4 among the recipe
    // contents is skipped, which leaves one meal.
    auto r = Week_PlanResult::tch_PlanResultWithDict(Json::parse(R"({"RETURN_CODE": "00", "RESULT": {
        "teachPlan": "",
        "recipePlan": {"recType": "C", "startDate": "2026-12-07", "content": [{"title": "早餐", "list": ["粥", "面"]}, 4]}}})"));
    EXPECT_FALSE(r->tch_Plan);
    ASSERT_TRUE(r->recipe_Plan);
    ASSERT_EQ(r->recipe_Plan->contents.size(), 1u);
    // dayText returns the list entry at the given day index. An index past the end, such as 6 in a
    // two-item list, gives "".
    EXPECT_EQ(dayText(r->recipe_Plan->contents[0].list, 1), "面");
    EXPECT_EQ(dayText(r->recipe_Plan->contents[0].list, 6), "");  // a short meal list

    auto pic =
        TchPlan::tchPlanWithDict(Json::parse(R"({"recType": "P", "content": "upload/plan.jpg", "program": [{}]})"));
    EXPECT_EQ(pic->pic, "upload/plan.jpg");
    EXPECT_TRUE(pic->programs.empty());
    // A type other than P gives no picture.
    auto other = TchPlan::tchPlanWithDict(Json::parse(R"({"recType": "X", "content": "x"})"));
    EXPECT_EQ(other->pic, "");
    // When the code is not "00", no plan is read even though one is present.
    auto refusedReply = Week_PlanResult::tch_PlanResultWithDict(
        Json::parse(R"({"RETURN_CODE": "01", "RESULT": {"teachPlan": {"recType": "P"}}})"));
    EXPECT_FALSE(refusedReply->tch_Plan);

    // bubbleSort sorts the vector ascending in place and returns its largest value. An empty
    // vector returns 0.
    std::vector<float> values{3, 90, 60, 12};
    EXPECT_EQ(bubbleSort(values), 90);
    EXPECT_EQ(values, (std::vector<float>{3, 12, 60, 90}));
    std::vector<float> none;
    EXPECT_EQ(bubbleSort(none), 0);
}

TEST(WeekPlanModelTest, RecipeRowsGrowWithTheTallestText) {
    // The 320-wide screen minus the 64-wide corner column leaves 256 for the single meal.
    Screen::setBounds({0, 0, 320, 568});
    // One meal: a column of 256; 15-point text is 7.5 points a character.
    struct Case {
        std::vector<Recipe_content> meals;
        double height;
    } cases[] = {
        {{{"早餐", {"粥"}}}, 60},
        {{{"早餐", {std::string(200, 'a')}}}, 0},  // measured below
        {{}, 60},
        {{{"早餐", {}}, {"午餐", {"饭"}}}, 60},
    };
    for (auto& c : cases) {
        double want = c.height;
        // A height of 0 marks the case whose height is measured here: the text's wrapped height
        // plus 10, kept above the 60-point minimum.
        if (want == 0) {
            double tall =
                measureText(c.meals[0].list[0], Font::system(15), {256, 10000}, LineBreakMode::CharWrap).height;
            ASSERT_GT(tall, 60);
            // Rounded through float so the expected value matches the float result of
            // recipeRowHeight exactly.
            want = static_cast<float>(tall) + 10;
        }
        EXPECT_DOUBLE_EQ(recipeRowHeight(c.meals, 0), want);
        Recipe_Cell cell(CellStyle::Default, "Cell_3");
        cell.setList(c.meals);
        // The cell's inner view takes the same height as recipeRowHeight gives. Meals with empty
        // lists, or no meals at all, stay at 60.
        EXPECT_DOUBLE_EQ(cell.myview->frame().height(), want);
    }
}

// The teaching plan's morning line has all seven days, the afternoon line has one and the leaving
// line has none. The recipe has two meals of different lengths.
Json plans() {
    return ok(
        {{"teachPlan",
          {{"recType", "C"},
           {"startDate", "2026-12-07"},
           {"endDate", "2026-12-13"},
           {"program", {{{"title", "主题"}, {"content", "冬天来了"}}, {{"title", "目标"}, {"content", "认识雪花"}}}},
           {"content",
            {{{"title", "上午"}, {"list", {"一上", "二上", "三上", "四上", "五上", "六上", "日上"}}},
             {{"title", "下午"}, {"list", {"一下"}}},
             {{"title", "离园"}, {"list", Json::array()}}}}}},
         {"recipePlan",
          {{"recType", "C"},
           {"startDate", "2026-12-07"},
           {"endDate", "2026-12-13"},
           {"content", {{{"title", "早餐"}, {"list", {"牛奶", "豆浆"}}}, {{"title", "午餐"}, {"list", {"米饭"}}}}}}}});
}

class WeekPlanTest : public classlifetest::ClassLifeTest {
protected:
    // Flattens each row into its non-empty label texts, depth first, joined by "|". Views that are
    // not such labels are searched for labels inside them.
    std::vector<std::string> rows(WeekPlanViewController& screen, TableView& t) {
        std::vector<std::string> out;
        for (int r = 0; r < t.numberOfRows(0); ++r) {
            std::string text;
            std::function<void(View&)> walk = [&](View& v) {
                for (auto& s : v.subviews()) {
                    if (auto l = std::dynamic_pointer_cast<Label>(s); l && !l->text.empty())
                        text += (text.empty() ? "" : "|") + l->text;
                    else
                        walk(*s);
                }
            };
            // Cells come from the screen's own cellForRow, so each row is built exactly as the
            // table would build it.
            walk(*screen.cellForRow(t, {0, r}));
            out.push_back(text);
        }
        return out;
    }
    std::shared_ptr<WeekPlanViewController> screen() {
        auto s = std::make_shared<WeekPlanViewController>();
        // This student supplies the school code SCH2 and class code C2 seen in the request and in
        // the refresh key.
        s->student = kindergartenKid;
        return s;
    }
};

TEST_F(WeekPlanTest, TheTeachingPlanShowsTheDayAndTheRecipeEveryWeekday) {
    peer.queueReply("GETTEACHPLAN", PeerReply::json(plans()));
    auto s = screen();
    show(s);
    ASSERT_TRUE(replied("GETTEACHPLAN", "GETTEACHPLAN"));
    EXPECT_EQ(packets("GETTEACHPLAN").at(0),
              R"({"requestType":"GETTEACHPLAN","schCode":"SCH2","classCode":"C2","enrolYear":"","parentCode":"P1"})");
    EXPECT_EQ(nav->navigationBar()->title(), "本周计划");
    EXPECT_EQ(UserDefaults::standard().stringForKey("WeekPlanRefeshLastTime_C2"), "2026-12-12 09:30:00");
    ASSERT_TRUE(s->tch_myTableView);
    // A Saturday: the sixth text of each line; a line without one shows it empty.
    EXPECT_EQ(rows(*s, *s->tch_myTableView),
              (std::vector<std::string>{"2026-12-07～2026-12-13", "主题|冬天来了", "目标|认识雪花", "星期六",
                                        "上午|六上", "下午", "离园"}));
    // rightBtn moves on one day: Saturday becomes Sunday, so the morning line shows its seventh
    // entry.
    s->rightBtn();
    EXPECT_EQ(rows(*s, *s->tch_myTableView).at(4), "上午|日上");
    s->rightBtn();  // Sunday → Monday
    EXPECT_EQ(rows(*s, *s->tch_myTableView).at(3), "星期一");
    s->leftBtn();  // Monday → Sunday
    EXPECT_EQ(rows(*s, *s->tch_myTableView).at(3), "星期日");

    // Choosing the second segment builds the recipe table and takes the teaching table out of the
    // view tree.
    ASSERT_TRUE(s->mySegmentedControl->simulateSelect(1));
    ui.run();
    ASSERT_TRUE(s->recipe_myTableView);
    EXPECT_FALSE(s->tch_myTableView->superview());
    auto recipe = rows(*s, *s->recipe_myTableView);
    // Nine rows: the date row, the head row, then one row for each day from Monday (row 2) to
    // Sunday (row 8).
    ASSERT_EQ(recipe.size(), 9u);
    EXPECT_EQ(recipe[1], "餐别|星期|早餐|午餐");
    // The head row's lines: one down after the corner, one between the two
    // meals (none after the last), one across the bottom.
    {
        // Two meals share the width left after the 64-wide corner, so with W = 320 each column is
        // 128.
        const double W = s->view()->frame().width(), column = (W - 64) / 2;
        std::vector<Rect> lines;
        auto head = s->cellForRow(*s->recipe_myTableView, {0, 1});
        for (auto& v : head->subviews())
            if (auto iv = std::dynamic_pointer_cast<ImageView>(v);
                iv && iv->image && iv->image->name() == "mk_noticeshuxian.png")
                lines.push_back(iv->frame());
        EXPECT_EQ(lines, (std::vector<Rect>{Rect(64, 0, 1, 50), Rect(64 + column, 0, 1, 50), Rect(0, 49, W, 1)}));
    }
    EXPECT_EQ(recipe[2], "周一|牛奶|米饭");
    EXPECT_EQ(recipe[3], "周二|豆浆");  // the short lunch list leaves Tuesday empty
    EXPECT_EQ(recipe[8], "周日");
    // Unknown day names map to 7, one past Sunday, and index 7 maps back to no name.
    EXPECT_EQ(WeekPlanViewController::indexFromWeekDay("星期八"), 7);
    EXPECT_EQ(WeekPlanViewController::weekDayFromWeekIndex(7), "");
}

TEST_F(WeekPlanTest, PicturesEmptyPlansRefusalsAndFailures) {
    // A teaching picture shows the picture view. A recipe picture with empty content shows the "no
    // recipe yet" text instead.
    peer.queueReply("GETTEACHPLAN",
                    PeerReply::json(ok({{"teachPlan", {{"recType", "P"}, {"content", "upload/plan.jpg"}}},
                                        {"recipePlan", {{"recType", "P"}, {"content", ""}}}})));
    auto s = screen();
    show(s);
    ASSERT_TRUE(replied("GETTEACHPLAN", "GETTEACHPLAN"));
    ASSERT_TRUE(s->tch_view);
    EXPECT_TRUE(s->tch_view->superview());
    s->mySegmentedControl->simulateSelect(1);
    ui.run();
    EXPECT_TRUE(ui.sees("暂未发布食谱"));
    EXPECT_FALSE(s->tch_view->superview());

    // The stored time is cleared so the checks below see only what the refused load writes.
    UserDefaults::standard().removeObjectForKey("WeekPlanRefeshLastTime_C2");
    peer.queueReply("GETTEACHPLAN", PeerReply::json(refused("暂无计划")));
    auto r = screen();
    show(r);
    ASSERT_TRUE(replied("GETTEACHPLAN", "GETTEACHPLAN", 2));
    EXPECT_EQ(ui.hudText(), "暂无计划");
    EXPECT_TRUE(ui.sees("暂未发布本周计划"));
    // After a refusal there is nothing to switch between, so the segmented control is removed.
    EXPECT_FALSE(r->mySegmentedControl->superview());
    // A refusal does not count as seen: the red mark stays.
    EXPECT_FALSE(UserDefaults::standard().stringForKey("WeekPlanRefeshLastTime_C2"));

    peer.queueReply("GETTEACHPLAN", PeerReply::close());
    show(screen());
    ASSERT_TRUE(replied("GETTEACHPLAN", "GETTEACHPLAN", 3));
    EXPECT_EQ(ui.hudText(), "网络连接失败");
    EXPECT_FALSE(UserDefaults::standard().stringForKey("WeekPlanRefeshLastTime_C2"));
}

TEST_F(WeekPlanTest, ATappedPictureFillsTheScreenUntilItIsTapped) {
    Screen::setBounds({0, 0, 375, 667});
    const std::string planURL = peer.baseURL() + "upload/plan.jpg";
    // A 40 × 30 grey picture is served as JPEG at the path part of the plan's URL.
    std::vector<std::uint8_t> rgb(40 * 30 * 3, 200);
    auto jpeg = Image::fromRgb(40, 30, rgb)->jpegData(0.9);
    // The path starts at the first '/' after the "//" of the scheme, so the host and port are
    // dropped.
    peer.servePage(planURL.substr(planURL.find('/', planURL.find("//") + 2)), jpeg, "image/jpeg");
    // The recipe's picture is never served: it keeps its placeholder.
    peer.queueReply("GETTEACHPLAN",
                    PeerReply::json(ok({{"teachPlan", {{"recType", "P"}, {"content", "upload/plan.jpg"}}},
                                        {"recipePlan", {{"recType", "P"}, {"content", "upload/none.jpg"}}}})));
    auto s = screen();
    show(s);
    ASSERT_TRUE(replied("GETTEACHPLAN", "GETTEACHPLAN"));
    ASSERT_TRUE(s->tch_imageview);
    EXPECT_EQ(s->tch_imageview->imageURL, planURL);
    // The test waits until the picture is cached, because tapping a picture that has not arrived
    // opens nothing.
    ASSERT_TRUE(until([&] { return ImageCache::shared().cachedImage(planURL) != nullptr; }));
    auto fullScreen = [&]() -> std::shared_ptr<FullScreenImageView> {
        for (auto& v : window->subviews())
            if (auto f = std::dynamic_pointer_cast<FullScreenImageView>(v)) return f;
        return nullptr;
    };

    s->mySegmentedControl->simulateSelect(1);
    ui.run();
    ASSERT_TRUE(s->recipe_imageview);
    ui.tap(s->recipe_imageview);
    EXPECT_FALSE(fullScreen());  // not arrived: nothing opens

    s->mySegmentedControl->simulateSelect(0);
    ui.run();
    // Tapping the loaded plan picture adds a full-screen view to the window, above the navigation
    // bar. It is black, aspect-fit and zooms from 1 to 2.
    ui.tap(s->tch_imageview);
    auto full = fullScreen();
    ASSERT_TRUE(full);
    EXPECT_EQ(full->frame(), Rect(0, 0, 375, 667));
    EXPECT_EQ(full->backgroundColor, Color::black());
    EXPECT_EQ(full->image(), ImageCache::shared().cachedImage(planURL));
    EXPECT_EQ(full->imageView->frame(), full->bounds());
    EXPECT_EQ(full->imageView->contentMode, ContentMode::ScaleAspectFit);
    EXPECT_EQ(full->minimumZoomScale, 1);
    EXPECT_EQ(full->maximumZoomScale, 2);
    EXPECT_TRUE(full->bouncesZoom);
    EXPECT_FALSE(full->bounces);
    EXPECT_EQ(full->contentSize, (Size{375, 667}));
    EXPECT_TRUE(full->isVisibleOnScreen());  // over the navigation bar and the screen

    // A tap on the full-screen view removes it from the window, and the plan picture is visible
    // again.
    ui.tap(full);
    EXPECT_FALSE(fullScreen());
    EXPECT_FALSE(full->superview());
    EXPECT_TRUE(s->tch_imageview->isVisibleOnScreen());
}

}  // namespace
