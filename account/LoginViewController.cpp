/*
 * Builds the login screen, keeps the remember switch and the typed credentials, and signs a parent
 * in. viewDidLoad reads the saved remember flag and, only when it is on, the saved phone and
 * password to prefill the fields; rows are placed from a table keyed by screen height.
 * pressLogInBtn saves the remember state, checks the fields, then sends the password's MD5 digest
 * through sendParentLogin. Its guarded callback stores the result, records the parent, routes to
 * the main screen and reports the client id. The other buttons each replace the window's root, and
 * the text-field callbacks slide the whole view for the keyboard.
 */
#include "account/LoginViewController.h"

#include "account/detail/AccountSupport.h"
#include "common/Destinations.h"

#include "account/ForgetViewController.h"
#include "account/HelpViewController.h"
#include "account/RegisterViewController.h"
#include "common/AppPublic.h"
#include "common/CustomMethod.h"
#include "common/LogInResult.h"
#include "common/ParentLogin.h"
#include "common/SANavigationController.h"
#include "common/ServerConfig.h"
#include "common/ServerOperations.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/Screen.h"
#include "platform/UserDefaults.h"

using namespace platform;

namespace {

// The vertical positions, in points, of the logo, the edition label, the two input boxes, the
// login button and the remember/forget row.
struct Rows {
    double logo, edition, phone, password, login, remember;
};

Rows rowsForScreenHeight(double height) {
    // Only the exact heights 568 and 480 get their own rows. Every other height, taller or
    // shorter, takes the last set, so 667 puts the login button at y 393.
    if (height == 568) return {100, 190, 225, 289, 373, 437};
    if (height == 480) return {84, 175, 204, 268, 352, 416};
    return {120, 210, 245, 309, 393, 457};
}

Color hex(const char* text) {
    return CustomMethod::sharedMethod().colorWithHexString(text);
}

std::shared_ptr<Label> makeLabel(Rect frame, const std::string& text, Font font, Color color, TextAlignment align) {
    auto label = make<Label>(frame);
    label->text = text;
    label->font = font;
    label->textColor = color;
    label->textAlignment = align;
    label->backgroundColor = Color::clear();
    return label;
}

}  // namespace

void LoginViewController::viewDidLoad() {
    auto self = this->self<LoginViewController>();
    auto root = view();
    const double W = Screen::bounds().width();
    root->backgroundColor = hex("#F6F6F6");

    auto& defaults = UserDefaults::standard();
    // The saved credentials are read only when the flag is on. Otherwise both fields start empty.
    click = defaults.boolForKey("isRemember");
    if (click) {
        passWord = defaults.stringForKey("userPsw").value_or("");
        telPhone = defaults.stringForKey("userPhone").value_or("");
    }
    Rows rows = rowsForScreenHeight(Screen::bounds().height());

    titleView = make<ImageView>(Rect(0, 0, W, 64));
    titleView->image = Image::named("navBar");
    titleLabel = makeLabel(Rect(0, 10, W, 64), "登录", Font::system(16), Color::whiteColor(), TextAlignment::Center);
    titleView->addSubview(titleLabel);
    root->addSubview(titleView);

    auto help = make<Button>(Rect(W - 70, 74, 60, 30));
    help->setTitle("帮助");
    help->setTitleColor(hex("#47BD54"));
    help->titleLabel()->font = Font::system(15);
    help->addTarget(self, &LoginViewController::helpBtnAction, TouchUpInside);
    root->addSubview(help);

    topView = make<ImageView>(Rect((W - 80) / 2, rows.logo, 80, 80));
    topView->image = Image::named("logo");
    root->addSubview(topView);

    styleLabel =
        makeLabel(Rect(0, rows.edition, W, 15), "（家长版）", Font::system(15), hex("#999999"), TextAlignment::Center);
    root->addSubview(styleLabel);

    // Each box is a 44-point image row across the full width, holding an icon and a text field.
    // The views are written into the references passed in, so the members are set once each call
    // returns.
    auto makeBox = [&](double y, const char* icon, std::shared_ptr<ImageView>& box,
                       std::shared_ptr<ImageView>& iconView, std::shared_ptr<TextField>& field,
                       const std::string& placeholder, const std::string& text) {
        box = make<ImageView>(Rect(0, y, W, 44));
        box->image = Image::named("框");
        box->userInteractionEnabled = true;
        iconView = make<ImageView>(Rect(20, 12, 15, 20));
        iconView->image = Image::named(icon);
        box->addSubview(iconView);
        field = make<TextField>(Rect(45, 0, 250, 44));
        field->backgroundColor = Color::clear();
        field->font = Font::system(16);
        field->textColor = hex("#999999");
        field->returnKeyType = ReturnKeyType::Done;
        field->placeholder = placeholder;
        field->text = text;
        field->delegate = self;
        box->addSubview(field);
        root->addSubview(box);
    };
    makeBox(rows.phone, "001登录", userBackView, userIconView, telField, "请输入您的手机号", telPhone);
    // The keyboard type is set after makeBox, because the lambda leaves it at the field's default.
    telField->keyboardType = KeyboardType::DecimalPad;
    makeBox(rows.password, "002登录", passwordBackView, passwordIconView, passWordField, "请输入您的密码", passWord);
    passWordField->secureTextEntry = true;

    loginBtn = make<Button>(Rect(20, rows.login, W - 40, 44));
    loginBtn->setImage(Image::named("退出背景"));
    loginBtn->addSubview(
        makeLabel(Rect(0, 0, W - 40, 44), "登录", Font::system(17), Color::whiteColor(), TextAlignment::Center));
    loginBtn->addTarget(self, &LoginViewController::pressLogInBtn, TouchUpInside);
    root->addSubview(loginBtn);

    rememberBtn = make<Button>(Rect(28, rows.remember, 88, 22));
    rememberBtn->addTarget(self, &LoginViewController::rememberPassword, TouchUpInside);
    imgView = make<ImageView>(Rect(0, 0, 21, 22));
    // The switch image starts from the saved flag.
    imgView->image = Image::named(click ? "remember" : "unremember");
    rememberBtn->addSubview(imgView);
    rememberLabel = makeLabel(Rect(27, 0, 67, 22), "记住密码", Font::system(13), hex("#999999"), TextAlignment::Left);
    rememberBtn->addSubview(rememberLabel);
    root->addSubview(rememberBtn);

    forgetBtn = make<Button>(Rect(W - 116, rows.remember, 88, 22));
    forgetBtn->backgroundColor = Color::clear();
    forgetBtn->addTarget(self, &LoginViewController::forgotPassword, TouchUpInside);
    forgetBtn->addSubview(
        makeLabel(Rect(0, 0, 88, 22), "忘记密码", Font::system(13), hex("#999999"), TextAlignment::Right));
    root->addSubview(forgetBtn);

    makeHUD("", root)->setCenter(root->center());
}

