/*
 * Shows one fee project and lets the parent agree, pay or decline. FeeActions::of turns the
 * must-pay flag, the parent's answer, the order state and this screen's own facts into the buttons
 * of the action section. On load the screen listens for payment changes of this fee, resends
 * waiting payment notices and then fetches the details. The table exists only after that reply,
 * and reload() applies the local paid mark and any refusal note before redrawing. A tap goes
 * through sendRecord, which creates the pay record; for a payment, it then hands the transaction,
 * the claim and the prepared notice to PaymentNotices, whose callbacks and paymentResult update
 * the shown state.
 */
#include "shop/PaymentDetailViewController.h"

#include "common/Destinations.h"
#include "common/LogInResult.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/NotificationCenter.h"
#include "platform/Screen.h"
#include "platform/TextMetrics.h"
#include "shop/OrderViewController.h"
#include "shop/PaymentNotices.h"
#include "shop/ShopOperations.h"
#include "shop/detail/ShopUi.h"

using namespace platform;
using namespace shopdetail;

// Returns the buttons to draw as (position, title, enabled). Position 1 is the left frame, 2 the
// right and 3 the centred one in cellForRow; 1 is wired to decline, 2 and 3 to pay. The checks run
// in order, so a fee under way or awaiting the server shows a single disabled status unless its
// order state is already P.
std::vector<FeeActions::Shown> FeeActions::of(const std::string& isMust, const std::string& isAgree,
                                              const std::string& orderState, bool declinedHere, bool awaiting,
                                              bool paying) {
    if (paying && orderState != "P") return {{3, PaymentsUnderway::kPaying, false}};
    if (awaiting && orderState != "P") return {{3, PaymentNotices::kAwaiting, false}};
    // Final order states, namely paid (P), cancelled (C) and being handled (G), each replace any
    // action with one disabled status.
    auto closed = [&]() -> std::optional<Shown> {
        if (orderState == "P") return Shown{3, "已完成支付", false};
        if (orderState == "C") return Shown{3, "缴费已取消", false};
        if (orderState == "G") return Shown{3, "正在受理中", false};
        return std::nullopt;
    };
    // A compulsory fee never offers a decline: it is either closed or shows one enabled agree
    // button.
    if (isMust == "Y") {
        if (auto c = closed()) return {*c};
        return {{3, "同意缴费", true}};
    }
    // An optional fee with no answer yet gets decline on the left and agree on the right. For
    // example, isMust "N", isAgree "" and order state "" with nothing under way give both buttons,
    // enabled.
    if (isAgree.empty()) return {{1, "不同意缴费", true}, {2, "同意缴费", true}};
    // After a decline, only agreeing is offered.
    if (isAgree == "N") return {{3, "同意缴费", true}};
    if (isAgree == "Y") {
        if (orderState == "N" || orderState.empty()) {
            // If the parent declined on this screen, an agreed but unpaid fee offers one agree
            // button instead of decline and pay.
            if (declinedHere) return {{3, "同意缴费", true}};
            return {{1, "不同意缴费", true}, {2, "去支付", true}};
        }
        if (auto c = closed()) return {*c};
    }
    // Any other combination yields no buttons, such as an agreed fee with an order state outside
    // N, empty, P, C and G, or an answer other than Y or N.
    return {};
}

std::shared_ptr<PaymentDetailViewController> PaymentDetailViewController::withRoute(
    const RouteContext& context, const route::param::PaymentDetailViewController& parameters) {
    auto screen = std::make_shared<PaymentDetailViewController>();
    screen->stuCode = parameters.stuCode;
    screen->proCode = parameters.proCode;
    // The parent comes from the signed-in session; sendRecord falls back to parentCode() when it
    // is null.
    screen->parent = SignedInSession::shared()->parent;
    return screen;
}

