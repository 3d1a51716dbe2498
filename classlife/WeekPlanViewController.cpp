/*
 * Runs the week-plan screen. viewDidLoad builds the child header, the segmented control and the
 * HUD, then calls getData. A good reply stores `result` and the two date ranges, then showSegment
 * shows the chosen segment. For each plan, a recType "P" gets a picture panel and anything else
 * gets a table; each is created once, cached in its field and tagged kTeachTag or kRecipeTag, so
 * switching segments removes the other one's views. Both tables use this controller as their data
 * source and delegate, and the row methods tell them apart by comparing against
 * recipe_myTableView. weekIndex, changed by the arrow buttons, picks the text each teaching line
 * shows.
 */
#include "classlife/WeekPlanViewController.h"

#include "classlife/ChildHeader.h"
#include "classlife/ClassLifeOperations.h"
#include "classlife/FullScreenImageView.h"
#include "common/Classes.h"
#include "common/CustomMethod.h"
#include "common/LogInResult.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/Screen.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {
// The order is index 0 Monday to 6 Sunday, the same as weekIndex; the out-of-range results "" and
// 7 of the two converters come from this table having seven entries.
const char* const kWeekDays[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};

std::shared_ptr<Label> centred(Rect frame, const std::string& text, Font font) {
    auto l = std::make_shared<Label>(frame);
    l->text = text;
    l->font = font;
    l->textAlignment = TextAlignment::Center;
    return l;
}
}  // namespace

// Only the context's child is copied. The plan is fetched later, in viewDidLoad, so `student`
// decides which school and class are asked for.
std::shared_ptr<WeekPlanViewController> WeekPlanViewController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<WeekPlanViewController>();
    screen->student = context.child;
    return screen;
}

std::string WeekPlanViewController::weekDayFromWeekIndex(int index) {
    return index >= 0 && index < 7 ? kWeekDays[index] : "";
}

// An exact-match linear search; 7 is one past the last valid index, so a caller must check the
// result before indexing with it.
int WeekPlanViewController::indexFromWeekDay(const std::string& day) {
    for (int i = 0; i < 7; ++i)
        if (day == kWeekDays[i]) return i;
    return 7;
}

void WeekPlanViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "本周计划";
    auto root = view();
    root->backgroundColor = Color::rgb(245, 245, 247);
    // These short names are the recipe rows' titles: table row 2 + i shows weekList[i].
    weekList = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
    // Sunday is 1 in the calendar and 6 here.
    const int weekday = dateComponents(platform::clock().now()).weekday;
    // For example, Monday is 2 in the calendar, and (2 + 5) % 7 = 0; Saturday is 7, and (7 + 5) %
    // 7 = 5.
    weekIndex = (weekday + 5) % 7;
    root->addSubview(makeChildHeader(student));
    const double W = root->frame().width();
    // The control is centred: on a 320-point-wide view, x = (320 − 230) / 2 = 45.
    mySegmentedControl = std::make_shared<SegmentedControl>(std::vector<std::string>{"教学计划", "食谱"},
                                                            Rect((W - 230) / 2, 89, 230, 30));
    mySegmentedControl->tintColor = CustomMethod::sharedMethod().colorWithHexString("97d16c");
    mySegmentedControl->selectedSegmentIndex = 0;
    // controlPressed copies the new selection into segmentIndex, and showSegment then reads
    // segmentIndex.
    mySegmentedControl->addTarget(self<WeekPlanViewController>(), &WeekPlanViewController::controlPressed,
                                  ValueChanged);
    root->addSubview(mySegmentedControl);
    // The HUD must exist before getData calls showProgress; showSegment later raises it above the
    // views it adds.
    makeHUD("", root);
    getData();
}

