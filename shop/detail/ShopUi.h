// Small pieces the shop's and the fees' screens share: labels, lines,
// server pictures, the signed-in parent's code, pushing a screen, and the
// one handling of a card-payment result.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/RootViewController.h"
#include "common/ServerRequests.h"
#include "platform/ui/UI.h"
#include "shop/PaymentNotices.h"

class OrderResult;

namespace shopdetail {

// A label with a clear background in the system font of `size`.
std::shared_ptr<platform::Label> label(platform::Rect frame, double size, platform::Color color,
                                       platform::TextAlignment alignment = platform::TextAlignment::Left);
// The thin separator picture "line01".
std::shared_ptr<platform::ImageView> line(platform::Rect frame);
// `colorWithHexString` of the shared helpers.
platform::Color hex(const std::string& text);
// Loads the server picture at `path` into `view`, `placeholder` until it comes.
void loadPicture(const std::shared_ptr<platform::ImageView>& view, const std::string& path,
                 const std::string& placeholder);
// The signed-in parent's code (sent as "parentCode" and "memberCode").
std::string parentCode();
// A merchant's header on `cell` of width `w`: logo, name and one line of text.
void addMerchantHeader(platform::View& cell, double w, const std::string& logo, const std::string& name,
                       const std::string& brief);
// A plain table cell without selection look and a white background.
std::shared_ptr<platform::TableViewCell> plainCell();

// A web page of the server ("L": an address, "R": an HTML text) on `from`'s
// stack, through the route table.
void openWebPage(platform::ViewController& from, const std::string& url, const std::string& html,
                 const std::string& type);

// What a card-payment result text means for the screen that started it.
enum class PaymentOutcome { Paid, Cancelled, Failed };
PaymentOutcome outcomeOf(const std::string& result);
// Shows the result's alert ("支付成功" with tag 10000 and `delegate`,
// "支付取消", or "支付结果：<text>") and returns its outcome.
PaymentOutcome showPaymentResult(const std::string& result, std::weak_ptr<platform::AlertViewDelegate> delegate);
inline constexpr int kPaidAlertTag = 10000;
// The transaction of a reply that opens a card payment ("SAVEPORDER",
// "PAYNOPAYORDER", "CREATEPAYRECORD"), or none after saying why on `screen`:
// a network failure, a refusal, or a success that carries no order (no
// transaction or order number), which is a failure too. With one, the
// overlay has gone.
std::shared_ptr<OrderResult> transactionToPay(RootViewController& screen,
                                              const ServerResult<std::shared_ptr<OrderResult>>& reply);
inline constexpr const char* kNoOrder = "未取得订单，支付未开始，请稍后再试";
// Said when a transaction comes while another card payment still waits.
inline constexpr const char* kPaymentWaiting = "上一笔支付尚未结束，请稍后再试";
// A fee, option or refund amount as the server's text, shown as sent when it
// is a plain decimal a school can charge (Money::fromText), else nothing.
std::string shownFee(const std::string& amount);
// Said when a price or fee is one no shop or school has: nothing is ordered
// or paid.
inline constexpr const char* kImplausibleAmount = "金额有误，支付未开始";
// The server's refusal of a paid notice as an order or fee shows it: the
// message, then the line that says to contact the school.
std::string refusalNote(const std::string& message);
// Tells the parent on `screen` what became of a payment's notice: kept for
// a later send, or refused with the server's reason (and still kept).
void tellNoticeAnswer(RootViewController& screen, const PaymentNotices::Answer& answer);

// The same, for the payment just made, where the parent reads it after the
// success alert: in that alert while it shows, else in an alert of its own.
void tellPaidNoticeAnswer(const PaymentNotices::Answer& answer);

// Said when the notice of a taken payment could not reach the server yet.
inline constexpr const char* kNoticeKept = "支付成功，正在等待服务器确认，稍后会自动重新通知";

}  // namespace shopdetail
