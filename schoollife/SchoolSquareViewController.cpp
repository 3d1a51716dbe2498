/*
 * Shows the school's notices ("学校通知"), which are the posts of type "N", from the local cache and
 * refreshes them from the server on a pull. A refresh sends FINDSCHOOLPOST with the time saved
 * under "SchoolSquareRefeshLastTime_<school>". It then puts the reply's "N" posts on top of those
 * shown, writes the shown list plus the reply's other posts to the cache, and saves the new time.
 * SchoolSquareCell lays out one post as a card under its time badge.
 */
#include "schoollife/SchoolSquareViewController.h"

#include <algorithm>

#include "common/CustomMethod.h"
#include "common/LogInResult.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "common/ZorvoDBClient.h"
#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/Screen.h"
#include "platform/UserDefaults.h"
#include "schoollife/SchoolLifeOperations.h"
#include "schoollife/detail/RowParts.h"

using namespace platform;

SchoolSquareCell::SchoolSquareCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    auto& m = CustomMethod::sharedMethod();
    const double w = Screen::bounds().width();
    backgroundColor = Color::rgb(240, 240, 240);
    selectionStyle = CellSelectionStyle::None;
    timeLabel = schoollifedetail::addTimeBadge(*this, 12);
    cardView = std::make_shared<ImageView>(Rect(10, 54, w - 20, 156));
    cardView->backgroundColor = Color::whiteColor();
    cardView->cornerRadius = 5;
    addSubview(cardView);
    myImgView = std::make_shared<ImageView>(Rect(10, 10, 30, 30));
    cardView->addSubview(myImgView);
    titleLabel = std::make_shared<Label>(Rect(50, 10, w - 80, 30));
    titleLabel->font = Font::boldSystem(16);
    titleLabel->textColor = m.colorWithHexString("4c4c4c");
    titleLabel->backgroundColor = Color::clear();
    cardView->addSubview(titleLabel);
    detailLabel = std::make_shared<Label>(Rect(10, 48, w - 40, 70));
    detailLabel->numberOfLines = 0;
    detailLabel->lineBreakMode = LineBreakMode::CharWrap;
    detailLabel->font = Font::system(15);
    detailLabel->textColor = Color::rgb(76, 76, 73);
    detailLabel->backgroundColor = Color::clear();
    cardView->addSubview(detailLabel);
    nameLabel = std::make_shared<Label>(Rect(10, 124, w - 40, 22));
    nameLabel->textAlignment = TextAlignment::Right;
    nameLabel->font = Font::system(14);
    nameLabel->textColor = m.colorWithHexString("999999");
    nameLabel->backgroundColor = Color::clear();
    cardView->addSubview(nameLabel);
}

void SchoolSquareCell::setPost(const SchoolPost& post) {
    timeLabel->text = CustomMethod::sharedMethod().getDateStrFromDateStr(post.createTime).value_or("");
    // Every row shows the same "新闻" icon, whatever the post.
    myImgView->image = Image::named("新闻");
    titleLabel->text = post.title;
    detailLabel->text = post.content;
    nameLabel->text = post.authorName;
}

std::string SchoolSquareViewController::lastTimeKey(const std::string& schoolCode) {
    return "SchoolSquareRefeshLastTime_" + schoolCode;
}

std::vector<std::shared_ptr<SchoolPost>> SchoolSquareViewController::merged(
    const std::vector<std::shared_ptr<SchoolPost>>& shown, const std::vector<std::shared_ptr<SchoolPost>>& fresh) {
    std::vector<std::shared_ptr<SchoolPost>> top;
    // Posts of other types are dropped here. Each "N" post is put in front, so the reply's order
    // is reversed.
    for (const auto& post : fresh)
        if (post->postType == "N") top.insert(top.begin(), post);  // each new post goes on top
    std::vector<std::shared_ptr<SchoolPost>> out = top;
    // Worked example: shown [B, X] and reply [A, B2, Q], with B2 carrying B's code and Q not of
    // type "N", give top [B2, A] and then [B2, A, X]. No sort follows, and an old post with an
    // empty code is always kept.
    for (const auto& old : shown) {
        bool again = std::any_of(top.begin(), top.end(), [&](const auto& p) {
            return !old->schPostCode.empty() && p->schPostCode == old->schPostCode;
        });
        if (!again) out.push_back(old);
    }
    return out;
}

void SchoolSquareViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    lastTime = UserDefaults::standard().stringForKey(lastTimeKey(schoolCode)).value_or("1970-01-01 00:00:00");
    title = "学校通知";
    addTable<SchoolSquareCell>();
    // The cache is asked for "N" posts only, so the other posts it keeps never show here.
    showCachedOrLoad(ZorvoDBClient::sharedClient()
                         .getSchoolPostListWithSchoolCode(schoolCode, "N")
                         .value_or(std::vector<std::shared_ptr<SchoolPost>>{}));
}

void SchoolSquareViewController::reloadTableViewDataSource() {
    reloading = true;
    lastTime = UserDefaults::standard().stringForKey(lastTimeKey(schoolCode)).value_or("1970-01-01 00:00:00");
    ServerRequests::send(
        op::FINDSCHOOLPOST{.schoolCode = student && student->school ? student->school->schCode : std::string(),
                           .lastTime = lastTime,
                           .studentCode = student ? student->stuCode : std::string(),
                           .parentCode = SignedInSession::shared()->parentCode()},
        guarded<SchoolSquareViewController>([](SchoolSquareViewController& me, const ResultOf<op::FINDSCHOOLPOST>& r) {
            // A network failure only ends the loading: no message is shown, and the empty text is
            // left as it was.
            if (r.networkFailure()) return me.doneLoadingTableViewData();
            std::vector<std::shared_ptr<SchoolPost>> posts;
            // A reply that did not succeed counts as one with no posts, and no message is shown.
            if (r.succeeded()) posts = r.model();
            // Any posts at all, even if none are of type "N", rewrite the cache and move the saved
            // time on. A reply of only other posts leaves dataList as it was.
            if (!posts.empty()) {
                me.dataList = merged(me.dataList, posts);
                // The cache keeps what the screen shows, and the reply's other posts.
                std::vector<std::shared_ptr<SchoolPost>> kept = me.dataList;
                for (const auto& p : posts)
                    if (p->postType != "N") kept.push_back(p);
                auto& cache = ZorvoDBClient::sharedClient();
                cache.deleteSchoolPostWithSchoolCode(me.schoolCode);
                cache.setSchoolPostToDB(kept);
                me.lastTime = formatDate(platform::clock().now(), "yyyy-MM-dd HH:mm:ss");
                UserDefaults::standard().setString(lastTimeKey(me.schoolCode), me.lastTime);
            }
            // After every reply that arrived, the empty text follows what is shown.
            if (me.dataList.empty())
                me.showEmptyText("暂无学校通知");
            else
                me.hideEmptyText();
            me.doneLoadingTableViewData();
        }));
}

std::shared_ptr<TableViewCell> SchoolSquareViewController::cellForRow(TableView& table, IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<SchoolSquareCell>(table.dequeueReusableCell("Cell", ip));
    // A row whose cell is not a SchoolSquareCell, or that has no item, is returned as dequeued.
    if (auto post = itemAt(ip); cell && post) cell->setPost(*post);
    return cell;
}