void WeekPlanViewController::getData() {
    showProgress("努力加载数据...");
    const auto& s = student;
    // A missing school or class does not stop the request; the matching fields are sent as empty
    // text.
    ServerRequests::send(
        op::GETTEACHPLAN{.schCode = s && s->school ? s->school->schCode : std::string(),
                         .classCode = s && s->classes ? s->classes->classCode : std::string(),
                         .enrolYear = s && s->classes ? s->classes->enrolYear : std::string(),
                         .parentCode = SignedInSession::shared()->parentCode()},
        guarded<WeekPlanViewController>([](WeekPlanViewController& me, const ResultOf<op::GETTEACHPLAN>& r) {
            // On a network failure nothing is stored and no segment view is built; only the
            // message is shown.
            if (r.networkFailure()) return me.showMessage(kNetworkFailure);
            me.result = r.model();
            // On a reply that is not a success, the segmented control is removed and one notice
            // stands for both plans, so neither segment can be opened.
            if (!r.succeeded()) {
                me.showMessage(me.result->returnMsg);
                me.mySegmentedControl->removeFromSuperview();
                me.view()->addSubview(
                    centred(Rect(0, 150, me.view()->frame().width(), 30), "暂未发布本周计划", Font::system(17)));
                return;
            }
            // A missing plan gives the separator alone, so row 0 and the picture panel's date row
            // always have some text.
            auto range = [](const std::shared_ptr<TchPlan>& p) {
                return p ? p->startDate + "～" + p->endDate : std::string("～");
            };
            me.time1 = range(me.result->tch_Plan);
            me.time2 = range(me.result->recipe_Plan);
            me.hideProgress();
            // segmentIndex starts at 0, so the teaching plan is shown first.
            me.showSegment();
            // Only a good reply counts as seen for the red mark.
            const std::string classCode = me.student && me.student->classes ? me.student->classes->classCode : "";
            // The key is per class; with no class the key ends in "_". The stored time uses the
            // same "yyyy-MM-dd HH:mm:ss" form the server times use.
            UserDefaults::standard().setString("WeekPlanRefeshLastTime_" + classCode,
                                               formatDate(platform::clock().now(), "yyyy-MM-dd HH:mm:ss"));
            UserDefaults::standard().synchronize();
        }));
}

// With no reply yet, or after a failure, this returns null; every caller treats null as an empty
// plan.
std::shared_ptr<TchPlan> WeekPlanViewController::plan(bool recipe) const {
    if (!result) return nullptr;
    return recipe ? result->recipe_Plan : result->tch_Plan;
}

void WeekPlanViewController::controlPressed() {
    segmentIndex = mySegmentedControl->selectedSegmentIndex;
    showSegment();
}

void WeekPlanViewController::showSegment() {
    const bool recipe = segmentIndex == 1;
    auto p = plan(recipe);
    // Only recType "P" gets the picture path. Any other value, and a missing plan, goes to the
    // table path, which shows the empty notice when there is nothing to list.
    if (p && p->recType == "P")
        initImgUI(recipe);
    else
        initContentUI(recipe);
    view()->bringSubviewToFront(HUD.get());
}

void WeekPlanViewController::showEmpty(bool recipe) {
    auto label = centred(Rect(0, 150, view()->frame().width(), 30), recipe ? "暂未发布食谱" : "暂未发布教学计划",
                         Font::system(17));
    // The tag lets the next segment switch remove this notice along with that segment's table or
    // panel.
    label->tag = recipe ? kRecipeTag : kTeachTag;
    view()->addSubview(label);
}

