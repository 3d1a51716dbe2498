/*
 * A table cell shows one CheckEnroll and passes its button tap to a delegate it holds weakly. The
 * controller feeds a paged list whose fetch sends "GETENROLLLIST" and copies each good page's
 * isVote and voteCode onto itself, and cellForRow reads these for every button. A vote runs
 * pressVoteBtn, then a confirming alert, then alertViewClickedButton, then vote. A good reply to
 * vote raises the entry's count and reloads the table. back picks its destination by type.
 */
#include "schoollife/CheckEnrollViewController.h"

#include "common/CustomMethod.h"
#include "common/ServerRequests.h"
#include "common/ShownNumber.h"
#include "common/SignedInSession.h"
#include "platform/NotificationCenter.h"
#include "platform/Screen.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/NavigationController.h"
#include "schoollife/ActivityViewController.h"
#include "schoollife/SchoolLifeOperations.h"
#include "schoollife/detail/ListTable.h"
#include "schoollife/detail/RowParts.h"
#include "widgets/UIBarButtonItemSA.h"

using namespace platform;
using schoollifedetail::addRowLabel;
using schoollifedetail::addRowPicture;

// Text starts at x 135, right of the picture. The 60-point button ends 10 points from the right
// edge at y 95, beside the votes label and inside the 135-point row.
CheckEnrollCell::CheckEnrollCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    backgroundColor = Color::whiteColor();
    selectionStyle = CellSelectionStyle::None;
    const double w = Screen::bounds().width();
    imgView = addRowPicture(*this, 115);
    titleLabel = addRowLabel(*this, Rect(135, 10, w - 165, 20), Font::boldSystem(17), Color::black());
    detailLabel = addRowLabel(*this, Rect(135, 30, w - 145, 60), Font::system(15), Color::rgb(76, 76, 73));
    // Unlimited lines with breaks at any character let a long description wrap inside its
    // 60-point-high frame.
    detailLabel->numberOfLines = 0;
    detailLabel->lineBreakMode = LineBreakMode::CharWrap;
    piaoshuLabel = addRowLabel(*this, Rect(135, 95, 100, 30), Font::system(17), Color::black());
    enrollBtn = std::make_shared<Button>(Rect(w - 70, 95, 60, 30));
    enrollBtn->backgroundColor = CustomMethod::sharedMethod().colorWithHexString("97d16c");
    enrollBtn->cornerRadius = 5;
    enrollBtn->titleLabel()->font = Font::system(16);
    addSubview(enrollBtn);
}

void CheckEnrollCell::setEnroll(std::shared_ptr<CheckEnroll> entry) {
    enroll = std::move(entry);
    titleLabel->text = enroll->enrollName;
    detailLabel->text = enroll->enrollDesc;
    piaoshuLabel->text = "票数：" + shown::count(enroll->counts, shown::kCount, "");
    // An image path that yields nothing becomes an empty URL, so the cache call still runs.
    ImageCache::shared().setImage(
        imgView, CustomMethod::sharedMethod().getUrlPathFromStr(enroll->enrollImg).value_or(""), "moren3.png");
}

// The delegate is weak so the cell does not keep its controller alive; once the controller is
// gone, a tap does nothing.
void CheckEnrollCell::vote() {
    if (auto d = delegate.lock()) d->pressVoteBtn(*this);
}

void CheckEnrollViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto root = view();
    root->backgroundColor = Color::rgb(245, 245, 247);
    title = "报名列表";
    myTableView = makeListTable(*root, self<CheckEnrollViewController>());
    myTableView->registerClass<CheckEnrollCell>("cellid");

    PagedListSettings settings;
    settings.emptyText = "还没有任何人报名哦～";
    settings.refusedFirstPageDelay = 0.5;
    // The code is copied once at load, so every page the fetch asks for belongs to the same
    // activity.
    const std::string splendorCode = activity ? activity->splendorCode : std::string();
    auto fetch =
        guarded<CheckEnrollViewController>([splendorCode](CheckEnrollViewController& me, const Json& page,
                                                          std::function<void(PagedList<CheckEnroll>::Result)> done) {
            using Result = PagedList<CheckEnroll>::Result;
            const std::string parentCode = SignedInSession::shared()->parentCode();
            ServerRequests::send(op::GETENROLLLIST{.userCode = parentCode,
                                                   .splendorCode = splendorCode,
                                                   .pageNumber = ServerRequests::page(page),
                                                   .parentCode = parentCode},
                                 me.guarded<CheckEnrollViewController>(
                                     [done](CheckEnrollViewController& me, const ResultOf<op::GETENROLLLIST>& r) {
                                         if (r.networkFailure()) return done(Result::networkFailure());
                                         if (!r.succeeded()) return done(Result::refused(r.message));
                                         const auto& result = r.model();
                                         // The vote state is stored before done hands over the
                                         // rows.
                                         me.isVote = result->isVote;
                                         me.voteCode = result->voteCode;
                                         done(Result::good(result->checkEnrolls));
                                     }));
        });
    list = std::make_shared<PagedList<CheckEnroll>>(settings, fetch);
    // The HUD is made first because attach receives it.
    makeHUD("", root);
    list->attach(myTableView, root, HUD);
    list->beginFirstLoad();
}

