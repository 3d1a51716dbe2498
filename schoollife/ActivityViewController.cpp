/*
 * Shows the school's activity list and one activity's page. ActivityViewController builds a
 * PagedList whose fetch closure sends "GETSPLENDORLIST" for the requested page and hands the
 * reply's activities back. The table's data source and scroll callbacks read from and forward to
 * that list, and ActivityCell draws one Activity per row. Selecting a row pushes
 * ShowDetailViewController with the same shared Activity. That page lays out its picture,
 * scrolling description and two buttons once, and its buttons push the entry form or the entries
 * list.
 */
#include "schoollife/ActivityViewController.h"

#include "common/CustomMethod.h"
#include "common/PageReply.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/NotificationCenter.h"
#include "platform/Screen.h"
#include "platform/TextMetrics.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/NavigationController.h"
#include "schoollife/CheckEnrollViewController.h"
#include "schoollife/EnrollViewController.h"
#include "schoollife/SchoolLifeOperations.h"
#include "schoollife/detail/ListTable.h"
#include "schoollife/detail/RowParts.h"

using namespace platform;
using schoollifedetail::addRowLabel;
using schoollifedetail::addRowPicture;

ActivityCell::ActivityCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    backgroundColor = Color::whiteColor();
    selectionStyle = CellSelectionStyle::None;
    // Widths follow the screen width. Text starts at x 120 beside the picture, and natureLabel
    // sits 70 points from the right edge, so on a 375-point screen it spans x 305 to 365.
    const double w = Screen::bounds().width();
    imgView = addRowPicture(*this, 100);
    titleLabel = addRowLabel(*this, Rect(120, 10, w - 150, 20), Font::boldSystem(17), Color::black());
    detailLabel = addRowLabel(*this, Rect(120, 30, w - 130, 40), Font::system(15), Color::rgb(76, 76, 73));
    detailLabel->numberOfLines = 0;
    detailLabel->lineBreakMode = LineBreakMode::CharWrap;
    timeLabel = addRowLabel(*this, Rect(120, 68, 200, 20), Font::system(14),
                            CustomMethod::sharedMethod().colorWithHexString("999999"));
    chakan_label = addRowLabel(*this, Rect(120, 90, 100, 20), Font::system(15), Color::rgb(15, 49, 101));
    // A placeholder until setActivity overwrites it for the row's activity.
    chakan_label->text = "查看";
    natureLabel = addRowLabel(*this, Rect(w - 70, 90, 60, 20), Font::system(15), Color::whiteColor());
    natureLabel->textAlignment = TextAlignment::Center;
    natureLabel->cornerRadius = 5;
    natureLabel->clipsToBounds = true;
}

void ActivityCell::setActivity(const Activity& a) {
    auto& m = CustomMethod::sharedMethod();
    titleLabel->text = a.splendorTitle;
    detailLabel->text = a.splendorDesc;
    // A date that getPayDateStrFromDateStr cannot convert becomes empty text. So with a bad end
    // date the row still shows the start date followed by "至".
    timeLabel->text = m.getPayDateStrFromDateStr(a.startTime).value_or("") + "至" +
                      m.getPayDateStrFromDateStr(a.endTime).value_or("");
    ImageCache::shared().setImage(imgView, m.getUrlPathFromStr(a.splendorImg).value_or(""), "moren3.png");
    // The end flag is checked first, so an activity reporting both isEnd and isStart as "1" shows
    // "已结束". Any value other than "1" in both flags falls to "未开始".
    if (a.isEnd == "1") {
        natureLabel->text = "已结束";
        natureLabel->backgroundColor = Color::rgb(200, 200, 200);
    } else if (a.isStart == "1") {
        natureLabel->text = "已开始";
        natureLabel->backgroundColor = m.colorWithHexString("97d16c");
    } else {
        natureLabel->text = "未开始";
        natureLabel->backgroundColor = Color::rgb(200, 200, 200);
    }
    // Only haEnroll exactly 1 shows "查看"; 0 and every other number show "已报名".
    chakan_label->text = a.haEnroll == 1 ? "查看" : "已报名";
}

