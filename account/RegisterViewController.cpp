/*
 * Builds the first registration step and drives it through two server round trips. initUI lays out
 * the phone field, the code field, the code button and "下一步", and makes the progress overlay that
 * both requests reuse. The code button checks the phone, starts the countdown and sends the code
 * request. Its reply fills sessionId, which the check in nextStepAction sends with the typed code.
 * The countdown timer hands each tick to the main loop tagged with countdownGeneration_, and
 * stopCountDown bumps that number so ticks from an earlier timer are ignored.
 */
#include "account/RegisterViewController.h"

#include <cstdio>

#include "account/AccountOperations.h"
#include "account/FinishRegisterViewController.h"
#include "account/detail/AccountSupport.h"
#include "common/ServerOperations.h"
#include "common/ServerRequests.h"
#include "platform/RunLoop.h"

#include "account/LoginViewController.h"

using namespace platform;

namespace {
constexpr const char* kCodeTitle = "获取验证码";
}

RegisterViewController::~RegisterViewController() {
    // A countdown still running ends with its screen.
    if (_timer) _timer->cancel();
}

void RegisterViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    initUI();
}

void RegisterViewController::initUI() {
    auto root = view();
    double W = root->bounds().width();
    // Grey background, the title and a "返回" item wired to back.
    account::setUpFormScreen(*this, "新用户注册", &RegisterViewController::back);

    auto delegate = self<RegisterViewController>();
    telField = account::addBoxedField(root, Rect(15, 20, W - 30, 40), "请输入手机号", KeyboardType::DecimalPad);
    telField->delegate = delegate;
    yanZhengMa_field =
        account::addBoxedField(root, Rect(15, 80, W - 150, 40), "请输入验证码", KeyboardType::DecimalPad);
    yanZhengMa_field->delegate = delegate;

    yanzhengBtn = std::make_shared<Button>(Rect(W - 125, 80, 110, 40));
    yanzhengBtn->setBackgroundImage(Image::named("button_bg"));
    yanzhengBtn->setTitle(kCodeTitle);
    yanzhengBtn->titleLabel()->font = Font::system(14);
    yanzhengBtn->alpha = 0.5;
    yanzhengBtn->addTarget(delegate, &RegisterViewController::yanzhengmaAction, TouchUpInside);
    root->addSubview(yanzhengBtn);

    auto next = account::addWideButton(root, Rect(15, 145, W - 30, 44), "下一步");
    next->addTarget(delegate, &RegisterViewController::nextStepAction, TouchUpInside);

    // The overlay starts with empty text; getSecurityCode and nextStepAction show it, and it
    // carries their messages.
    makeHUD("", root);
}

void RegisterViewController::yanzhengmaAction() {
    // Only emptiness is checked. An empty phone opens an alert and starts neither the countdown
    // nor the request.
    if (telField->text.empty()) {
        auto alert = std::make_shared<AlertView>("", "手机号不能为空", self<RegisterViewController>(), "确定");
        alert->show();
        return;
    }
    // The countdown starts before the request so the button locks at once; a network failure in
    // the reply stops it again.
    getYanZhengMaCountDown();
    getSecurityCode();
}

void RegisterViewController::getYanZhengMaCountDown() {
    // Stopping first cancels any earlier timer and bumps the generation, so the number captured on
    // the next line belongs to this countdown alone.
    stopCountDown();
    unsigned generation = countdownGeneration_;
    auto ended = guarded(&RegisterViewController::countDownEnded);
    auto tick = guarded(&RegisterViewController::countDownTick);
    // The counter lives with the handler and is touched only on the timer's thread.
    auto counter = std::make_shared<int>(kCountdownSeconds);
    // Starting from 60, ticks show 60, 59 … 1, decrementing after each. The run that finds 0
    // cancels the timer and posts the end instead of a tick.
    _timer = BackgroundTimer::start(0, 1.0, [ended, tick, generation, counter](BackgroundTimer& timer) {
        if (*counter <= 0) {
            timer.cancel();
            postToMain([ended, generation] { ended(generation); });
            return;
        }
        // The value is copied before the decrement, so the posted closure carries the number meant
        // for display rather than reading the shared counter later.
        int seconds = *counter;
        postToMain([tick, generation, seconds] { tick(generation, seconds); });
        --*counter;
    });
}

