// Answering one questionnaire, one question per page ("问卷调查"): single
// choice (radio buttons), multiple choice (CheckButton rows) and free text,
// a choice page optionally with an "other" row whose typed text is the
// answer "@<text>". "上一题" and "下一题" move between pages (a page without
// an answer refuses "下一题" in answering mode): the page shown fades out
// over 0.1 s, then the new one is built, and the two buttons wait for it;
// the last page's "提交答卷"
// sends every question's answers ("ADDANSWER") and, on success, returns to
// the remembered screen (the questionnaire list). A questionnaire already
// answered (state "2") shows the submitted answers read-only.
//
// Editing ends before a page is left, so what was typed is the page's
// answer; the "other" row works from the page's own typed answer, never
// from another page's.
//
// The opener sets questionaire, anonymity and returnScreen, then pushes it.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "classlife/Questionnaire.h"
#include "common/RootViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextInput.h"

class CheckButton;
class CheckButtonlDelegate {
public:
    virtual ~CheckButtonlDelegate() = default;
    virtual void pressCheckBtn(CheckButton&) {}
};

// A tick box with its label: a tap inverts `checked` and tells the delegate.
// Style 0 and 1 draw "checked.png"/"unchecked.png", style 2
// "radio.png"/"unradio.png".
class CheckButton : public platform::Control {
public:
    explicit CheckButton(platform::Rect frame);
    void setStyle(int style);
    void setChecked(bool checked);
    bool checked() const { return checked_; }
    void clicked();
    std::string visibleText() const override { return label->text; }
    std::string describe() const override;

    std::shared_ptr<platform::ImageView> icon;
    std::shared_ptr<platform::Label> label;
    std::string value;
    std::weak_ptr<CheckButtonlDelegate> delegate;

private:
    int style_ = 0;
    bool checked_ = false;
    std::string checkedName_ = "checked.png", uncheckedName_ = "unchecked.png";
};

class QuestionsViewController : public RootViewController,
                                public platform::TextViewDelegate,
                                public CheckButtonlDelegate {
public:
    // How long a page takes to fade out before the next is built.
    static constexpr double kPageFade = 0.1;

    std::shared_ptr<Questionnaire> questionaire;
    std::string anonymity;
    std::weak_ptr<platform::ViewController> returnScreen;

    std::vector<std::shared_ptr<Question>> dataList;
    std::vector<std::shared_ptr<Answer>> answerList;
    int currentPage = 0;
    std::shared_ptr<Question> currentQuestion;
    std::vector<std::shared_ptr<platform::Button>> radioBtns;
    std::vector<std::shared_ptr<CheckButton>> checkBtns;
    // The typed answer of the page shown ("@" + text), empty when none.
    std::string otherAnswer;

    std::shared_ptr<platform::ScrollView> myScrollView;
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::View> contentView, inputView;
    std::shared_ptr<platform::Button> otherOptionBtn;
    std::shared_ptr<platform::TextView> otherTextView, myTextView;
    std::shared_ptr<platform::Button> lastBtn, nextBtn;

    // Whether the screen shows submitted answers ("2") instead of taking new ones.
    bool viewing() const { return questionaire && questionaire->state == "2"; }

    void viewDidLoad() override;
    void initData();
    void initUI();
    void pressRadioButton(platform::Button& button);
    void pressCheckBtn(CheckButton& button) override;
    void pressOtherOptionBtn();
    void pressLastBtn();
    void pressNextBtn();
    void back();

    bool textViewShouldBeginEditing(platform::TextView&) override;
    void textViewDidEndEditing(platform::TextView&) override;
    bool textViewShouldChangeText(platform::TextView&, platform::TextRange, const std::string&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;

private:
    void initChoiceView(bool multiple);
    void initFillsUpView();
    void placeInputRow(std::size_t options, double titleBottom);
    void judgeTextViewContentIsAnswer();
    void endEditing();
    void showPage(int page);
    void submit();

    // A page is fading out; the page buttons wait for the new one.
    bool turning_ = false;
};