void WeekPlanViewController::initContentUI(bool recipe) {
    while (auto other = view()->viewWithTag(recipe ? kTeachTag : kRecipeTag)) other->removeFromSuperview();
    auto p = plan(recipe);
    // A recipe needs lines. A teaching plan is shown if it has either lines or fixed entries.
    const bool any = p && (!p->contents.empty() || (!recipe && !p->programs.empty()));
    if (!any) return showEmpty(recipe);
    // This is a reference to the field, so a table created here is cached for later switches and
    // for the pointer comparisons in the row methods.
    auto& table = recipe ? recipe_myTableView : tch_myTableView;
    if (!table) {
        table = std::make_shared<TableView>(Rect(0, 127, view()->frame().width(), view()->frame().height() - 127));
        table->dataSource = self<WeekPlanViewController>();
        table->delegate = self<WeekPlanViewController>();
        table->separatorStyle = SeparatorStyle::None;
        table->tag = recipe ? kRecipeTag : kTeachTag;
        table->registerClass<TableViewCell>("Cell");
        // cellForRow dequeues "Cell1", "Cell3" and "Cell_3" and casts them to these registered
        // classes.
        table->registerClass<KCourseTableViewCell>("Cell1");
        table->registerClass<TableViewCell>("Cell2");
        table->registerClass<Week_planCell>("Cell3");
        table->registerClass<Recipe_Cell>("Cell_3");
    }
    view()->addSubview(table);
    // Reloading on every show makes a cached table that is added again reflect the current plan
    // and weekIndex.
    table->reloadData();
}

void WeekPlanViewController::initImgUI(bool recipe) {
    while (auto other = view()->viewWithTag(recipe ? kTeachTag : kRecipeTag)) other->removeFromSuperview();
    auto p = plan(recipe);
    if (!p || p->pic.empty()) return showEmpty(recipe);
    auto& panel = recipe ? recipe_view : tch_view;
    if (!panel) {
        const double W = view()->frame().width();
        // The panel is a W×W square below the control: a 44-point date row, then a picture W − 44
        // high.
        panel = std::make_shared<View>(Rect(0, 127, W, W));
        panel->tag = recipe ? kRecipeTag : kTeachTag;
        auto label = centred(Rect(0, 0, W, 44), recipe ? time2 : time1, Font::system(16));
        label->backgroundColor = Color::whiteColor();
        panel->addSubview(label);
        auto picture = std::make_shared<ImageView>(Rect(0, 44, W, W - 44));
        picture->backgroundColor = Color::whiteColor();
        picture->clipsToBounds = true;
        // The recipe picture is fitted whole; the teaching picture fills its frame and is cropped
        // by clipsToBounds.
        picture->contentMode = recipe ? ContentMode::ScaleAspectFit : ContentMode::ScaleAspectFill;
        ImageCache::shared().setImage(picture, CustomMethod::sharedMethod().getUrlPathFromStr(p->pic).value_or(""),
                                      "moren3.png");
        // Without user interaction enabled, the tap recognizer added below would never fire.
        picture->userInteractionEnabled = true;
        auto tap = std::make_shared<TapGestureRecognizer>();
        if (recipe)
            tap->addTarget(self<WeekPlanViewController>(), &WeekPlanViewController::recipe_imageviewTouched);
        else
            tap->addTarget(self<WeekPlanViewController>(), &WeekPlanViewController::tch_imageviewTouched);
        picture->addGestureRecognizer(tap);
        panel->addSubview(picture);
        (recipe ? recipe_imageview : tch_imageview) = picture;
    }
    view()->addSubview(panel);
}

void WeekPlanViewController::tch_imageviewTouched() {
    showFullScreen(tch_imageview);
}

void WeekPlanViewController::recipe_imageviewTouched() {
    showFullScreen(recipe_imageview);
}

void WeekPlanViewController::showFullScreen(const std::shared_ptr<ImageView>& picture) {
    // Only a picture that has arrived opens; the placeholder does not.
    auto image = picture ? ImageCache::shared().cachedImage(picture->imageURL) : nullptr;
    auto window = view()->window();
    // The overlay is added to the window, not to this view, so without a window nothing opens.
    if (!image || !window) return;
    const Rect screen = Screen::bounds();
    // The overlay is sized to the screen bounds, so it covers the whole window rather than only
    // this view.
    auto full = std::make_shared<FullScreenImageView>(Rect(0, 0, screen.width(), screen.height()));
    full->setImage(image);
    full->delegate = self<WeekPlanViewController>();
    // Zoom runs from 1× to 2×. It starts at 1×, with the content the size of the screen.
    full->minimumZoomScale = 1;
    full->maximumZoomScale = 2;
    full->bouncesZoom = true;
    full->bounces = false;
    full->contentSize = screen.size;
    full->zoomScale = 1;
    window->addSubview(full);
}