PaymentDetailViewController::~PaymentDetailViewController() {
    // The observer was registered with this as its owner, so it is removed before the screen goes.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void PaymentDetailViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "缴费项目详情";
    // A payment of this fee, from any screen: shown here as it goes.
    NotificationCenter::defaultCenter().addObserver(
        PaymentsUnderway::kChanged,
        guarded<PaymentDetailViewController>([](PaymentDetailViewController& me, const Notification& n) {
            // Only changes to this screen's fee count. The paid flag, once set, is applied again
            // on every reload.
            auto item = PaymentsUnderway::itemOf(n);
            if (!item || !item->isFee(me.proCode, me.stuCode)) return;
            if (PaymentsUnderway::paidIn(n)) me.paidHere_ = true;
            me.reload();
        }),
        this);
    auto root = view();
    root->backgroundColor = Color::rgb(240, 240, 240);
    makeHUD("", root);
    // Notices of all payments still waiting for the server go out before this fee's own notice.
    PaymentNotices::resendPending();
    // Opening the fee sends its paid notice again, refused or not.
    PaymentNotices::resendFee(
        proCode, stuCode,
        guarded<PaymentDetailViewController>([](PaymentDetailViewController& me, const PaymentNotices::Answer& answer) {
            // Taken now: the fee is paid, whatever the project's reply said.
            if (answer.outcome == PaymentNotices::Outcome::Accepted) me.paidHere_ = true;
            // Until the details arrive, reload() returns at once, so an accepted answer only sets
            // the flag; the reload after the table is built applies it.
            me.reload();
        }));
    showProgress();
    ServerRequests::send(op::FINDPAYPROJECTDETAILS{.proCode = proCode, .stuCode = stuCode, .parentCode = parentCode()},
                         guarded<PaymentDetailViewController>(
                             [](PaymentDetailViewController& me, const ResultOf<op::FINDPAYPROJECTDETAILS>& r) {
                                 if (r.networkFailure()) return me.showMessage(kNetworkFailure);
                                 if (!r.succeeded()) return me.showMessage(r.message);
                                 auto project = r.model();
                                 // A good code without a project has nothing to show or pay.
                                 if (!project) return me.showMessage("暂无缴费项目");
                                 me.detailInfoResult = project;
                                 // The server's order state is kept apart, so a refused or failed
                                 // paid notice can restore it after the fee was marked paid
                                 // locally.
                                 me.serverOrderState_ = project->orderState;
                                 // The first option is preselected. With no options, myOption
                                 // stays empty and sendRecord refuses to act.
                                 if (!project->options.empty()) me.myOption = project->options.front();
                                 me.merchantCode = project->cardMerchantCode();
                                 auto root = me.view();
                                 me.myTableView = std::make_shared<TableView>(
                                     Rect(0, 0, root->frame().width(), Screen::bounds().height() - 64));
                                 auto footer = std::make_shared<View>(Rect());
                                 footer->backgroundColor = Color::clear();
                                 me.myTableView->setTableFooterView(footer);
                                 me.myTableView->separatorStyle = SeparatorStyle::None;
                                 me.myTableView->dataSource = me.self<PaymentDetailViewController>();
                                 me.myTableView->delegate = me.self<PaymentDetailViewController>();
                                 root->addSubview(me.myTableView);
                                 root->bringSubviewToFront(me.HUD.get());
                                 me.hideProgress();
                                 // Applies a paid mark or a stored refusal that arrived before the
                                 // table existed.
                                 me.reload();
                             }));
}

int PaymentDetailViewController::numberOfRows(TableView&, int section) {
    // The action section gains a second row, for the refusal note, only when a refusal is stored.
    if (section == 6) return refusal_.empty() ? 1 : 2;
    // The option list row exists only while the picker is open.
    return section == 2 && isOpen ? 2 : 1;
}

void PaymentDetailViewController::reload() {
    // Without a table the details are not loaded, so detailInfoResult may still be null.
    if (!myTableView) return;
    // A payment seen on this screen overrides the server's answer and state on every reload.
    if (paidHere_) {
        detailInfoResult->isagree = "Y";
        detailInfoResult->orderState = "P";
    }
    refusal_ = PaymentNotices::refusalOfFee(proCode, stuCode);
    myTableView->reloadData();
}

double PaymentDetailViewController::noteHeight() const {
    // The measure uses the note label's width, the table width less 20. The extra 10 is the gap
    // below the note, which cellForRow subtracts again for the label.
    return measureText(refusalNote(refusal_), Font::system(13), Size(myTableView->frame().width() - 20, 10000)).height +
           10;
}

void PaymentDetailViewController::setBusy(bool busy) {
    // The reload redraws the action buttons, whose enabled state reads busy_.
    busy_ = busy;
    reload();
}