void RegisterViewController::countDownTick(unsigned generation, int seconds) {
    // A tick from a stopped or replaced timer carries an old generation and is dropped.
    if (generation != countdownGeneration_) return;
    char number[16];
    // "%.2d" pads to two digits, so 5 shows as "05" and 60 as "60".
    std::snprintf(number, sizeof number, "%.2d", seconds);
    yanzhengBtn->setTitle(std::string(number) + "秒后重新发送");
    // Re-disabling on every tick keeps the button locked until stopCountDown frees it.
    yanzhengBtn->userInteractionEnabled = false;
}

void RegisterViewController::countDownEnded(unsigned generation) {
    if (generation != countdownGeneration_) return;
    stopCountDown();
}

void RegisterViewController::stopCountDown() {
    // The bump comes before the cancel, so anything the old timer already posted fails the
    // generation check.
    ++countdownGeneration_;
    if (_timer) {
        _timer->cancel();
        _timer.reset();
    }
    // This also runs at the start of every countdown, just before the first tick replaces the
    // title.
    yanzhengBtn->setTitle(kCodeTitle);
    yanzhengBtn->userInteractionEnabled = true;
}

void RegisterViewController::resignFields() {
    telField->resignFirstResponder();
    yanZhengMa_field->resignFirstResponder();
}

void RegisterViewController::getSecurityCode() {
    resignFields();
    HUD->show(true);
    ServerRequests::send(op::SENDSECURITYCODECHECK{.mobilePhone = telField->text},
                         guarded<RegisterViewController>(
                             [](RegisterViewController& screen, const ResultOf<op::SENDSECURITYCODECHECK>& reply) {
                                 // On a network failure sessionId keeps its earlier value, and the
                                 // button is freed for a retry.
                                 if (reply.networkFailure()) {
                                     screen.showMessage(kNetworkFailure, 1.0);
                                     screen.stopCountDown();
                                     return;
                                 }
                                 // The id is stored before the success check, so a failed reply
                                 // also replaces an earlier id. On a server failure the countdown
                                 // keeps running.
                                 screen.sessionId = reply.model();
                                 if (reply.succeeded())
                                     screen.hideProgress();
                                 else
                                     screen.showMessage(reply.message, 1.0);
                             }));
}

void RegisterViewController::nextStepAction() {
    resignFields();
    // The overlay is shown before validation because the empty-field messages appear in it; the
    // phone is checked before the code.
    HUD->show(true);
    if (telField->text.empty()) {
        showMessage("手机号不能为空", 1.0);
        return;
    }
    if (yanZhengMa_field->text.empty()) {
        showMessage("请输入验证码", 1.0);
        return;
    }
    showProgress("");
    // The session id goes even before any code reply came, as the empty text.
    std::string phone = telField->text;
    ServerRequests::send(
        op::CHECKVERIFYCODE{
            .verifyCode = yanZhengMa_field->text, .mobilePhone = phone, .sessionId = sessionId.value_or("")},
        guarded<RegisterViewController>([phone](RegisterViewController& screen, const ServerReply& reply) {
            // On either failure the countdown is left running, so the code button stays locked.
            if (reply.networkFailure()) return screen.showMessage(kNetworkFailure, 1.0);
            if (!reply.succeeded()) return screen.showMessage(reply.message, 1.0);
            screen.hideProgress();
            // The countdown stops before the push, so the button is free if the user comes back.
            screen.stopCountDown();
            auto finish = std::make_shared<FinishRegisterViewController>();
            finish->setTelphoneNum(phone);
            screen.pushNext(finish);
        }));
}

void RegisterViewController::back() {
    // Nothing happens when no window can be found.
    if (auto* window = account::windowOf(*this)) window->setRootViewController(std::make_shared<LoginViewController>());
}

void RegisterViewController::touchesBegan() {
    resignFields();
}

bool RegisterViewController::textFieldShouldReturn(TextField&) {
    resignFields();
    return true;
}
