/*
 * Shows a class's parenting-garden articles in a paged table and opens one of them in a detail
 * page. The controller builds a PagedList whose fetch closure sends FINDHOMELAND with school,
 * class and year codes taken from student at load time. Once attached, the list drives loading,
 * the empty text and the HUD. The table data source and scroll callbacks read from the list or
 * forward to it. Home_sch_InactiveCell fills three labels from an article. Both detail pages stack
 * a title, an author line and a separator in a scroll view; one shows the content in a web view
 * sized after loading, the other in a measured label.
 */
#include "schoollife/Home_sch_InactiveController.h"

#include "common/Classes.h"
#include "common/CustomMethod.h"
#include "common/LogInResult.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/Screen.h"
#include "platform/TextMetrics.h"
#include "platform/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "schoollife/SchoolLifeOperations.h"
#include "schoollife/ServerHtml.h"
#include "schoollife/detail/ListTable.h"

using namespace platform;

// Frames use the screen width w, not the cell's, with a 15-point margin on each side. timeLabel
// starts at w − 215 with width 200, so its right-aligned text ends 15 from the right edge: 160 to
// 360 on a 375-wide screen. It sits at y 63 with height 20, ending at 83 inside the 91-point row.
Home_sch_InactiveCell::Home_sch_InactiveCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    backgroundColor = Color::whiteColor();
    selectionStyle = CellSelectionStyle::None;
    auto& m = CustomMethod::sharedMethod();
    const double w = Screen::bounds().width();
    auto label = [&](Rect frame, double size, Color colour) {
        auto l = std::make_shared<Label>(frame);
        l->backgroundColor = Color::clear();
        l->font = Font::system(size);
        l->textColor = colour;
        addSubview(l);
        return l;
    };
    titleLabel = label(Rect(15, 8, w - 30, 20), 15, m.colorWithHexString("4c4c4c"));
    detailLabel = label(Rect(15, 30, w - 30, 30), 14, Color::rgb(143, 143, 143));
    timeLabel = label(Rect(w - 215, 63, 200, 20), 13, m.colorWithHexString("999999"));
    timeLabel->textAlignment = TextAlignment::Right;
}

void Home_sch_InactiveCell::setArticle(const Home_sch_inactive& a) {
    auto& m = CustomMethod::sharedMethod();
    titleLabel->text = a.homelandTitle;
    // The row text goes through filterHTML. A date that getDateStrFromDateStr cannot read leaves
    // only the spaces and the author name.
    detailLabel->text = m.filterHTML(a.homelandContent);
    timeLabel->text = m.getDateStrFromDateStr(a.createTime).value_or("") + "   " + a.createName;
}

std::shared_ptr<Home_sch_InactiveController> Home_sch_InactiveController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<Home_sch_InactiveController>();
    screen->student = context.child;
    return screen;
}

std::string Home_sch_InactiveController::lastTimeKey(const std::string& classCode) {
    // The key text must match wherever else it is read; changing it loses the stored refresh time
    // for every class.
    return "HomeLandRefeshLastTime_" + classCode;
}

void Home_sch_InactiveController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "育儿园";
    auto root = view();
    root->backgroundColor = Color::rgb(240, 240, 240);
    myTableView = makeListTable(*root, self<Home_sch_InactiveController>());
    myTableView->backgroundColor = Color::clear();
    myTableView->registerClass<Home_sch_InactiveCell>("cellid");

    PagedListSettings settings;
    settings.pageKey = "page";
    settings.emptyFirstPageClears = true;
    settings.emptyText = "还没有育儿园的相关内容哦";
    settings.emptyTextY = 50;
    // A missing student, school or classes gives empty codes instead of stopping the load. The
    // values are copied into the closure, so later changes to student do not affect the pages
    // fetched.
    const std::string schCode = student && student->school ? student->school->schCode : std::string();
    const std::string classCode = student && student->classes ? student->classes->classCode : std::string();
    const std::string year = student && student->classes ? student->classes->enrolYear : std::string();
    auto fetch = [schCode, classCode, year](const Json& page,
                                            std::function<void(PagedList<Home_sch_inactive>::Result)> done) {
        using Result = PagedList<Home_sch_inactive>::Result;
        // first is read from the page token before the request, because the reply closure sees
        // only the reply.
        const bool first = ServerRequests::isFirstPage(page);
        ServerRequests::send(op::FINDHOMELAND{.schCode = schCode,
                                              .classCode = classCode,
                                              .year = year,
                                              .page = ServerRequests::page(page),
                                              .parentCode = SignedInSession::shared()->parentCode()},
                             [done, first, classCode](const ResultOf<op::FINDHOMELAND>& r) {
                                 // Failures return before the timestamp is written, so only a
                                 // successful first page moves the stored refresh time.
                                 if (r.networkFailure()) return done(Result::networkFailure());
                                 if (!r.succeeded()) return done(Result::refused(r.message));
                                 // Every good first page is a refresh, with articles or without.
                                 if (first)
                                     UserDefaults::standard().setString(
                                         lastTimeKey(classCode),
                                         formatDate(platform::clock().now(), "yyyy-MM-dd HH:mm:ss"));
                                 done(Result::good(r.model()->home_schs));
                             });
    };
    list = std::make_shared<PagedList<Home_sch_inactive>>(settings, fetch);
    makeHUD("", root);
    // makeHUD runs just before this, so the HUD handed to attach is the one made here.
    // beginFirstLoad comes last, once the list knows its table and overlay.
    list->attach(myTableView, root, HUD);
    list->beginFirstLoad();
}