// The route context is ignored; the school and parent come from the signed-in session.
std::shared_ptr<ActivityViewController> ActivityViewController::withRoute(const RouteContext&) {
    return std::make_shared<ActivityViewController>();
}

ActivityViewController::~ActivityViewController() {
    // Removes the observer that viewDidLoad registered under this same pointer.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void ActivityViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    // A successful entry reloads page 1, so the rows' "已报名" and state texts follow the server.
    NotificationCenter::defaultCenter().addObserver(
        "NotificationEnrollSuccess",
        guarded<ActivityViewController>([](ActivityViewController& me, const Notification&) { me.getData(); }), this);
    title = "精彩秀";
    auto root = view();
    root->backgroundColor = Color::rgb(240, 240, 240);
    auto session = SignedInSession::shared();
    schCode = session->schCode;
    myTableView = makeListTable(*root, self<ActivityViewController>());
    myTableView->backgroundColor = Color::clear();
    myTableView->registerClass<ActivityCell>("cellid");

    PagedListSettings settings;
    settings.pullToRefresh = false;
    settings.loadingText = "努力加载数据...";
    settings.emptyFirstPageClears = true;
    settings.emptyText = "还没有发布任何内容哦";
    settings.emptyTextY = 50;
    // The school is copied into the closure, so later fetches use the school read when the view
    // loaded and never touch the controller.
    const std::string school = schCode;
    // The parent code, unlike the school, is read from the session again on every fetch.
    auto fetch = [school](const Json& page, std::function<void(PagedList<Activity>::Result)> done) {
        const std::string parent = SignedInSession::shared()->parentCode();
        ServerRequests::send(op::GETSPLENDORLIST{.schCode = school,
                                                 .createCode = parent,
                                                 .pageNumber = ServerRequests::page(page),
                                                 .parentCode = parent},
                             pageReply(done, &ActivityResult::activities));
    };
    list = std::make_shared<PagedList<Activity>>(settings, fetch);
    // The HUD has to exist before attach, which takes it along with the table and the root view.
    makeHUD("", root);
    list->attach(myTableView, root, HUD);
    // Loads page 1 at once; the enrol notification takes the same path through getData.
    getData();
}

void ActivityViewController::getData() {
    // Does nothing until viewDidLoad has built list.
    if (list) list->loadFirstPage();
}

int ActivityViewController::numberOfRows(TableView&, int) {
    // Reports zero rows until the list exists.
    return static_cast<int>(list ? list->count() : 0);
}

std::shared_ptr<TableViewCell> ActivityViewController::cellForRow(TableView& table, IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<ActivityCell>(table.dequeueReusableCell("cellid", ip));
    // The row is filled only when the list has an activity at that index and the dequeued cell is
    // an ActivityCell. Otherwise the cell is returned as it was dequeued.
    if (auto a = list->at(static_cast<std::size_t>(ip.row)); a && cell) cell->setActivity(*a);
    return cell;
}

void ActivityViewController::didSelectRow(TableView&, IndexPath ip) {
    auto a = list->at(static_cast<std::size_t>(ip.row));
    auto nav = navigationController();
    // Without a navigation controller, the tap does nothing.
    if (!a || !nav) return;
    auto detail = std::make_shared<ShowDetailViewController>();
    // The detail page shares the list's Activity object rather than a copy.
    detail->activity = a;
    pushNext(detail);
}

void ActivityViewController::scrollViewDidScroll(ScrollView& sv) {
    // Forwarded so the paged list sees the table's scrolling.
    if (list) list->scrollViewDidScroll(sv);
}

void ActivityViewController::scrollViewDidEndDragging(ScrollView& sv, bool) {
    if (list) list->scrollViewDidEndDragging(sv);
}

void ShowDetailViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto root = view();
    root->backgroundColor = Color::whiteColor();
    // A missing activity becomes an empty one: isEnd and isStart are empty and haEnroll is 0. The
    // page then shows no text, and the chain below gives it the disabled "已报名" button.
    const Activity a = activity ? *activity : Activity{};
    title = a.splendorTitle;
    const double v = root->frame().width(), h = root->frame().height();
    // s is taken off the bottom of the layout. With a 667-point-high view and s of 64, the scroll
    // view spans y 185 to 479 (height 294), and the buttons sit at y 499, 20 points below it.
    const double s = CustomMethod::sharedMethod().getCurrentHeight();
    auto& m = CustomMethod::sharedMethod();

    topImgView = std::make_shared<ImageView>(Rect(0, 0, v, 150));
    topImgView->clipsToBounds = true;
    topImgView->contentMode = ContentMode::ScaleAspectFill;
    ImageCache::shared().setImage(topImgView, m.getUrlPathFromStr(a.splendorImg).value_or(""), "广告默认");
    root->addSubview(topImgView);
    auto heading = std::make_shared<Label>(Rect(15, 155, v - 30, 30));
    heading->backgroundColor = Color::clear();
    heading->text = "活动介绍：";
    root->addSubview(heading);

    myScrollView = std::make_shared<ScrollView>(Rect(0, 185, v, h - 185 - 124 - s));
    myScrollView->backgroundColor = Color::clear();
    myScrollView->clipsToBounds = true;
    root->addSubview(myScrollView);
    contentLabel = std::make_shared<Label>();
    contentLabel->text = a.splendorDesc;
    contentLabel->textColor = Color::rgb(76, 76, 73);
    contentLabel->font = Font::system(15);
    contentLabel->backgroundColor = Color::clear();
    contentLabel->numberOfLines = 0;
    contentLabel->lineBreakMode = LineBreakMode::CharWrap;
    // The height cap of 100000 leaves the measure unbounded in practice, so a long description
    // gets its full height and scrolls. contentSize adds 30 points below the text.
    const double textHeight =
        measureText(a.splendorDesc, contentLabel->font, {v - 30, 100000}, LineBreakMode::CharWrap).height;
    contentLabel->setFrame(Rect(15, 0, v - 30, textHeight));
    myScrollView->addSubview(contentLabel);
    myScrollView->contentSize = Size(v, textHeight + 30);

    // Both buttons share this row and size. The lambda captures root, h and s by reference and is
    // only called inside this method.
    auto button = [&](double x) {
        auto b = std::make_shared<Button>(Rect(x, h - 104 - s, 130, 40));
        b->backgroundColor = Color::rgb(200, 200, 200);
        b->cornerRadius = 5;
        b->titleLabel()->font = Font::system(15);
        root->addSubview(b);
        return b;
    };
    enrollBtn = button(20);
    // Order decides the state. Ended wins; entering needs haEnroll 1 and isStart "1"; then comes
    // isStart "0". Every remaining case shows the disabled "已报名", including a started activity
    // with haEnroll 0.
    if (a.isEnd == "1") {
        enrollBtn->setTitle("已结束");
        enrollBtn->userInteractionEnabled = false;
    } else if (a.haEnroll == 1 && a.isStart == "1") {
        enrollBtn->setTitle("报名");
        enrollBtn->setBackgroundImage(Image::named("退出背景"));
        enrollBtn->addTarget(self<ShowDetailViewController>(), &ShowDetailViewController::enroll, TouchUpInside);
    } else if (a.isStart == "0") {
        enrollBtn->setTitle("未开始");
        enrollBtn->userInteractionEnabled = false;
    } else {
        enrollBtn->setTitle("已报名");
        enrollBtn->userInteractionEnabled = false;
    }
    // x = v - 150 places this 130-wide button 20 points from the right edge, mirroring enrollBtn
    // at x 20.
    seeAllBtn = button(v - 150);
    seeAllBtn->setBackgroundImage(Image::named("退出背景"));
    seeAllBtn->setTitle("进入投票");
    seeAllBtn->addTarget(self<ShowDetailViewController>(), &ShowDetailViewController::checkEnroll, TouchUpInside);
}

void ShowDetailViewController::enroll() {
    auto form = std::make_shared<EnrollViewController>();
    // The form gets the same shared Activity this page was given.
    form->activity = activity;
    pushNext(form);
}

void ShowDetailViewController::checkEnroll() {
    if (!activity || activity->isStart == "0") return;  // not started: the button does nothing
    auto entries = std::make_shared<CheckEnrollViewController>();
    entries->activity = activity;
    entries->type = 1;
    pushNext(entries);
}
