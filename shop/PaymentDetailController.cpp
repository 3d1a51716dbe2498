/*
 * Shows one paid fee project read-only. It fetches the project's details once on load, then builds
 * a grouped table whose sections are the school's notice, the payment and one block per refund.
 * Only that reply creates the table and fills detailInfoResult, and numberOfSections reports zero
 * until then, so every other data-source method runs with a project present. Row counts, titles
 * and heights are fixed per section, and only the last section carries the refund footer note.
 */
#include "shop/PaymentDetailController.h"

#include "common/Destinations.h"
#include "common/ServerRequests.h"
#include "platform/Screen.h"
#include "platform/TextMetrics.h"
#include "shop/ShopOperations.h"
#include "shop/detail/ShopUi.h"

using namespace platform;
using namespace shopdetail;

std::shared_ptr<PaymentDetailController> PaymentDetailController::withRoute(
    const RouteContext& context, const route::param::PaymentDetailController& parameters) {
    auto screen = std::make_shared<PaymentDetailController>();
    screen->stuCode = parameters.stuCode;
    screen->proCode = parameters.proCode;
    return screen;
}

void PaymentDetailController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "缴费项目详情";
    auto root = view();
    root->backgroundColor = Color::rgb(240, 240, 240);
    makeHUD("", root);
    showProgress();
    ServerRequests::send(
        op::FINDPAYPROJECTDETAILS{.proCode = proCode, .stuCode = stuCode, .parentCode = parentCode()},
        guarded<PaymentDetailController>([](PaymentDetailController& me, const ResultOf<op::FINDPAYPROJECTDETAILS>& r) {
            // Each failure returns before the table exists, so the screen keeps only the HUD and
            // the message.
            if (r.networkFailure()) return me.showMessage(kNetworkFailure);
            if (!r.succeeded()) return me.showMessage(r.message);
            me.detailInfoResult = r.model;
            // A successful reply with no project is reported as a missing project and likewise
            // builds no table.
            if (!me.detailInfoResult) return me.showMessage("暂无缴费项目");
            auto root = me.view();
            me.myTableView = std::make_shared<TableView>(
                Rect(0, 0, root->frame().width(), Screen::bounds().height() - 64), TableViewStyle::Grouped);
            me.myTableView->dataSource = me.self<PaymentDetailController>();
            me.myTableView->delegate = me.self<PaymentDetailController>();
            me.myTableView->allowsSelection = false;
            root->addSubview(me.myTableView);
            // The table is added above the HUD, so the HUD is raised again to stay visible until
            // the next line hides it.
            root->bringSubviewToFront(me.HUD.get());
            me.hideProgress();
        }));
}

int PaymentDetailController::numberOfSections(TableView&) {
    // Zero sections until the details arrive. After that come the notice, the payment, and one
    // section per refund: two refunds give 4 sections, with sections 2 and 3 showing payRefunds[0]
    // and payRefunds[1].
    return detailInfoResult ? 2 + static_cast<int>(detailInfoResult->payRefunds.size()) : 0;
}

int PaymentDetailController::numberOfRows(TableView&, int section) {
    // These counts match the title tables in cellForRow: 6 payment rows and 4 rows per refund
    // section.
    return section == 0 ? 1 : section == 1 ? 6 : 4;
}

double PaymentDetailController::heightForRow(TableView&, IndexPath ip) {
    // The notice is measured at a width of 300 with character wrap. The extra 50 covers the
    // heading and the notice's offset of 40 plus 10 below, so text measuring 60 gives a row of
    // 110.
    if (ip.section == 0)
        return measureText(detailInfoResult->prjDesc, Font::system(15), Size(300, 10000), LineBreakMode::CharWrap)
                   .height +
               50;
    return 50;
}

double PaymentDetailController::heightForFooter(TableView& table, int section) {
    // Only the last section gets the 80-point footer: the final refund, or the payment when there
    // are no refunds. The other sections get a near-zero height.
    return section == numberOfSections(table) - 1 ? 80 : 0.01;
}

std::shared_ptr<View> PaymentDetailController::viewForFooter(TableView& table, int section) {
    // A footer view is made only for the section that heightForFooter sizes at 80.
    if (section != numberOfSections(table) - 1) return nullptr;
    auto footer = std::make_shared<View>(Rect(0, 0, table.frame().width(), 80));
    auto note = label(Rect(10, 0, table.frame().width() - 20, 80), 13, hex("999999"));
    note->numberOfLines = 0;
    note->text =
        "温馨提示：退款金额直接返还到支付的银行卡，不同的银行到账时间不同，通常最晚7个工作日到账，详情请咨询发卡行";
    footer->addSubview(note);
    return footer;
}

std::shared_ptr<TableViewCell> PaymentDetailController::cellForRow(TableView& table, IndexPath ip) {
    const double w = table.frame().width();
    auto cell = plainCell();
    if (ip.section == 0) {
        auto heading = label(Rect(10, 8, 300, 30), 16, hex("4C4C4C"));
        heading->text = "尊敬的家长：";
        cell->addSubview(heading);
        // The label's height is the row height less the 50 added in heightForRow, which is exactly
        // the measured text height.
        auto notice = label(Rect(10, 40, w - 20, heightForRow(table, ip) - 50), 14, hex("999999"));
        notice->numberOfLines = 0;
        notice->lineBreakMode = LineBreakMode::CharWrap;
        notice->text = detailInfoResult->prjDesc;
        cell->addSubview(notice);
        return cell;
    }
    static const char* const payTitles[] = {"缴费信息", "缴费项目", "缴费账户", "支付方式", "支付时间", "交易编号"};
    static const char* const refundTitles[] = {"退费信息", "退费金额", "退费时间", "退费编号"};
    // Clamping keeps the index inside the six payment titles or the four refund titles, whatever
    // row is asked for.
    const int row = std::clamp(ip.row, 0, ip.section == 1 ? 5 : 3);
    auto t = label(Rect(10, 10, 70, 30), 16, hex("999999"));
    t->text = ip.section == 1 ? payTitles[row] : refundTitles[row];
    cell->addSubview(t);
    auto v = label(Rect(90, 10, w - 100, 30), 15, hex("4C4C4C"), TextAlignment::Right);
    cell->addSubview(v);
    const auto& p = *detailInfoResult;
    if (ip.section == 1) {
        const std::string values[] = {"已支付",          p.prjName + ":" + shownFee(p.amount) + "元",
                                      p.account.accName, "手机银联支付",
                                      p.payTime,         p.orderNum};
        v->text = values[row];
        // Only the state row is coloured green.
        if (row == 0) v->textColor = Color::rgb(108, 207, 90);
        return cell;
    }
    // Refund sections start at 2, so section 2 shows payRefunds[0].
    const auto& refund = p.payRefunds[static_cast<std::size_t>(ip.section - 2)];
    switch (row) {
        case 0:
            v->text = refund.refStates == "Y"   ? "已退款"
                      : refund.refStates == "I" ? "退款中"
                      : refund.refStates == "N" ? "未退款"
                                                : "";
            v->textColor = Color::rgb(108, 207, 90);
            break;
        case 1:
            v->text = shownFee(refund.amount) + "元";
            break;
        case 2:
            v->text = refund.refTime;
            break;
        default:
            v->text = refund.refOrderNum;
            break;
    }
    return cell;
}