double PaymentDetailViewController::heightForRow(TableView&, IndexPath ip) {
    switch (ip.section) {
        case 0:
            return measureText(detailInfoResult->prjDesc, Font::system(15), Size(300, 10000), LineBreakMode::CharWrap)
                       .height +
                   50;
        case 2:
            // The option list is 40 per option plus 10, matching buttons at y 10 + 40·i that are
            // 30 tall; three options give 130.
            return ip.row == 0 ? 45 : 40.0 * static_cast<double>(detailInfoResult->options.size()) + 10;
        case 6:
            // A height of 100 holds the 45-tall buttons placed at y 30.
            return ip.row == 0 ? 100 : noteHeight();
        default:
            return 45;
    }
}

std::shared_ptr<TableViewCell> PaymentDetailViewController::cellForRow(TableView& table, IndexPath ip) {
    const double w = table.frame().width();
    auto cell = plainCell();
    // Adds a grey title on the left and a right-aligned value, and returns the value label so the
    // caller can move it.
    auto titleAndValue = [&](const char* title, const std::string& value) {
        auto t = label(Rect(10, 10, 70, 30), 16, hex("999999"));
        t->text = title;
        cell->addSubview(t);
        auto v = label(Rect(90, 10, w - 100, 30), 15, hex("4C4C4C"), TextAlignment::Right);
        v->text = value;
        cell->addSubview(v);
        return v;
    };
    switch (ip.section) {
        case 0: {
            auto heading = label(Rect(10, 8, 300, 30), 16, hex("4C4C4C"));
            heading->text = "尊敬的家长：";
            cell->addSubview(heading);
            auto notice = label(Rect(10, 40, w - 20, heightForRow(table, ip) - 50), 14, hex("999999"));
            notice->numberOfLines = 0;
            notice->lineBreakMode = LineBreakMode::CharWrap;
            notice->text = detailInfoResult->prjDesc;
            cell->addSubview(notice);
            break;
        }
        case 1: {
            cell->backgroundColor = Color::rgb(245, 245, 247);
            auto l = label(Rect(10, 10, 150, 30), 16, hex("97D16C"));
            l->text = "缴费信息:";
            cell->addSubview(l);
            break;
        }
        case 2:
            if (ip.row == 0) {
                auto v = titleAndValue("缴费项目",
                                       myOption ? myOption->optName + ":" + shownFee(myOption->amount) + "元" : "");
                // With several options, the value shifts left to leave room for the arrow, whose
                // image follows isOpen.
                if (detailInfoResult->options.size() > 1) {
                    v->setFrame(Rect(w - 240, 10, 200, 30));
                    auto arrow = std::make_shared<ImageView>(Rect(w - 30, 18, 14, 14));
                    arrow->image = Image::named(isOpen ? "下箭头.png" : "又箭头.png");
                    cell->addSubview(arrow);
                }
            } else {
                cell->backgroundColor = Color::rgb(240, 240, 240);
                const auto& options = detailInfoResult->options;
                for (std::size_t i = 0; i < options.size(); ++i) {
                    auto b = std::make_shared<Button>(Rect(10, 10 + 40.0 * static_cast<double>(i), 290, 30));
                    b->tag = static_cast<int>(100000 + i);
                    auto mark = std::make_shared<ImageView>(Rect(0, 5, 20, 20));
                    // Options are matched by optCode, so the copy held in myOption still marks its
                    // entry.
                    const bool chosen = myOption && myOption->optCode == options[i].optCode;
                    mark->image = Image::named(chosen ? "green_selected" : "green_nonSelected");
                    b->addSubview(mark);
                    auto text = label(Rect(25, 0, 260, 30), 14, hex("6E6E6E"));
                    text->text = options[i].optName + ":" + shownFee(options[i].amount);
                    b->addSubview(text);
                    b->accessibilityLabel = options[i].optName;
                    // The index is captured rather than the option, and chooseOption checks it
                    // against the current list.
                    b->addAction(guarded<PaymentDetailViewController>(
                                     [i](PaymentDetailViewController& me, Control&) { me.chooseOption(i); }),
                                 TouchUpInside);
                    cell->addSubview(b);
                }
            }
            break;
        case 3:
            titleAndValue("缴费账户", detailInfoResult->account.accName);
            break;
        case 4:
            titleAndValue("支付方式", "银联手机支付");
            break;
        case 5: {
            auto l = label(Rect(10, 10, w - 20, 30), 14, hex("999999"));
            l->text = "温馨提示：部分缴费账户支持多种缴费方式哦";
            cell->addSubview(l);
            break;
        }
        default: {
            cell->backgroundColor = Color::clear();
            if (ip.row == 1) {
                // The server refused the paid notice: its words, and whom to ask.
                auto note = label(Rect(10, 0, w - 20, noteHeight() - 10), 13, Color::red());
                note->numberOfLines = 0;
                note->text = refusalNote(refusal_);
                cell->addSubview(note);
                break;
            }
            // Frames for positions 1 (left), 2 (right) and 3 (centred), picked by the position
            // less one.
            const Rect frames[] = {Rect(20, 30, 130, 45), Rect(w - 150, 30, 130, 45), Rect((w - 130) / 2, 30, 130, 45)};
            const auto state = PaymentsUnderway::ofFee(proCode, stuCode);
            for (const auto& shown : FeeActions::of(
                     detailInfoResult->ismust, detailInfoResult->isagree, detailInfoResult->orderState, declinedHere,
                     state == PaymentsUnderway::State::Awaiting, state == PaymentsUnderway::State::Paying)) {
                auto b = std::make_shared<Button>(frames[shown.button - 1]);
                b->backgroundColor = hex("97D16C");
                b->cornerRadius = 5;
                b->titleLabel()->font = Font::system(16);
                b->setTitle(shown.title);
                // While busy, every button is disabled, whatever FeeActions allows.
                b->enabled = shown.enabled && !busy_;
                // Only position 1 declines; both other positions pay.
                if (shown.button == 1)
                    b->addTarget(self<PaymentDetailViewController>(), &PaymentDetailViewController::declineAction,
                                 TouchUpInside);
                else
                    b->addTarget(self<PaymentDetailViewController>(), &PaymentDetailViewController::payAction,
                                 TouchUpInside);
                cell->addSubview(b);
            }
            break;
        }
    }
    return cell;
}

