/*
 * Builds the notice cell and the board screen. The screen shows the class's cached notices at once
 * when the cache has any, and otherwise starts the first page load. A PagedList handles paging;
 * its fetch asks FINDCLASSNOTICE, merges the answer and rewrites the cache. lastTime and
 * load_lastTime are the refresh marks, stored per class: a first page reloads them from storage
 * and sends lastTime, while a later page sends load_lastTime. A tap routes on the notice's type
 * letter.
 */
#include "classlife/ClassBoardViewController.h"

#include "classlife/ClassBoardDetailController.h"
#include "classlife/ClassLifeOperations.h"
#include "classlife/ClassNoticeInfo.h"
#include "classlife/HomeworkViewController.h"
#include "classlife/TestScoresDetailViewController.h"
#include "common/CustomMethod.h"
#include "common/Destinations.h"
#include "common/LogInResult.h"
#include "common/PayDetailInfo.h"
#include "common/Router.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "common/ZorvoAPIClient.h"
#include "common/ZorvoDBClient.h"
#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/Screen.h"
#include "platform/UserDefaults.h"
#include "platform/ui/NavigationController.h"

using namespace platform;

namespace {
// Device wall-clock time, in the same format as the default mark in savedLastTime.
std::string now() {
    return formatDate(platform::clock().now(), "yyyy-MM-dd HH:mm:ss");
}
}  // namespace

ClassBoardTableViewCell::ClassBoardTableViewCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    selectionStyle = CellSelectionStyle::None;
    auto& cm = CustomMethod::sharedMethod();
    backgroundColor = cm.colorWithHexString("F0F0F0");
    const double W = Screen::bounds().width();
    // Centred pill: x = (W - 120) / 2, which is 100 on a 320-point-wide screen.
    timeLabel = std::make_shared<Label>(Rect((W - 120) / 2, 10, 120, 25));
    timeLabel->backgroundColor = cm.colorWithHexString("DCDCDD");
    timeLabel->textColor = Color::whiteColor();
    timeLabel->font = Font::system(14);
    timeLabel->textAlignment = TextAlignment::Center;
    timeLabel->cornerRadius = 6;
    timeLabel->clipsToBounds = true;
    addSubview(timeLabel);
    // The card runs from y 45 to 205, the row height heightForRow returns; the labels below are
    // placed relative to the card.
    auto card = std::make_shared<ImageView>(Rect(10, 45, W - 20, 160));
    card->image = Image::named("Tesmira.png");
    addSubview(card);
    myImgView = std::make_shared<ImageView>(Rect(10, 10, 30, 30));
    card->addSubview(myImgView);
    titleLabel = std::make_shared<Label>(Rect(50, 0, W - 70, 50));
    titleLabel->font = Font::system(16);
    titleLabel->numberOfLines = 0;
    detailLabel = std::make_shared<Label>(Rect(10, 50, W - 20, 70));
    detailLabel->font = Font::system(15);
    detailLabel->textColor = cm.colorWithHexString("999999");
    detailLabel->numberOfLines = 0;
    nameLabel = std::make_shared<Label>(Rect(W - 110, 125, 100, 25));
    nameLabel->font = Font::system(15);
    nameLabel->textAlignment = TextAlignment::Right;
    for (auto& l : {titleLabel, detailLabel, nameLabel}) {
        l->backgroundColor = Color::clear();
        card->addSubview(l);
    }
}

void ClassBoardTableViewCell::setNotice(const ClassNotice& n) {
    // When getDateStrFromDateStr yields nothing, the time pill is left empty.
    timeLabel->text = CustomMethod::sharedMethod().getDateStrFromDateStr(n.createTime).value_or("");
    titleLabel->text = n.title;
    detailLabel->text = n.content;
    nameLabel->text = n.authorName;
    // The same type letters that didSelectRow routes on; any other letter clears the icon.
    const char* icon = n.type == "N" || n.type == "A"   ? "班级_公告.png"
                       : n.type == "P"                  ? "班级_缴费.png"
                       : n.type == "E" || n.type == "W" ? "班级_测验.png"
                                                        : nullptr;
    myImgView->image = icon ? Image::named(icon) : nullptr;
}

