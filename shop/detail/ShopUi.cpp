/*
 * Builds the small views, colours, pictures and screen pushes that the shop's and fees' screens
 * share. It also turns a card-payment result or a payment reply into what the parent sees.
 * showPaymentResult maps the result text through outcomeOf and shows one alert. For a success it
 * keeps a weak reference to that alert in paidAlert. tellPaidNoticeAnswer reads that reference
 * later, so it must come after showPaymentResult for its answer to land in the success alert.
 */
#include "shop/detail/ShopUi.h"

#include "common/CustomMethod.h"
#include "common/Destinations.h"
#include "common/Router.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/Log.h"
#include "shop/ShopModels.h"

using namespace platform;

namespace shopdetail {

std::shared_ptr<Label> label(Rect frame, double size, Color color, TextAlignment alignment) {
    auto l = std::make_shared<Label>(frame);
    l->backgroundColor = Color::clear();
    l->font = Font::system(size);
    l->textColor = color;
    l->textAlignment = alignment;
    return l;
}

std::shared_ptr<ImageView> line(Rect frame) {
    auto v = std::make_shared<ImageView>(frame);
    v->image = Image::named("line01");
    return v;
}

Color hex(const std::string& text) {
    return CustomMethod::sharedMethod().colorWithHexString(text);
}

// When the path is empty or the shared helpers make no address of it, the placeholder is set at
// once and the cache is never asked; otherwise the cache gets the resolved address together with
// the placeholder.
void loadPicture(const std::shared_ptr<ImageView>& view, const std::string& path, const std::string& placeholder) {
    auto url = CustomMethod::sharedMethod().getUrlPathFromStr(path);
    if (path.empty() || !url) {
        view->image = Image::named(placeholder);
        return;
    }
    ImageCache::shared().setImage(view, *url, placeholder);
}

std::string parentCode() {
    return SignedInSession::shared()->parentCode();
}

void addMerchantHeader(View& cell, double w, const std::string& logo, const std::string& name,
                       const std::string& brief) {
    auto picture = std::make_shared<ImageView>(Rect(15, 10, 60, 60));
    picture->cornerRadius = 5;
    picture->clipsToBounds = true;
    picture->contentMode = ContentMode::ScaleAspectFill;
    loadPicture(picture, logo, "moren3.png");
    cell.addSubview(picture);
    auto title = label(Rect(100, 10, w - 130, 25), 16, hex("4C4C49"));
    title->text = name;
    cell.addSubview(title);
    auto line = label(Rect(100, 35, w - 130, 40), 14, hex("999999"));
    line->numberOfLines = 0;
    line->text = brief;
    cell.addSubview(line);
}

std::shared_ptr<TableViewCell> plainCell() {
    auto cell = std::make_shared<TableViewCell>(CellStyle::Default);
    cell->selectionStyle = CellSelectionStyle::None;
    cell->backgroundColor = Color::whiteColor();
    return cell;
}

void openWebPage(ViewController& from, const std::string& url, const std::string& html, const std::string& type) {
    std::string address = url;
    // Only an "L" address that is non-empty and does not already begin with "http" is resolved. It
    // is kept as given when resolving yields nothing, and "R" pages and full addresses pass
    // unchanged.
    if (type == "L" && !url.empty() && url.rfind("http", 0) != 0)
        address = CustomMethod::sharedMethod().getUrlPathFromStr(url).value_or(url);
    from.pushNext(
        Router::shared().screenFor(route::AdViewController, {}, {.urlStr = address, .htmlStr = html, .type = type}));
}

std::string shownFee(const std::string& amount) {
    return Money::fromText(amount).plausible() ? amount : std::string();
}

PaymentOutcome outcomeOf(const std::string& result) {
    // Only the exact texts "success" and "cancel" count. Any other text, the empty one too, is a
    // failure, and showPaymentResult then shows that text after "支付结果：".
    if (result == "success") return PaymentOutcome::Paid;
    if (result == "cancel") return PaymentOutcome::Cancelled;
    return PaymentOutcome::Failed;
}

namespace {

// The last success alert, while it shows: what becomes of its notice is
// said in it.
std::weak_ptr<AlertView>& paidAlert() {
    // It is a function-local static, so it lasts the whole run. Being weak, it does not keep the
    // alert alive and expires once the alert is released.
    static std::weak_ptr<AlertView> alert;
    return alert;
}

}  // namespace

PaymentOutcome showPaymentResult(const std::string& result, std::weak_ptr<AlertViewDelegate> delegate) {
    PaymentOutcome outcome = outcomeOf(result);
    std::shared_ptr<AlertView> alert;
    switch (outcome) {
        case PaymentOutcome::Paid:
            alert = std::make_shared<AlertView>("提示", "支付成功", std::move(delegate), "确定");
            alert->tag = kPaidAlertTag;
            paidAlert() = alert;
            break;
        case PaymentOutcome::Cancelled:
            alert = std::make_shared<AlertView>("提示", "支付取消", std::weak_ptr<AlertViewDelegate>(), "确定");
            break;
        case PaymentOutcome::Failed:
            alert =
                std::make_shared<AlertView>("提示", "支付结果：" + result, std::weak_ptr<AlertViewDelegate>(), "确定");
            break;
    }
    alert->show();
    return outcome;
}

std::shared_ptr<OrderResult> transactionToPay(RootViewController& screen,
                                              const ServerResult<std::shared_ptr<OrderResult>>& reply) {
    // A network failure is checked before the server's verdict, so it shows the fixed network text
    // rather than a reply message.
    if (reply.networkFailure()) {
        screen.showMessage(RootViewController::kNetworkFailure);
        return nullptr;
    }
    if (!reply.succeeded()) {
        screen.showMessage(reply.message);
        return nullptr;
    }
    const auto& result = reply.model();
    // A reply the server accepted whose model is null or lacks either number is logged with what
    // it held (empty texts for a null model) and treated as a failure.
    if (!result || result->tn.empty() || result->orderNum.empty()) {
        platform::log("A payment reply without an order: tn \"" + (result ? result->tn : std::string()) +
                      "\", orderNum \"" + (result ? result->orderNum : std::string()) + "\"");
        screen.showMessage(kNoOrder);
        return nullptr;
    }
    screen.hideProgress();
    return result;
}

std::string refusalNote(const std::string& message) {
    return message + "\n" + PaymentNotices::kContactSchool;
}

void tellPaidNoticeAnswer(const PaymentNotices::Answer& answer) {
    std::string said;
    // Kept gives the waiting text. Refused gives a text only when the server sent a message, with
    // "支付成功" on a line of its own before it. Any other answer leaves said empty and nothing is
    // shown.
    if (answer.outcome == PaymentNotices::Outcome::Kept) said = kNoticeKept;
    if (answer.outcome == PaymentNotices::Outcome::Refused && !answer.message.empty())
        said = std::string("支付成功\n") + refusalNote(answer.message);
    if (said.empty()) return;
    auto alert = paidAlert().lock();
    // If the success alert was dismissed or never shown, the pointer is expired or the alert
    // hidden, so the answer opens an alert of its own.
    if (alert && alert->isVisible()) {
        alert->message = said;
        return;
    }
    std::make_shared<AlertView>("提示", said, std::weak_ptr<AlertViewDelegate>(), "确定")->show();
}

void tellNoticeAnswer(RootViewController& screen, const PaymentNotices::Answer& answer) {
    if (answer.outcome == PaymentNotices::Outcome::Kept) screen.showMessage(kNoticeKept, 2.0);
    if (answer.outcome == PaymentNotices::Outcome::Refused && !answer.message.empty())
        screen.showMessage(refusalNote(answer.message), 2.0);
}

}  // namespace shopdetail
