// The Home screen's banners, grid and red marks.
#include "home/HomeGrid.h"

#include <algorithm>

#include "common/Banner.h"
#include "common/Classes.h"
#include "common/CustomMethod.h"
#include "common/LogInResult.h"
#include "home/AdViewController.h"
#include "home/detail/HomeMarks.h"
#include "platform/Image.h"
#include "platform/Timer.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/UI.h"
#include "widgets/HomeBtn.h"
#include "widgets/SADock.h"

using namespace platform;

// A child counts as kindergarten only when it has a school whose type is exactly "K"; a null
// child, or one without a school, gets the school tables.
bool HomeGrid::isKindergarten(const Student* child) {
    return child && child->school && child->school->schType == "K";
}

// The kindergarten titles differ from the school titles only at entries 2, 3 and 4, and the
// kindergarten pictures are the school pictures.
HomeGrid::HomeGrid(HomeGridHost& host) : host_(host) {
    nameList = {"班级圈", "校园缴费", "课程表", "家庭作业", "成绩册", "校园风采", "打卡考勤", "请假", "问卷调查"};
    imgList = {"mk_banjiquan", "mk_payment", "mk_kechengbiao", "mk_homework", "mk_test",
               "mk_xyfc",      "mk_card",    "mk_leave",       "mk_wen"};
    k_nameList = {"班级圈", "校园缴费", "本周计划", "育儿园", "教育日志", "校园风采", "打卡考勤", "请假", "问卷调查"};
    k_imgList = imgList;
}

// ---------------------------------------------------------------- banners

void HomeGrid::startOrPauseBanners(bool start) {
    // Without a pager, or a pager without a timer, there is nothing to start or pause.
    if (!AdImageView || !AdImageView->animationTimer) return;
    // A single banner has nothing to cycle to, so the timer runs only with two or more: one banner
    // and start set to true still parks it.
    bool run = start && _ads.size() >= 2;
    // The distant past lets the timer fire at once and keep cycling; the distant future holds it.
    AdImageView->animationTimer->setFireDate(run ? Timer::kDistantPast : Timer::kDistantFuture);
}

void HomeGrid::initAdView(ScrollView& scrollView, const std::shared_ptr<HomeGrid>& self) {
    // One banner area at a time: the one built for the previous school goes.
    if (AdImageView) {
        AdImageView->removeFromSuperview();
        AdImageView = nullptr;
    }
    if (adPlaceholderView) {
        adPlaceholderView->removeFromSuperview();
        adPlaceholderView = nullptr;
    }
    double W = host_.gridWidth();
    // With banners, the pager takes this grid as delegate and source; with none, the static
    // placeholder picture fills the same strip.
    if (!_ads.empty()) {
        AdImageView = make<TS_CycleScrollView>(Rect(0, 0, W, kBannerHeight));
        AdImageView->setDelegate(self);
        AdImageView->setDataource(self);
        scrollView.addSubview(AdImageView);
        // Cycling starts at once, which startOrPauseBanners allows only with two or more banners.
        startOrPauseBanners(true);
    } else {
        adPlaceholderView = make<ImageView>(Rect(0, 0, W, kBannerHeight));
        adPlaceholderView->image = Image::named(kBannerPlaceholder);
        scrollView.addSubview(adPlaceholderView);
    }
}

int HomeGrid::numberOfPages() {
    return static_cast<int>(_ads.size());
}

std::shared_ptr<View> HomeGrid::pageAtIndex(int index) {
    auto page = make<ImageView>(Rect(0, 0, host_.gridWidth(), kBannerHeight));
    page->clipsToBounds = true;
    page->contentMode = ContentMode::ScaleAspectFill;
    // Each page starts with the placeholder picture, which the image cache is then asked to
    // replace with the banner's picture.
    page->image = Image::named(kBannerPlaceholder);
    // The banner's title, for those who cannot see the picture.
    if (index >= 0 && static_cast<std::size_t>(index) < _ads.size() && _ads[static_cast<std::size_t>(index)]) {
        const auto& ad = *_ads[static_cast<std::size_t>(index)];
        page->accessibilityLabel = ad.title;
        // When no image address can be derived from the banner, an empty address is passed.
        ImageCache::shared().setImage(page, CustomMethod::sharedMethod().getUrlPathFromStr(ad.imgUrl).value_or(""),
                                      kBannerPlaceholder);
    }
    return page;
}

void HomeGrid::didClickPage(TS_CycleScrollView&, int index) {
    // A tap on an out-of-range index or a null banner does nothing.
    if (index < 0 || static_cast<std::size_t>(index) >= _ads.size() || !_ads[index]) return;
    const auto& ad = *_ads[static_cast<std::size_t>(index)];
    std::string urlStr;
    // Only three types open a page: "L" and "R" use the banner's address as it is, "K" gets an
    // address built with the host's parent code and user type, and any other type ignores the tap.
    if (ad.type == "L" || ad.type == "R") {
        urlStr = ad.adUrl;
    } else if (ad.type == "K") {
        // The account goes into the query as escaped values.
        urlStr = AdViewController::kBannerAddress(ad.adUrl, host_.bannerParentCode(), host_.bannerUserType());
    } else {
        return;
    }
    // The page carries the address, the banner's content as HTML and its type; the host decides
    // how to show it.
    auto page = std::make_shared<AdViewController>();
    page->urlStr = urlStr;
    page->htmlStr = ad.content;
    page->type = ad.type;
    host_.showBannerPage(page);
}

// ---------------------------------------------------------------- grid