std::string ClassBoardViewController::savedLastTime() const {
    // Each class has its own key; a class with no saved mark sends the 1970-01-01 00:00:00 mark.
    return UserDefaults::standard()
        .stringForKey("ClassNoticeRefeshLastTime_" + classCode)
        .value_or("1970-01-01 00:00:00");
}

void ClassBoardViewController::saveLastTime() {
    // Stamps the device's time rather than one from the reply, and writes it to storage at once
    // with synchronize.
    lastTime = now();
    UserDefaults::standard().setString("ClassNoticeRefeshLastTime_" + classCode, lastTime);
    UserDefaults::standard().synchronize();
}

void ClassBoardViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "班级公告栏";
    lastTime = load_lastTime = savedLastTime();
    auto root = view();
    const Rect vf = root->frame();
    myTableView = std::make_shared<TableView>(
        Rect(0, 0, vf.width(), vf.height() - 44 - CustomMethod::sharedMethod().getCurrentHeight()));
    myTableView->backgroundColor = CustomMethod::sharedMethod().colorWithHexString("F5F5F5");
    myTableView->separatorStyle = SeparatorStyle::None;
    myTableView->dataSource = self<ClassBoardViewController>();
    myTableView->delegate = self<ClassBoardViewController>();
    myTableView->registerClass<ClassBoardTableViewCell>("Cell");
    root->addSubview(myTableView);

    PagedListSettings settings;
    settings.emptyText = "暂无班级公告";
    settings.emptyTextY = 50;
    settings.emptyTextAfterEmptyPage = true;
    auto fetch = guarded<ClassBoardViewController>(
        [](ClassBoardViewController& me, const Json& page, std::function<void(PagedList<ClassNotice>::Result)> done) {
            // Every first page rereads both marks from storage, so a pull-down sends the last
            // saved refresh mark.
            const bool first = ServerRequests::isFirstPage(page);
            if (first) me.lastTime = me.load_lastTime = me.savedLastTime();
            // The page is answered also without the screen.
            std::weak_ptr<ClassBoardViewController> weak = me.self<ClassBoardViewController>();
            ServerRequests::send(op::FINDCLASSNOTICE{.classCode = me.classCode,
                                                     .lastTime = first ? me.lastTime : me.load_lastTime,
                                                     .pageNumber = ServerRequests::page(page),
                                                     .parentCode = SignedInSession::shared()->parentCode()},
                                 [weak, first, done](const ResultOf<op::FINDCLASSNOTICE>& r) {
                                     using Result = PagedList<ClassNotice>::Result;
                                     // Without the screen, done is still called, with a network
                                     // failure.
                                     auto me = weak.lock();
                                     if (!me || r.networkFailure()) return done(Result::networkFailure());
                                     const auto& info = r.model();
                                     // A reply without a result object counts as refused, with an
                                     // empty message.
                                     if (!info->result) return done(Result::refused(""));
                                     auto fresh = info->result->classNotices;
                                     // An empty answer saves no mark, so the next pull sends the
                                     // same mark again.
                                     if (fresh.empty()) return done(Result::good({}));
                                     auto& cache = ZorvoDBClient::sharedClient();
                                     if (first) {
                                         // New notices go before the rows shown; the cache keeps them all.
                                         std::vector<std::shared_ptr<ClassNotice>> rows = fresh;
                                         // Keeps every shown row whose noticeCode is not in the
                                         // fresh page, after the fresh ones and in its old order:
                                         // shown {B, A} and fresh {C, B} give {C, B, A}.
                                         for (const auto& old : me->list->items) {
                                             bool again = false;
                                             for (const auto& n : fresh)
                                                 again = again || n->noticeCode == old->noticeCode;
                                             if (!again) rows.push_back(old);
                                         }
                                         // The class's cached notices are replaced by the merged
                                         // rows rather than added to.
                                         cache.deleteClassNoticeWithClassCode(me->classCode);
                                         cache.setClassNoticeToDB(rows);
                                         me->saveLastTime();
                                         return done(Result::good(rows));
                                     }
                                     // Later pages are added to the cache without deleting
                                     // anything. Both marks then move to now: load_lastTime here,
                                     // and lastTime inside saveLastTime.
                                     cache.setClassNoticeToDB(fresh);
                                     me->load_lastTime = now();
                                     me->saveLastTime();
                                     done(Result::good(fresh));
                                 });
        });
    list = std::make_shared<PagedList<ClassNotice>>(settings, fetch);
    makeHUD("", root);
    list->attach(myTableView, root, HUD);
    // A non-empty cache fills the rows without a request; only an empty or missing cache starts
    // the first load, so newer notices wait for a pull-down.
    if (auto cached = ZorvoDBClient::sharedClient().getClassNoticeListWithClassCode(classCode);
        cached && !cached->empty()) {
        list->items = *cached;
        myTableView->reloadData();
    } else {
        list->beginFirstLoad();
    }
}

