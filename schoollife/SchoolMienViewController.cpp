/*
 * Shows the school's mien articles from the local cache and refreshes them from the server on a
 * pull. SchoolMienCell lays out one article card, SchoolMienViewController reads and writes the
 * cached list and the saved refresh time, and SchoolSquareDetailController shows one article as a
 * web page. A refresh sends GETSCHOOLMIENS with the saved time, merges any returned articles into
 * dataList, replaces the school's cache with the result and saves the new time. The detail screen
 * installs one shared file cache for web pages before it loads.
 */
#include "schoollife/SchoolMienViewController.h"

#include <algorithm>

#include "common/CustomMethod.h"
#include "common/CustomURLCache.h"
#include "common/Destinations.h"
#include "common/LogInResult.h"
#include "common/ServerConfig.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "common/ZorvoDBClient.h"
#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/Screen.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/NavigationController.h"
#include "schoollife/SchoolLifeOperations.h"
#include "schoollife/detail/RowParts.h"

using namespace platform;

SchoolMienCell::SchoolMienCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    auto& m = CustomMethod::sharedMethod();
    const double w = Screen::bounds().width();
    backgroundColor = Color::rgb(240, 240, 240);
    // Every part except the time badge sits on this picture, which is 248 high from y 54. Since 54
    // + 248 = 302, it fills the row height.
    backgroundPicture = std::make_shared<ImageView>(Rect(0, 54, w, 248));
    backgroundPicture->image = Image::named("Tesmira.png");
    addSubview(backgroundPicture);
    timeLabel = schoollifedetail::addTimeBadge(*this, 17);
    titleLabel = std::make_shared<Label>(Rect(10, 10, w - 70, 16));
    titleLabel->backgroundColor = Color::clear();
    titleLabel->textColor = m.colorWithHexString("4c4c4c");
    titleLabel->font = Font::boldSystem(16);
    backgroundPicture->addSubview(titleLabel);
    pictorialImgView = std::make_shared<ImageView>(Rect(10, 35, w - 20, 122));
    pictorialImgView->backgroundColor = Color::rgb(250, 250, 250);
    pictorialImgView->contentMode = ContentMode::ScaleAspectFit;
    pictorialImgView->clipsToBounds = true;
    backgroundPicture->addSubview(pictorialImgView);
    detailLabel = std::make_shared<Label>(Rect(10, 161, w - 20, 56));
    detailLabel->backgroundColor = Color::clear();
    detailLabel->lineBreakMode = LineBreakMode::CharWrap;
    detailLabel->numberOfLines = 0;
    detailLabel->textColor = Color::rgb(76, 76, 73);
    detailLabel->font = Font::system(15);
    backgroundPicture->addSubview(detailLabel);
    // Placed at y 224, just under the detail label's bottom at 161 + 56 = 217.
    allLabel = std::make_shared<Label>(Rect(10, 224, 200, 14));
    allLabel->text = "查看全文";
    allLabel->font = Font::system(14);
    allLabel->textColor = m.colorWithHexString("97d16c");
    backgroundPicture->addSubview(allLabel);
}

void SchoolMienCell::setMien(const SchoolMien& mien) {
    auto& m = CustomMethod::sharedMethod();
    // A createTime that yields no date string leaves the badge empty.
    timeLabel->text = m.getDateStrFromDateStr(mien.createTime).value_or("");
    titleLabel->text = mien.title;
    detailLabel->text = mien.digest;
    // An image path that yields no URL is passed on as empty, with "moren.png" as the placeholder.
    ImageCache::shared().setImage(pictorialImgView, m.getUrlPathFromStr(mien.image).value_or(""), "moren.png");
}

std::shared_ptr<SchoolMienViewController> SchoolMienViewController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<SchoolMienViewController>();
    // Only the context's child is kept. Its school gives every code the screen uses.
    screen->student = context.child;
    return screen;
}

std::string SchoolMienViewController::lastTimeKey(const std::string& schoolCode) {
    return "SchoolMienRefeshLastTime_" + schoolCode;
}

std::vector<std::shared_ptr<SchoolMien>> SchoolMienViewController::merged(
    const std::vector<std::shared_ptr<SchoolMien>>& shown, const std::vector<std::shared_ptr<SchoolMien>>& fresh) {
    // Worked example: shown [A, B] and fresh [B2, C], with B2 carrying B's code, give [B2, C, A]
    // before sorting. An old article with an empty code is never counted as replaced, so it is
    // always kept.
    std::vector<std::shared_ptr<SchoolMien>> out = fresh;
    for (const auto& old : shown) {
        bool replaced = std::any_of(fresh.begin(), fresh.end(), [&](const auto& f) {
            return !old->schMienCode.empty() && f->schMienCode == old->schMienCode;
        });
        if (!replaced) out.push_back(old);
    }
    // Server times sort as text; the newest first, the server's order kept among equals.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a->createTime > b->createTime; });
    return out;
}

std::string SchoolMienViewController::schoolCode() const {
    // Empty when there is no student or no school; that empty code still names a key and a cache
    // query.
    return student && student->school ? student->school->schCode : std::string();
}

void SchoolMienViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    lastTime = UserDefaults::standard().stringForKey(lastTimeKey(schoolCode())).value_or(kNoTime);
    title = "校园风采";
    addTable<SchoolMienCell>();
    makeHUD();
    showCachedOrLoad(ZorvoDBClient::sharedClient()
                         .getSchoolMienListWithSchoolCode(schoolCode())
                         .value_or(std::vector<std::shared_ptr<SchoolMien>>{}));
}

void SchoolMienViewController::reloadTableViewDataSource() {
    // Every branch of the reply ends with doneLoadingTableViewData.
    reloading = true;
    const std::string school = schoolCode();
    // Read again on each pull, so a time saved since the screen opened is the one sent.
    lastTime = UserDefaults::standard().stringForKey(lastTimeKey(school)).value_or(kNoTime);
    ServerRequests::send(
        op::GETSCHOOLMIENS{
            .schoolCode = school, .parentCode = SignedInSession::shared()->parentCode(), .lastTime = lastTime},
        guarded<SchoolMienViewController>(
            [school](SchoolMienViewController& me, const ResultOf<op::GETSCHOOLMIENS>& r) {
                // A network failure leaves dataList, the cache and the saved time as they were.
                if (r.networkFailure()) {
                    me.doneLoadingTableViewData();
                    me.showMessage(kNetworkFailure);
                    return;
                }
                // A successful reply with no articles changes nothing, so the next pull asks again
                // from the same time.
                if (r.succeeded() && !r.model().empty()) {
                    // The reply may hold only what changed since lastTime: merged, never put in place
                    // of the rest.
                    me.dataList = merged(me.dataList, r.model());
                    auto& cache = ZorvoDBClient::sharedClient();
                    // The school's cache is emptied and written again with the whole merged list,
                    // so it holds exactly what is shown.
                    cache.deleteSchoolMienWithSchoolCode(school);
                    cache.setSchoolMienToDB(me.dataList);
                    // The saved time is this device's clock when the reply arrives, in the same
                    // text form as kNoTime.
                    me.lastTime = formatDate(platform::clock().now(), "yyyy-MM-dd HH:mm:ss");
                    UserDefaults::standard().setString(lastTimeKey(school), me.lastTime);
                    me.hideEmptyText();
                } else if (!r.succeeded()) {
                    me.showMessage(r.message);
                    // The empty text appears only when nothing is shown; articles already listed
                    // stay.
                    if (me.dataList.empty()) me.showEmptyText("暂无校园风采");
                }
                me.doneLoadingTableViewData();
            }));
}

std::shared_ptr<TableViewCell> SchoolMienViewController::cellForRow(TableView& table, IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<SchoolMienCell>(table.dequeueReusableCell("Cell", ip));
    if (auto mien = itemAt(ip); cell && mien) {
        cell->selectionStyle = CellSelectionStyle::None;
        cell->setMien(*mien);
    }
    return cell;
}

void SchoolMienViewController::didSelectRow(TableView&, IndexPath ip) {
    auto mien = itemAt(ip);
    if (!mien) return;
    // The article code goes in as schPostCode, and the detail screen builds its page address from
    // it.
    auto detail = std::make_shared<SchoolSquareDetailController>();
    detail->schPostCode = mien->schMienCode;
    pushNext(detail);
}

namespace {
// The one file cache of web pages the article pages share.
std::shared_ptr<CustomURLCache> articlePageCache() {
    // Made once, on the first call; every later call returns the same object.
    static const auto cache = CustomURLCache::initWithMemoryCapacity(20971520, 209715200, std::nullopt, 86400);
    return cache;
}
}  // namespace

SchoolSquareDetailController::SchoolSquareDetailController() {
    auto cache = articlePageCache();
    // Installed only when a different cache is in place, so each new detail screen leaves the
    // shared one as it is.
    if (URLCache::sharedURLCache() != cache) URLCache::setSharedURLCache(cache);
}

void SchoolSquareDetailController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "详情";
    auto root = view();
    const Rect vf = root->frame();
    webView = std::make_shared<WebView>(
        Rect(0, 0, vf.width(), vf.height() - 44 - CustomMethod::sharedMethod().getCurrentHeight()));
    webView->backgroundColor = Color::whiteColor();
    webView->scalesPageToFit = true;
    // Because the screen is its own delegate, it shows the HUD when a load starts and hides it
    // when the load ends or fails.
    webView->delegate = std::static_pointer_cast<WebViewDelegate>(self<SchoolSquareDetailController>());
    root->addSubview(webView);
    // The HUD exists before loadRequest, so the first start callback has one to show.
    makeHUD("努力加载中....", root);
    webView->loadRequest(URLRequest{serverBaseURL() + "schMienDetail.html?schMienCode=" + schPostCode});
}

void SchoolSquareDetailController::didReceiveMemoryWarning() {
    // Only what is held in memory goes; the cached pages stay on disk.
    ImageCache::shared().clear();
}

void SchoolSquareDetailController::webViewDidStartLoad(WebView&) {
    showProgress("努力加载中....");
}

void SchoolSquareDetailController::webViewDidFinishLoad(WebView&) {
    hideProgress();
}

void SchoolSquareDetailController::webViewDidFailLoad(WebView&, const URLError& error) {
    hideProgress();
    // The alert has no delegate; it only shows the error and closes.
    auto alert = std::make_shared<AlertView>("", error.localizedDescription, std::weak_ptr<AlertViewDelegate>(), "OK");
    alert->show();
}
