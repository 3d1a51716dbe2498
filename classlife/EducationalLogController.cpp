/*
 * Shows a class's educational log as a paged table of cards. The screen builds the table and hands
 * it, with a fetch function, to a PagedList; the data source and delegate calls then read rows
 * from that list and pass scroll events to it. Each fetch sends one log request for the child's
 * class and page, and turns the reply into a network failure, a refusal carrying the server's
 * message, or a page of entries. Loading the first page records the current time under a per-class
 * key.
 */
#include "classlife/EducationalLogController.h"

#include "classlife/ClassLifeOperations.h"
#include "common/Classes.h"
#include "common/CustomMethod.h"
#include "common/LogInResult.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/Screen.h"
#include "platform/UserDefaults.h"

using namespace platform;

EducationalLogCell::EducationalLogCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    selectionStyle = CellSelectionStyle::None;
    backgroundColor = Color::rgb(240, 240, 240);
    const double SW = Screen::bounds().width();
    // The card gets a placeholder height here; setLog resizes it and its labels for each entry.
    card = std::make_shared<ImageView>(Rect(15, 54, SW - 30, 111));
    card->image = Image::named("Tesmira.png");
    addSubview(card);
    timeLabel = std::make_shared<Label>(Rect((SW - 120) / 2, 17, 120, 30));
    timeLabel->backgroundColor = CustomMethod::sharedMethod().colorWithHexString("dcdcdd");
    timeLabel->textColor = Color::whiteColor();
    timeLabel->textAlignment = TextAlignment::Center;
    timeLabel->font = Font::system(13);
    timeLabel->cornerRadius = 6;
    timeLabel->clipsToBounds = true;
    addSubview(timeLabel);
    detailLabel = std::make_shared<Label>(Rect(10, 5, SW - 50, 78));
    detailLabel->backgroundColor = Color::clear();
    detailLabel->lineBreakMode = LineBreakMode::CharWrap;
    detailLabel->numberOfLines = 0;
    detailLabel->textColor = Color::rgb(76, 76, 73);
    detailLabel->font = Font::system(15);
    card->addSubview(detailLabel);
    nameLabel = std::make_shared<Label>(Rect(SW - 30 - 130, 88, 120, 20));
    nameLabel->backgroundColor = Color::clear();
    nameLabel->textAlignment = TextAlignment::Right;
    nameLabel->textColor = CustomMethod::sharedMethod().colorWithHexString("999999");
    nameLabel->font = Font::system(14);
    card->addSubview(nameLabel);
}

double EducationalLogCell::rowHeight(const EducationalLog& log) {
    // The sum is 54 above the card, 10 above the text, 8 between text and name, and 25 for the
    // 20-point name plus 5 below. A 40-point text, for example, gives 40 + 43 + 54 = 137.
    return static_cast<float>(log.contentSize.height + 10 + 8 + 25) + 54;
}

void EducationalLogCell::setLog(const EducationalLog& log) {
    const double SW = Screen::bounds().width();
    const double cardWidth = SW - 30;
    // A createTime that fails to convert shows an empty time pill.
    timeLabel->text = CustomMethod::sharedMethod().getDateStrFromDateStr(log.createTime).value_or("");
    detailLabel->text = log.content;
    nameLabel->text = log.creater;
    detailLabel->setFrame(Rect(10, 10, cardWidth - 20, log.contentSize.height));
    // The name sits 8 points below the text and ends 10 points before the card's right edge
    // (cardWidth − 130 + 120). The card ends 5 points below the name, so its height is text + 43,
    // which is rowHeight's sum less the 54 above.
    nameLabel->setFrame(Rect(cardWidth - 130, 10 + log.contentSize.height + 8, 120, 20));
    card->setFrame(Rect(15, 54, cardWidth, nameLabel->frame().maxY() + 5));
}

std::shared_ptr<EducationalLogController> EducationalLogController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<EducationalLogController>();
    screen->student = context.child;
    return screen;
}

void EducationalLogController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "教育日志";
    auto root = view();
    const Rect vf = root->frame();
    myTableView = std::make_shared<TableView>(
        Rect(0, 0, vf.width(), vf.height() - 44 - CustomMethod::sharedMethod().getCurrentHeight()));
    myTableView->separatorStyle = SeparatorStyle::None;
    myTableView->backgroundColor = Color::rgb(240, 240, 240);
    myTableView->dataSource = self<EducationalLogController>();
    myTableView->delegate = self<EducationalLogController>();
    myTableView->registerClass<EducationalLogCell>("cellid");
    root->addSubview(myTableView);

    PagedListSettings settings;
    settings.emptyText = "暂未发布教育日志";
    settings.emptyTextY = 50;
    settings.emptyFirstPageClears = true;
    const std::string classCode = student && student->classes ? student->classes->classCode : std::string();
    auto fetch =
        guarded<EducationalLogController>([classCode](EducationalLogController&, const Json& page,
                                                      std::function<void(PagedList<EducationalLog>::Result)> done) {
            ServerRequests::send(
                op::GETCLASSLOGS{.classCode = classCode,
                                 .pageNumber = ServerRequests::page(page),
                                 .parentCode = SignedInSession::shared()->parentCode()},
                [done](const ResultOf<op::GETCLASSLOGS>& r) {
                    using Result = PagedList<EducationalLog>::Result;
                    if (r.networkFailure()) return done(Result::networkFailure());
                    const auto& result = r.model();
                    // The network failure is checked before the model is read. Any reply that did
                    // not succeed becomes a refusal carrying its "RETURN_MSG".
                    if (!r.succeeded()) return done(Result::refused(result->returnMsg));
                    // A good reply without logs counts as an empty page.
                    done(Result::good(result->logs.value_or(std::vector<std::shared_ptr<EducationalLog>>{})));
                });
        });
    list = std::make_shared<PagedList<EducationalLog>>(settings, fetch);
    // The row count is ignored; the time is saved as "yyyy-MM-dd HH:mm:ss" and synchronized at
    // once.
    list->onFirstPageLoaded = [classCode](std::size_t) {
        UserDefaults::standard().setString("ClassLogRefeshLastTime_" + classCode,
                                           formatDate(platform::clock().now(), "yyyy-MM-dd HH:mm:ss"));
        UserDefaults::standard().synchronize();
    };
    makeHUD("", root);
    list->attach(myTableView, root, HUD);
    list->beginFirstLoad();
}

int EducationalLogController::numberOfRows(TableView&, int) {
    return static_cast<int>(list ? list->count() : 0);
}

double EducationalLogController::heightForRow(TableView&, IndexPath ip) {
    auto log = list->at(static_cast<std::size_t>(ip.row));
    // 97 is used for a row the list does not hold: the fixed parts of rowHeight with no text (43 +
    // 54).
    return log ? EducationalLogCell::rowHeight(*log) : 97;
}

std::shared_ptr<TableViewCell> EducationalLogController::cellForRow(TableView& table, IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<EducationalLogCell>(table.dequeueReusableCell("cellid", ip));
    if (auto log = list->at(static_cast<std::size_t>(ip.row)); log && cell) cell->setLog(*log);
    return cell;
}

void EducationalLogController::scrollViewDidScroll(ScrollView& sv) {
    // Both scroll callbacks go to the list for its refresh and load-more handling. Before
    // viewDidLoad there is no list, and they do nothing.
    if (list) list->scrollViewDidScroll(sv);
}

void EducationalLogController::scrollViewDidEndDragging(ScrollView& sv, bool) {
    if (list) list->scrollViewDidEndDragging(sv);
}