void PaymentDetailViewController::didSelectRow(TableView& table, IndexPath ip) {
    table.deselectRow(ip, true);
    // Only the first row toggles the list, and only when there is more than one option to pick
    // from.
    if (ip.section == 2 && ip.row == 0 && detailInfoResult->options.size() > 1) {
        isOpen = !isOpen;
        table.reloadData();
    }
}

void PaymentDetailViewController::chooseOption(std::size_t index) {
    // The index comes from a button built earlier, so it is checked against the options held now.
    if (!detailInfoResult || index >= detailInfoResult->options.size()) return;
    myOption = detailInfoResult->options[index];
    myTableView->reloadData();
}

void PaymentDetailViewController::declineAction() {
    sendRecord("N");
}

void PaymentDetailViewController::payAction() {
    sendRecord("Y");
}

// The checks run in this order: details loaded, an option chosen, no record in flight, a plausible
// amount, and no payment of this fee under way on any screen. Every failed check except busy and
// missing details shows a message, and a failed check sends nothing.
void PaymentDetailViewController::sendRecord(const std::string& isagree) {
    if (!detailInfoResult) return;
    if (!myOption) {
        showMessage("该项目暂无缴费选项");
        return;
    }
    if (busy_) return;  // one record per tap sequence, until its payment ends
    // A fee that is no plain amount or none a school charges (shown without
    // its amount, or empty) is neither paid nor declined.
    if (!Money::fromText(myOption->amount).plausible()) {
        showMessage(kImplausibleAmount);
        return;
    }
    // One payment per fee, whichever screen started it: none is declined or
    // paid again while it is under way or awaits the server.
    if (PaymentsUnderway::ofFee(proCode, stuCode) != PaymentsUnderway::State::None) {
        showMessage(kPaymentWaiting);
        return;
    }
    // Only a payment claims the fee; a decline sends its record without a claim.
    if (isagree == "Y") claim_ = PaymentsUnderway::claim(PaidItem::fee(proCode, stuCode));
    setBusy(true);
    showProgress("正在提交数据...");
    // The notice of this record's payment, made now: it tells the server the
    // amount of the option this record asked for, whatever option the
    // screen shows when the reply comes (the reply only adds its number).
    op::PAYNOTICE notice{.orderNum = "",
                         .merchantCode = merchantCode,
                         .proCode = proCode,
                         .orderAmount = myOption->amount,
                         .stuCode = stuCode,
                         .parentCode = parent ? parent->parentCode : parentCode()};
    ServerRequests::send(
        op::CREATEPAYRECORD{.amount = myOption->amount,
                            .stuCode = stuCode,
                            .isagree = isagree,
                            .orderDesc = absent,
                            .optCode = myOption->optCode,
                            .proCode = proCode,
                            .payType = "YL",
                            .parentCode = parentCode()},
        guarded<PaymentDetailViewController>(
            [isagree, notice](PaymentDetailViewController& me, const ResultOf<op::CREATEPAYRECORD>& r) {
                // A decline or any failed reply releases the claim and the buttons at once. A
                // successful payment record keeps both for the payment that follows.
                if (isagree == "N" || !r.succeeded()) {
                    me.claim_.reset();
                    me.setBusy(false);
                }
                if (r.refused()) {
                    me.showMessage(r.message);
                    // When the server reports the project closed, the screen leaves after 0.8
                    // seconds, and the pending call is kept in leave_.
                    if (r.closed())
                        me.leave_ =
                            callAfter(0.8, me.guarded<PaymentDetailViewController>([](PaymentDetailViewController& s) {
                                if (auto nav = s.navigationController()) nav->popViewController(true);
                            }));
                    return;
                }
                if (isagree == "N") {
                    if (r.networkFailure()) return me.showMessage(kNetworkFailure);
                    // The decline shows once the server has it.
                    me.payResult = r.model();
                    me.detailInfoResult->isagree = isagree;
                    me.hideProgress();
                    // Marks the decline for FeeActions, which then offers only agree if the answer
                    // later turns to Y without payment.
                    me.declinedHere = true;
                    me.myTableView->reloadData();
                    NotificationCenter::defaultCenter().post(
                        OrderViewController::kPayPost,
                        // Held weakly: the notice names the screen that paid.
                        std::any(std::weak_ptr<ViewController>(me.self<PaymentDetailViewController>())));
                    return;
                }
                // transactionToPay yields the record for the payment, or null, in which case the
                // claim and the buttons are released.
                auto record = transactionToPay(me, r);
                if (!record) {
                    me.claim_.reset();
                    return me.setBusy(false);
                }
                me.payResult = record;
                me.detailInfoResult->isagree = isagree;
                auto paid = notice;
                // The prepared notice takes only the record's order number from the reply.
                paid.orderNum = record->orderNum;
                // The pay buttons stay inactive until the payment's result.
                const bool started = PaymentNotices::startPayment(
                    {.tn = record->tn,
                     .mode = record->mode,
                     .screen = me.className(),
                     .notice = ServerRequests::request(paid),
                     .orderCode = {},
                     .claim = std::move(me.claim_),
                     .receiver = me.self<PaymentDetailViewController>(),
                     .noticeDone = me.guarded<PaymentDetailViewController>(
                         [](PaymentDetailViewController& screen, const PaymentNotices::Answer& answer) {
                             // After the answer is reported, the order state returns to the
                             // server's unless the notice was accepted; a set paidHere_ still
                             // forces paid when reload runs.
                             tellNoticeAnswer(screen, answer);
                             // Paid here, not yet on the server: the fee awaits it.
                             if (answer.outcome != PaymentNotices::Outcome::Accepted)
                                 screen.detailInfoResult->orderState = screen.serverOrderState_;
                             screen.reload();
                         }),
                     .postsPayPost = true,
                     .sender = me.self<PaymentDetailViewController>()});
                // If the payment does not start, the buttons come back and the waiting message
                // shows.
                if (!started) {
                    me.setBusy(false);
                    me.showMessage(kPaymentWaiting);
                }
            }));
}

// The notice and "NotificationPayPost" are the payment ledger's
// (PaymentNotices), which hears the result first.
void PaymentDetailViewController::paymentResult(const std::string& result) {
    // busy_ is set directly, so the single reload at the end redraws the buttons.
    busy_ = false;
    // The result alert's delegate.
    if (showPaymentResult(result, std::weak_ptr<AlertViewDelegate>(self<PaymentDetailViewController>())) ==
        PaymentOutcome::Paid) {
        detailInfoResult->isagree = "Y";
        detailInfoResult->orderState = "P";
    }
    reload();
}

void PaymentDetailViewController::alertViewClickedButton(AlertView& alert, int index) {
    // Only the first button of the paid alert leaves the screen; other alerts and buttons do
    // nothing.
    if (alert.tag == kPaidAlertTag && index == 0)
        if (auto nav = navigationController()) nav->popViewController(true);
}