int ClassBoardViewController::numberOfRows(TableView&, int) {
    // Before viewDidLoad has made the list, the table has 0 rows.
    return static_cast<int>(list ? list->count() : 0);
}

std::shared_ptr<TableViewCell> ClassBoardViewController::cellForRow(TableView& table, IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<ClassBoardTableViewCell>(table.dequeueReusableCell("Cell", ip));
    // The cell is filled only when both the notice and the cast cell exist.
    if (auto n = list->at(static_cast<std::size_t>(ip.row)); n && cell) cell->setNotice(*n);
    return cell;
}

void ClassBoardViewController::didSelectRow(TableView& table, IndexPath ip) {
    table.deselectRow(ip, true);
    auto n = list->at(static_cast<std::size_t>(ip.row));
    auto nav = navigationController();
    // With no notice or no navigation controller, nothing opens.
    if (!n || !nav) return;
    std::shared_ptr<ViewController> next;
    if (n->type == "N" || n->type == "A") {
        auto detail = std::make_shared<ClassBoardDetailController>();
        detail->classNoticeCode = n->noticeCode;
        next = detail;
    } else if (n->type == "P") {
        // Fee notices return here; the push happens in the reply to the project request.
        return openFeeProject(n->objCode);
    } else if (n->type == "E") {
        auto detail = std::make_shared<TestScoresDetailViewController>();
        detail->student = student;
        detail->examCode = n->objCode;
        next = detail;
    } else if (n->type == "W") {
        auto homework = std::make_shared<HomeworkViewController>();
        homework->student = student;
        // The homework screen gets only the student, not the notice's objCode.
        next = homework;
    }
    // For any other type letter, next stays null and is passed to pushNext as it is.
    pushNext(next);
}

void ClassBoardViewController::openFeeProject(const std::string& proCode) {
    // Without a student, the request goes out with an empty stuCode.
    const std::string stuCode = student ? student->stuCode : std::string();
    ServerRequests::send(
        op::FINDPAYPROJECTDETAILS{
            .proCode = proCode, .stuCode = stuCode, .parentCode = SignedInSession::shared()->parentCode()},
        guarded<ClassBoardViewController>(
            [stuCode, proCode](ClassBoardViewController& me, const ResultOf<op::FINDPAYPROJECTDETAILS>& r) {
                if (r.networkFailure()) return;
                // A paid project opens read-only; any other answer opens the
                // payment screen, which loads the project itself.
                auto project = r.succeeded() ? r.model() : nullptr;
                const bool paid = project && project->orderState == "P";
                RouteContext context;
                context.child = me.student;
                // Both routes get the same codes and context; only the route differs, chosen by
                // the paid flag.
                auto next = paid ? Router::shared().screenFor(route::PaymentDetailController, context,
                                                              {.stuCode = stuCode, .proCode = proCode})
                                 : Router::shared().screenFor(route::PaymentDetailViewController, context,
                                                              {.stuCode = stuCode, .proCode = proCode});
                me.pushNext(next);
            }),
        ZorvoAPIClient::kLogInFormat);
}

void ClassBoardViewController::scrollViewDidScroll(ScrollView& sv) {
    // Forwards scrolling to the list for its pull gestures; before the list exists, scrolling is
    // ignored.
    if (list) list->scrollViewDidScroll(sv);
}

void ClassBoardViewController::scrollViewDidEndDragging(ScrollView& sv, bool) {
    if (list) list->scrollViewDidEndDragging(sv);
}