int Home_sch_InactiveController::numberOfRows(TableView&, int) {
    // list is still null between makeListTable and its creation below, so the table is given zero
    // rows until then.
    return static_cast<int>(list ? list->count() : 0);
}

std::shared_ptr<TableViewCell> Home_sch_InactiveController::cellForRow(TableView& table, IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<Home_sch_InactiveCell>(table.dequeueReusableCell("cellid", ip));
    // A row whose article is missing, or a dequeued cell of another class, comes back unfilled.
    if (auto a = list->at(static_cast<std::size_t>(ip.row)); a && cell) cell->setArticle(*a);
    return cell;
}

void Home_sch_InactiveController::didSelectRow(TableView&, IndexPath ip) {
    auto a = list->at(static_cast<std::size_t>(ip.row));
    auto nav = navigationController();
    // Nothing opens without a navigation controller, or when the row has no article.
    if (!a || !nav) return;
    auto detail = std::make_shared<Home_sch_InactiveDetail2>();
    detail->home_sch = a;
    pushNext(detail);
}

void Home_sch_InactiveController::scrollViewDidScroll(ScrollView& sv) {
    // Scroll and drag-end events go to the list, which handles its own paging from them.
    if (list) list->scrollViewDidScroll(sv);
}

void Home_sch_InactiveController::scrollViewDidEndDragging(ScrollView& sv, bool) {
    if (list) list->scrollViewDidEndDragging(sv);
}

void Home_sch_InactiveDetail2::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto root = view();
    root->backgroundColor = Color::whiteColor();
    title = "详情";
    // A missing home_sch shows an empty default article instead of failing.
    const Home_sch_inactive a = home_sch ? *home_sch : Home_sch_inactive{};
    auto& m = CustomMethod::sharedMethod();
    const double v = root->frame().width(), h = root->frame().height();
    scrollView = std::make_shared<ScrollView>(Rect(0, 0, v, h - 44 - m.getCurrentHeight()));
    scrollView->backgroundColor = Color::clear();
    scrollView->clipsToBounds = true;

    titleLabel = std::make_shared<Label>();
    titleLabel->backgroundColor = Color::clear();
    titleLabel->font = Font::boldSystem(17);
    titleLabel->numberOfLines = 0;
    titleLabel->lineBreakMode = LineBreakMode::CharWrap;
    titleLabel->text = a.homelandTitle;
    // The title's height is measured at the label width with an effectively unbounded height, and
    // every view below is placed from it: the author line at t + 16, the separator at t + 40 and
    // the content at t + 47. Example: a 21-point title puts the content at 68.
    const double t = measureText(a.homelandTitle, titleLabel->font, {v - 20, 100000}, LineBreakMode::CharWrap).height;
    titleLabel->setFrame(Rect(10, 10, v - 20, t));
    scrollView->addSubview(titleLabel);
    createLabel = std::make_shared<Label>(Rect(10, t + 16, v - 20, 15));
    createLabel->backgroundColor = Color::clear();
    createLabel->font = Font::system(13);
    createLabel->textColor = m.colorWithHexString("999999");
    createLabel->text = m.getDateStrFromDateStr(a.createTime).value_or("") + "   " + a.createName;
    scrollView->addSubview(createLabel);
    fenGeXian = std::make_shared<ImageView>(Rect(10, t + 40, v - 20, 1));
    fenGeXian->image = Image::named("line01");
    scrollView->addSubview(fenGeXian);
    contentWebView = std::make_shared<WebView>(Rect(10, t + 47, v - 20, 100));
    // With interaction off, the web view takes no touches and the outer scroll view does all
    // scrolling. Its height is reset after load.
    contentWebView->userInteractionEnabled = false;
    contentWebView->backgroundColor = Color::clear();
    contentWebView->delegate = std::static_pointer_cast<WebViewDelegate>(self<Home_sch_InactiveDetail2>());
    scrollView->addSubview(contentWebView);
    root->addSubview(scrollView);
    // The content goes through safeServerHtml before loading. The 100-point height holds only
    // until webViewDidFinishLoad resizes the view.
    contentWebView->loadHTMLString(safeServerHtml(a.homelandContent), std::nullopt);
}

