// One questionnaire of the child's class: its name and description, three
// boxes (questions, remaining, state), the deadline, the anonymity choice
// and the one button whose title and action follow the state: "参加调查"
// opens the answering screen, "已提交-查看" opens it read-only, a
// questionnaire not started or ended shows a button that takes no touches.
//
// The opener sets `questionaire` (the list's record: its code is sent, its
// times and anonymity flags are shown) and `listScreen` (the screen a
// successful submission returns to), then pushes it. The detail is loaded
// once ("FINDQUESTIONNAIRED"). Main thread only.
#pragma once

#include <memory>
#include <string>

#include "classlife/Questionnaire.h"
#include "common/RootViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

// One coloured box: the value above its caption, both white and centred.
class QuestionnaireStateView : public platform::View {
public:
    explicit QuestionnaireStateView(platform::Rect frame);
    std::shared_ptr<platform::Label> titleLabel, contentLabel;
};

class QuestionnaireDetailController : public RootViewController {
public:
    std::shared_ptr<Questionnaire> questionaire;
    std::weak_ptr<platform::ViewController> listScreen;

    std::shared_ptr<Questionnaire> myQuestionnaire;
    // "N" or "Y", as the parent chose; unset for an answered questionnaire.
    std::string anonymity;
    std::shared_ptr<platform::Button> anonymityBtn, participateBtn;

    void viewDidLoad() override;
    void initData();
    void initUI();
    void pressAnonymityBtn();
    void pressParticipateBtn();
};