void CheckEnrollViewController::viewDidAppear(bool animated) {
    RootViewController::viewDidAppear(animated);
    // Set on each appearance, this replaces the default back item with back().
    navigationItem().leftBarButtonItem = UIBarButtonItemSA::barButtonItemWithImageName(
        "mk_back.png", "", self<CheckEnrollViewController>(), &CheckEnrollViewController::back);
}

void CheckEnrollViewController::back() {
    auto nav = navigationController();
    if (!nav) return;
    if (type != 0) {
        nav->popViewController(true);
        return;
    }
    // The loop keeps the last ActivityViewController in the stack. With none found the screen pops
    // one, and the notification is posted in either case.
    std::shared_ptr<ViewController> activities;
    for (auto& screen : nav->viewControllers())
        if (std::dynamic_pointer_cast<ActivityViewController>(screen)) activities = screen;
    if (activities)
        nav->popToViewController(activities.get(), true);
    else
        nav->popViewController(true);
    NotificationCenter::defaultCenter().post("NotificationEnrollSuccess");
}

int CheckEnrollViewController::numberOfRows(TableView&, int) {
    // Until viewDidLoad makes the list, the table has no rows.
    return static_cast<int>(list ? list->count() : 0);
}

std::shared_ptr<TableViewCell> CheckEnrollViewController::cellForRow(TableView& table, IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<CheckEnrollCell>(table.dequeueReusableCell("cellid", ip));
    auto entry = list->at(static_cast<std::size_t>(ip.row));
    if (!entry || !cell) return cell;
    cell->delegate = std::static_pointer_cast<CheckEnrollCellDelegate>(self<CheckEnrollViewController>());
    cell->setEnroll(entry);
    auto& button = *cell->enrollBtn;
    const Color grey = Color::rgb(200, 200, 200);
    const Color green = CustomMethod::sharedMethod().colorWithHexString("97d16c");
    // The old target is removed first, so a reused cell still calls vote() once per tap and not
    // once per reuse.
    button.removeTarget(cell.get());
    button.addTarget(cell, &CheckEnrollCell::vote, TouchUpInside);
    // Every case sets the title, the colour and whether it reacts, so a reused row keeps nothing.
    if (activity && activity->isEnd == "1") {
        button.setTitle("已结束");
        button.backgroundColor = grey;
        button.userInteractionEnabled = false;
    } else if (isVote == "true" || voteCode != entry->enrollCode) {
        button.setTitle("投票");
        button.backgroundColor = green;
        button.userInteractionEnabled = true;
    } else {
        button.setTitle("已投");
        button.backgroundColor = grey;
        button.userInteractionEnabled = false;
    }
    return cell;
}

// The list gets scroll and drag-end events; before the list exists they are dropped.
void CheckEnrollViewController::scrollViewDidScroll(ScrollView& sv) {
    if (list) list->scrollViewDidScroll(sv);
}

void CheckEnrollViewController::scrollViewDidEndDragging(ScrollView& sv, bool) {
    if (list) list->scrollViewDidEndDragging(sv);
}

void CheckEnrollViewController::pressVoteBtn(CheckEnrollCell& cell) {
    // The entry is kept even when the alert only refuses. Only the confirming alert names this
    // controller as its delegate, so only that alert can lead to vote.
    currentEnroll = cell.enroll;
    if (isVote == "true") {
        auto alert = std::make_shared<AlertView>(
            "", "确定投票？",
            std::weak_ptr<AlertViewDelegate>(
                std::static_pointer_cast<AlertViewDelegate>(self<CheckEnrollViewController>())),
            "否", std::vector<std::string>{"是"});
        alert->show();
    } else {
        auto alert = std::make_shared<AlertView>("提示", "一天只能投一次票，你今天已经投过了哦",
                                                 std::weak_ptr<AlertViewDelegate>(), "知道了");
        alert->show();
    }
}

void CheckEnrollViewController::alertViewClickedButton(AlertView&, int index) {
    // Index 0 is "否", the button given first; any other index, "是", sends the vote.
    if (index != 0) vote();
}

void CheckEnrollViewController::vote() {
    // The entry this vote is for, whatever the rows show when the reply comes.
    auto entry = currentEnroll;
    if (!entry) return;
    showProgress("正在提交数据...");
    const std::string parentCode = SignedInSession::shared()->parentCode();
    ServerRequests::send(
        op::VOTEENROLL{.userCode = parentCode,
                       .splendorCode = activity ? activity->splendorCode : std::string(),
                       .enrollCode = entry->enrollCode,
                       .parentCode = parentCode},
        guarded<CheckEnrollViewController>([entry](CheckEnrollViewController& me, const ServerReply& r) {
            if (r.networkFailure()) return me.showMessage(kNetworkFailure);
            if (!r.succeeded()) return me.showMessage(r.message, 0.5);
            // The captured entry is the same object the list holds, so the reloaded row shows its
            // count one higher, for example 12 becomes 13.
            entry->counts += 1;
            me.voteCode = entry->enrollCode;
            // isVote "false" with voteCode on this entry shows "已投" on this row and the refusing
            // "投票" on every other row.
            me.isVote = "false";
            me.myTableView->reloadData();
            me.showMessage("投票成功", 0.5);
        }));
}