void HomeGrid::initFunctionBtnWithStudent(const std::shared_ptr<Student>& student, ScrollView& scrollView, double top) {
    double W = host_.gridWidth();
    // The grid area is a W by W square placed at `top`, so each cell is a third of W on both
    // sides.
    downImageView = make<ImageView>(Rect(0, top, W, W));
    downImageView->backgroundColor = Color::whiteColor();
    downImageView->userInteractionEnabled = true;
    scrollView.addSubview(downImageView);
    double H = downImageView->frame().height();
    // Two horizontal and two vertical lines, each one unit thick, sit at the thirds and cut the
    // square into nine cells.
    for (Rect r : {Rect(0, H / 3, W, 1), Rect(W / 3, 0, 1, H), Rect(2 * W / 3, 0, 1, H), Rect(0, 2 * H / 3, W, 1)}) {
        auto line = make<ImageView>(r);
        line->image = Image::named("mk_noticeshuxian.png");
        downImageView->addSubview(line);
    }
    bool kinder = isKindergarten(student.get());
    // Cleared so that gridButtons holds only this build's nine buttons, in row order.
    gridButtons.clear();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            std::size_t n = static_cast<std::size_t>(3 * r + c);
            // Kindergarten tables are used in the first two rows only; since the tables differ
            // only at entries 2, 3 and 4, a kindergarten child changes the cells at row 0 column 2
            // and row 1 columns 0 and 1.
            bool k = kinder && r < 2;
            auto btn = make<HomeBtn>(Rect(c * W / 3, r * H / 3, W / 3, W / 3));
            btn->imgView->image = Image::named(k ? k_imgList[n] : imgList[n]);
            btn->nameLabel->text = k ? k_nameList[n] : nameList[n];
            // The tag encodes the position as 1000 × (row + 1) + column: row 1, column 2 gets
            // 2002, and the bottom right cell gets 3002.
            btn->tag = 1000 * (r + 1) + c;
            downImageView->addSubview(btn);
            gridButtons.push_back(btn);
        }
    }
}

void HomeGrid::updateGridTitles(const Student* child) {
    bool kinder = isKindergarten(child);
    // These are the three cells whose titles depend on the school type: 1002 is entry 2, 2000 is
    // entry 3 and 2001 is entry 4, hence n = i + 2.
    const int tags[] = {1002, 2000, 2001};
    for (std::size_t i = 0; i < 3; ++i) {
        // Buttons are found by tag in the grid area; before the grid exists, or when a tag is
        // missing, that cell is skipped.
        auto btn = downImageView ? std::dynamic_pointer_cast<HomeBtn>(downImageView->viewWithTag(tags[i])) : nullptr;
        if (!btn) continue;
        std::size_t n = i + 2;
        btn->imgView->image = Image::named(kinder ? k_imgList[n] : imgList[n]);
        btn->nameLabel->text = kinder ? k_nameList[n] : nameList[n];
    }
}

// ---------------------------------------------------------------- marks

void HomeGrid::hideOrDisplayMarkViewIndex(const std::vector<std::shared_ptr<Student>>& students, std::size_t index) {
    // An out-of-range index or a null child is ignored, and the kept times stay as they were.
    if (index >= students.size() || !students[index]) return;
    auto& child = *students[index];
    auto lit = homedetail::computeMarks(child, UserDefaults::standard());
    // The kept times become this child's, so after judgeStudent they belong to the last child in
    // the list.
    schoolMienTime = child.schoolMienTime;
    noticeTime = child.noticeTime;
    classPostTime = child.classPostTime;
    homeWorkTime = child.homeWorkTime;
    payProjectTime = child.payProjectTime;
    examResultTime = child.examResultTime;
    classLogTime = child.classLogTime;
    homeLandTime = child.homelandTime;
    weekPlanTime = child.teachPlanTime;
    questionnaireTime = child.questNewTime;
    // Only news that the child's own grid can show (and so clear) counts.
    child.isMark = homedetail::anyShownMark(lit, isKindergarten(&child));
}

void HomeGrid::judgeStudent(const std::vector<std::shared_ptr<Student>>& students,
                            const std::shared_ptr<SADockItem>& homeItem) {
    // Without children, the dock item's mark keeps whatever state it had.
    if (students.empty()) return;
    for (std::size_t i = 0; i < students.size(); ++i) hideOrDisplayMarkViewIndex(students, i);
    // The dock's Home mark shows when any child has news: three children where only the second has
    // isMark still show it.
    bool any = std::any_of(students.begin(), students.end(), [](auto& s) { return s && s->isMark; });
    if (homeItem && homeItem->markView) homeItem->markView->hidden = !any;
}

void HomeGrid::hideOrDisplayMarkView(const std::vector<std::shared_ptr<Student>>& students, std::size_t current,
                                     const std::shared_ptr<ImageView>& noticeMarkView) {
    // An out-of-range current index is treated as no child, so every flag stays unlit and every
    // grid mark and the notice mark are hidden.
    auto child = current < students.size() ? students[current] : nullptr;
    homedetail::MarkFlags lit{};
    if (child) {
        // Going through hideOrDisplayMarkViewIndex first also refreshes the kept times and this
        // child's isMark before the flags are taken for the buttons.
        hideOrDisplayMarkViewIndex(students, current);
        lit = homedetail::computeMarks(*child, UserDefaults::standard());
    }
    bool kinder = isKindergarten(child.get());
    // Whether a button's mark shows depends on its tag and on the school type.
    for (auto& btn : gridButtons) btn->markImgView->hidden = !homedetail::markShownOnButton(lit, btn->tag, kinder);
    // The notice strip's mark follows the school-notices flag alone.
    if (noticeMarkView) noticeMarkView->hidden = !lit[static_cast<std::size_t>(homedetail::MarkPair::SchoolNotices)];
}