void WeekPlanViewController::leftBtn() {
    // The index wraps: pressing left on Monday (0) gives Sunday (6).
    weekIndex = weekIndex <= 0 ? 6 : weekIndex - 1;
    // Only the teaching table depends on weekIndex; reloading rebuilds the day row's label and
    // every line's text.
    if (tch_myTableView) tch_myTableView->reloadData();
}

void WeekPlanViewController::rightBtn() {
    weekIndex = weekIndex >= 6 ? 0 : weekIndex + 1;
    if (tch_myTableView) tch_myTableView->reloadData();
}

int WeekPlanViewController::numberOfRows(TableView& table, int) {
    // The recipe table has 9 rows: the date row, the head row and seven weekdays.
    if (&table == recipe_myTableView.get()) return 9;
    auto p = plan(false);
    // For example, 2 fixed entries and 3 lines give 7 rows: 0 is the date, 1–2 are the entries, 3
    // is the day row and 4–6 are the lines.
    return p ? static_cast<int>(2 + p->programs.size() + p->contents.size()) : 0;
}

double WeekPlanViewController::heightForRow(TableView& table, IndexPath ip) {
    if (&table == recipe_myTableView.get()) {
        if (ip.row == 0) return 44;
        if (ip.row == 1) return 50;
        auto p = plan(true);
        // Weekday rows 2 to 8 map to indexes 0 to 6.
        return recipeRowHeight(p ? p->contents : std::vector<Recipe_content>{}, static_cast<std::size_t>(ip.row - 2));
    }
    auto p = plan(false);
    const int programs = p ? static_cast<int>(p->programs.size()) : 0;
    if (ip.row == 0) return 44;
    // With 2 fixed entries, row 3 is the 50-point day row; the entries and the lines are 60 points
    // each.
    if (ip.row == programs + 1) return 50;
    return 60;
}