void Home_sch_InactiveDetail::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto root = view();
    root->backgroundColor = Color::whiteColor();
    title = "详情";
    const Home_sch_inactive a = home_sch ? *home_sch : Home_sch_inactive{};
    auto& m = CustomMethod::sharedMethod();
    const double v = root->frame().width(), h = root->frame().height();
    // The text column is 0.9 of the width and centred: on a 375-wide view, f is 337.5 and x is
    // 18.75.
    const double f = 0.9 * v, x = (v - f) / 2;
    scrollView = std::make_shared<ScrollView>(Rect(0, 0, v, h - 44 - m.getCurrentHeight()));
    scrollView->backgroundColor = Color::clear();
    scrollView->clipsToBounds = true;

    titleLabel = std::make_shared<Label>();
    titleLabel->backgroundColor = Color::clear();
    titleLabel->font = Font::boldSystem(17);
    titleLabel->numberOfLines = 0;
    titleLabel->lineBreakMode = LineBreakMode::CharWrap;
    titleLabel->text = a.homelandTitle;
    const double t = measureText(a.homelandTitle, titleLabel->font, {f, 100000}, LineBreakMode::CharWrap).height;
    titleLabel->setFrame(Rect(x, 10, f, t));
    scrollView->addSubview(titleLabel);
    createLabel = std::make_shared<Label>(Rect(x, t + 16, f, 15));
    createLabel->backgroundColor = Color::clear();
    createLabel->font = Font::system(13);
    createLabel->textColor = m.colorWithHexString("999999");
    createLabel->text = m.getDateStrFromDateStr(a.createTime).value_or("") + "   " + a.createName;
    scrollView->addSubview(createLabel);
    // The separator keeps the 10-point margin and a width of v − 20, not the 0.9 column.
    fenGeXian = std::make_shared<ImageView>(Rect(10, t + 40, v - 20, 1));
    fenGeXian->image = Image::named("line01");
    scrollView->addSubview(fenGeXian);
    contentLabel = std::make_shared<Label>();
    contentLabel->backgroundColor = Color::clear();
    contentLabel->textColor = Color::rgb(76, 76, 73);
    contentLabel->font = Font::system(15);
    contentLabel->numberOfLines = 0;
    contentLabel->lineBreakMode = LineBreakMode::CharWrap;
    contentLabel->text = a.homelandContent;  // as sent: a label runs nothing
    const double c = measureText(a.homelandContent, contentLabel->font, {f, 100000}, LineBreakMode::CharWrap).height;
    contentLabel->setFrame(Rect(x, t + 47, f, c));
    scrollView->addSubview(contentLabel);
    // The content size ends 28 below the content label, which ends at t + 47 + c. Example: t = 21
    // and c = 300 give a label ending at 368 and a content height of 396.
    scrollView->contentSize = Size(v, t + c + 75);
    root->addSubview(scrollView);
}

bool Home_sch_InactiveDetail2::webViewShouldStartLoad(WebView&, const URLRequest&, WebNavigationType type) {
    // Each load request, including the first loadHTMLString, is judged by serverHtmlMayLoad on its
    // navigation type alone; the request's URL is not looked at.
    return serverHtmlMayLoad(type);
}

void Home_sch_InactiveDetail2::webViewDidFinishLoad(WebView& web) {
    Rect f = web.frame();
    // The new height comes from htmlTextHeight on the loaded page at the current width. The scroll
    // content then ends at the web view's bottom, so the article scrolls together with the title
    // above it.
    web.setFrame(Rect(f.x(), f.y(), f.width(), htmlTextHeight(web.pageHTML(), f.width())));
    scrollView->contentSize = Size(view()->frame().width(), web.frame().maxY());
}