void LoginViewController::rememberPassword() {
    // The new image is chosen from the old value before click flips: on becomes "unremember".
    imgView->image = Image::named(click ? "unremember" : "remember");
    click = !click;
}

void LoginViewController::forgotPassword() {
    auto nav = std::make_shared<SANavigationController>(std::make_shared<ForgetViewController>());
    SignedInSession::shared()->window->setRootViewController(nav);
}

void LoginViewController::registerUser() {
    auto nav = std::make_shared<SANavigationController>(std::make_shared<RegisterViewController>());
    SignedInSession::shared()->window->setRootViewController(nav);
}

void LoginViewController::helpBtnAction() {
    auto help = std::make_shared<HelpViewController>();
    help->title = "帮助";
    help->url = serverBaseURL() + "client/login_help.html";
    auto nav = std::make_shared<SANavigationController>(help);
    SignedInSession::shared()->window->setRootViewController(nav);
}

void LoginViewController::pressLogInBtn() {
    telPhone = telField->text;
    passWord = passWordField->text;
    // The remember state is saved before validation, so even a press with empty fields stores it.
    // When the switch is off, empty texts are stored in place of the phone and password.
    AppPublic::saveUserInfo(click ? telPhone : "", click ? passWord : "", click);

    if (telPhone.empty() || passWord.empty()) {
        showMessage("请输入手机号或者密码", 0.75);
        return;
    }
    showProgress("正在登录...");

    std::string digest = CustomMethod::sharedMethod().md5(passWord);

    // These copies let the callback use the values from press time, not whatever the fields hold
    // when the reply arrives.
    std::string phone = telPhone, password = passWord;
    sendParentLogin(
        phone, digest,
        guarded<LoginViewController>([phone, password, digest](LoginViewController& self, const ServerReply& reply,
                                                               const std::shared_ptr<LogInResult>& login) {
            if (reply.networkFailure()) return self.showMessage(RootViewController::kNetworkFailure, 0.75);
            // The result is stored even for a refusal, before the success check.
            self.loginResult = login;
            if (!reply.succeeded()) return self.showMessage(reply.message, 1.0);
            // rememberSignedInParent receives both the typed password and its digest.
            rememberSignedInParent(phone, password, digest);
            auto app = SignedInSession::shared();
            self.hideProgress();
            RouteContext context;
            context.loginResult = self.loginResult;
            // If the router gives no screen, the window's root stays as it is, but the client id
            // is still sent.
            if (auto main = Router::shared().screenFor(route::MainController, context))
                app->window->setRootViewController(main);
            self.updateClinentId();
        }));
}

void LoginViewController::updateClinentId() {
    account::sendClientId(loginResult);
}

// Moves the whole view's frame to y and keeps its size: -70 lifts the view 70 points, and 0 puts
// it back.
void LoginViewController::slideView(double y) {
    auto root = view();
    View::animate(0.25, [&] {
        Rect f = root->frame();
        root->setFrame(Rect(0, y, f.width(), f.height()));
    });
}

bool LoginViewController::textFieldShouldBeginEditing(TextField&) {
    slideView(-70);
    return true;
}

void LoginViewController::textFieldDidEndEditing(TextField& field) {
    // The fields are told apart by address; the text is copied into the member that pressLogInBtn
    // overwrites anyway.
    if (&field == telField.get()) telPhone = field.text;
    if (&field == passWordField.get()) passWord = field.text;
}

bool LoginViewController::textFieldShouldReturn(TextField& field) {
    field.resignFirstResponder();
    slideView(0);
    return true;
}

void LoginViewController::touchesBegan() {
    telField->resignFirstResponder();
    passWordField->resignFirstResponder();
    slideView(0);
}

// The context is not read; every call returns a fresh screen.
std::shared_ptr<LoginViewController> LoginViewController::withRoute(const RouteContext&) {
    auto screen = std::make_shared<LoginViewController>();
    return screen;
}