std::shared_ptr<TableViewCell> WeekPlanViewController::cellForRow(TableView& table, IndexPath ip) {
    const double W = view()->frame().width();
    const bool recipe = &table == recipe_myTableView.get();
    auto p = plan(recipe);
    // Plain rows are built fresh and never dequeued, so their added subviews do not pile up on
    // reuse.
    auto plain = [&](const char* id) {
        auto cell = std::make_shared<TableViewCell>(CellStyle::Default, id);
        cell->selectionStyle = CellSelectionStyle::None;
        return cell;
    };
    auto lineAt = [&](TableViewCell& cell, double y) {
        auto line = std::make_shared<ImageView>(Rect(0, y, W, 1));
        line->image = Image::named("mk_noticeshuxian.png");
        cell.addSubview(line);
    };
    // Row 0 is the same in both tables: the plan's date range over a 1-point line.
    if (ip.row == 0) {
        auto cell = plain(recipe ? "Cell_1" : "Cell");
        auto time = centred(Rect(0, 0, W, 44), recipe ? time2 : time1, Font::system(16));
        time->backgroundColor = Color::whiteColor();
        cell->addSubview(time);
        lineAt(*cell, 43);
        return cell;
    }
    if (recipe) {
        const auto& meals = p ? p->contents : std::vector<Recipe_content>{};
        if (ip.row == 1) {
            auto cell = plain("Cell_2");
            auto corner = std::make_shared<ImageView>(Rect(0, 0, 64, 50));
            corner->image = Image::named("斜线.png");
            cell->addSubview(corner);
            auto small = [&](Rect f, const char* text) {
                auto l = centred(f, text, Font::system(13));
                l->textColor = Color::rgb(50, 50, 50);
                cell->addSubview(l);
            };
            small(Rect(32, 0, 32, 25), "餐别");
            small(Rect(0, 25, 32, 25), "星期");
            // The meals split the width right of the 64-point corner equally. For example, W = 320
            // with 4 meals gives 64 each; no meals gives 0, which avoids a division by zero.
            const double w = meals.empty() ? 0 : (W - 64) / static_cast<double>(meals.size());
            // The column lines: after the corner, then between neighbouring meals.
            auto columnLine = [&](double x) {
                auto line = std::make_shared<ImageView>(Rect(x, 0, 1, 50));
                line->image = Image::named("mk_noticeshuxian.png");
                cell->addSubview(line);
            };
            columnLine(64);
            for (std::size_t i = 0; i < meals.size(); ++i) {
                auto head = centred(Rect(64 + static_cast<double>(i) * w, 0, w, 50), meals[i].title, Font::system(15));
                head->textColor = Color::rgb(50, 50, 50);
                cell->addSubview(head);
                // With 4 meals of width 64, the lines fall at 64, 128, 192 and 256.
                if (i + 1 < meals.size()) columnLine(64 + static_cast<double>(i + 1) * w);
            }
            lineAt(*cell, 49);
            return cell;
        }
        auto cell = std::dynamic_pointer_cast<Recipe_Cell>(table.dequeueReusableCell("Cell_3", ip));
        cell->selectionStyle = CellSelectionStyle::None;
        // For example, row 2 gets weekList[0] and index 0, which is Monday.
        cell->titleLabel->text = dayText(weekList, static_cast<std::size_t>(ip.row - 2));
        cell->indexrow = ip.row - 2;
        cell->setList(meals);
        return cell;
    }
    const int programs = p ? static_cast<int>(p->programs.size()) : 0;
    // Rows 1 to programs are the fixed entries, and row 1 shows programs[0]. programs > 0 implies
    // that p is not null.
    if (ip.row <= programs) {
        auto cell = std::dynamic_pointer_cast<KCourseTableViewCell>(table.dequeueReusableCell("Cell1", ip));
        cell->selectionStyle = CellSelectionStyle::None;
        const auto& program = p->programs[static_cast<std::size_t>(ip.row - 1)];
        cell->timeLabel->text = program.title;
        cell->detailLabel->text = program.content;
        return cell;
    }
    if (ip.row == programs + 1) {
        auto cell = plain("Cell2");
        auto left = std::make_shared<Button>(Rect(0, 0, 50, 50));
        left->setImage(Image::named("leftArrow"));
        left->addTarget(self<WeekPlanViewController>(), &WeekPlanViewController::leftBtn, TouchUpInside);
        cell->addSubview(left);
        // This label is rebuilt each time the row is made. For example, weekIndex 0 shows "星期一".
        weekLabel = centred(Rect(50, 0, W - 100, 50), weekDayFromWeekIndex(weekIndex), Font::system(15));
        weekLabel->textColor = CustomMethod::sharedMethod().colorWithHexString("97d16c");
        cell->addSubview(weekLabel);
        auto right = std::make_shared<Button>(Rect(W - 50, 0, 50, 50));
        right->setImage(Image::named("rightArrow"));
        right->addTarget(self<WeekPlanViewController>(), &WeekPlanViewController::rightBtn, TouchUpInside);
        cell->addSubview(right);
        lineAt(*cell, 49);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<Week_planCell>(table.dequeueReusableCell("Cell3", ip));
    cell->selectionStyle = CellSelectionStyle::None;
    // With 2 fixed entries, row 4 shows contents[0].
    const auto index = static_cast<std::size_t>(ip.row - programs - 2);
    // An index past the lines gives an empty item instead of reading out of range.
    const Tch_content item = p && index < p->contents.size() ? p->contents[index] : Tch_content{};
    cell->titleLabel->text = item.title;
    // For example, a line with 5 texts shows "" on Saturday (index 5).
    cell->contentLabel->text = dayText(item.list, static_cast<std::size_t>(weekIndex));
    return cell;
}
