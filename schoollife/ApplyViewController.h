// The pairing application ("申请人信息"): the parent's name, mobile number
// and address filled in from the signed-in account, the family's conditions
// and income typed in, and "提交申请". Every input's text is taken when its
// editing ends; pressing the button ends the editing under way first, so
// what is typed is what is sent. A missing value says "请将信息填写完整";
// an income that is no amount of money (see isIncomeAmount) says
// kIncomeNotAmount and nothing is sent.
// The application goes out escaped twice (ServerRequests::sendEscapedTwice).
// An accepted one says "申请成功" and 1.1 s later pushes the pairing records;
// a refused one shows the server's message and the form stays, its values
// kept; a network failure says "网络连接失败".
//
// The form moves up while the income (120 points) or a text view (50
// points) is edited, back when Return ends a field's editing or the button
// is pressed.
//
// Created with its default constructor; the opener calls setLove and pushes
// it. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/RootViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextInput.h"
#include "schoollife/CharityModels.h"

class ApplyViewController : public RootViewController,
                            public platform::TextFieldDelegate,
                            public platform::TextViewDelegate {
public:
    void setLove(std::shared_ptr<LoveAssist> assist) { love = std::move(assist); }

    static constexpr const char* kIncomePlaceholder = "如：每月5000元";
    static constexpr const char* kIncomeNotAmount = "家庭收入请填写金额，如：每月5000元";
    // An amount as the form's example writes it: a number (digits, at most
    // two decimals), optionally after "每月" or "每年" and before "元" or
    // "万元"; blanks around it do not count.
    static bool isIncomeAmount(const std::string& text);

    std::shared_ptr<LoveAssist> love;
    std::shared_ptr<platform::TextField> nameField, telField, incomeField;
    std::shared_ptr<platform::TextView> addressTextView, familyConditionTextView;
    std::shared_ptr<platform::Button> applyButton;
    std::optional<std::string> name, tel, address, faminlyCondition, income;

    void viewDidLoad() override;
    void pressApplyBtn();
    void toNextController();
    // A touch on the form outside the inputs (no view of the form reports
    // one: a view taking touches over the form would hide its inputs).
    void touchesBegan();

    bool textFieldShouldBeginEditing(platform::TextField&) override;
    void textFieldDidEndEditing(platform::TextField&) override;
    bool textFieldShouldReturn(platform::TextField&) override;
    void textViewDidBeginEditing(platform::TextView&) override;
    void textViewDidEndEditing(platform::TextView&) override;
    bool textViewShouldChangeText(platform::TextView&, platform::TextRange, const std::string&) override;

private:
    void moveTo(double y);
    void endEditing();
};
