// The detail of one student in need ("详情"): the certificate or banner,
// the basic data and photo, the pairing details (when the reply's "isShow"
// is "Y", with the right button "爱心记录" to the help diary), the family
// members, the family's situation (server HTML, scripts and links taken
// out), the school's advice and the pairing button. The button follows the
// pairing state of the detail reply, so a student already paired or applied
// for cannot be applied for again; "申请结对" opens the application form.
//
// The part below the situation is built once, when the web view first
// finishes, and only moved by later finishes. A reply without a detail, or
// with family members that are no list of records, shows an empty page part
// instead of failing.
//
// Created with its default constructor; the opener calls setLove and pushes
// it. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "common/RootViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WebView.h"
#include "schoollife/CharityModels.h"

// One row of the basic data: a title and its content.
class BasicView : public platform::View {
public:
    BasicView(platform::Rect frame, double titleWidth, platform::Color titleColour);
    std::shared_ptr<platform::Label> titleLabel, contentLabel;
};

// The basic data block: state, name, gender, birth month and nation beside
// the photo.
class BasicInfoView : public platform::View {
public:
    explicit BasicInfoView(platform::Rect frame);
    void setUserInfo(const std::shared_ptr<LovePersonalResult>& info);
    std::shared_ptr<BasicView> natureLabel, nameLabel, genderLabel, yearLabel, nationalLabel;
    std::shared_ptr<platform::ImageView> imgView;
    std::shared_ptr<LovePersonalResult> userInfo;
};

// The pairing details: school and class, address, phone, ID and transfer way.
class PairRecordView : public platform::View {
public:
    explicit PairRecordView(platform::Rect frame);
    void setUserInfo(const std::shared_ptr<LovePersonalResult>& info);
    std::shared_ptr<platform::Label> schLabel, addressLabel, telLabel, IdLabel, transferWayLabel;
    std::shared_ptr<platform::ImageView> fenGeXian;
    std::shared_ptr<LovePersonalResult> userInfo;
};

// The family members, two half rows each ("<relation>：<name>", "职业：<vocation>").
class MembersOfTheFamilyInfo : public platform::View {
public:
    MembersOfTheFamilyInfo(platform::Rect frame, std::vector<std::shared_ptr<FamilyMember>> members);
    std::vector<std::shared_ptr<FamilyMember>> members;
};

class SupportLoveDetailController : public RootViewController, public platform::WebViewDelegate {
public:
    void setLove(std::shared_ptr<LoveAssist> assist) { love = std::move(assist); }

    std::shared_ptr<LoveAssist> love;
    std::shared_ptr<LovePersonal> result;
    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<platform::WebView> contentWebView;
    double passHeight = 0;
    // Built by initRemainingUI once.
    std::shared_ptr<platform::Label> adviceTitle, adviceLabel;
    std::shared_ptr<platform::ImageView> adviceLine;
    std::shared_ptr<platform::Button> applyButton;

    void viewDidLoad() override;
    void requestData();
    void initUI();
    void initRemainingUI();
    void apply();
    void loveRecord();

    bool webViewShouldStartLoad(platform::WebView&, const platform::URLRequest&,
                                platform::WebNavigationType type) override;
    void webViewDidFinishLoad(platform::WebView&) override;

private:
    // The detail shown: the reply's, or an empty one when it has none.
    std::shared_ptr<LovePersonalResult> shown() const;
};
