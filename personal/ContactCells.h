// The rows of the contact lists and their delegates:
// - TeacherCell1: portrait, subject, name, the phone number (masked unless
//   the teacher made it public) and an arrow that shows whether the row is
//   expanded;
// - TeacherCell2: the action row under an expanded teacher: call, message
//   and copy the number; for a private number call and copy read "未公开"
//   and take no touch;
// - ParentCell: portrait, "<name>（学生家长）" and a message picture;
// - TeacherCell: the card row of the teacher contact list (call, message).
// A row reports taps to its delegate (held weakly) and holds no list.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableView.h"
#include "widgets/FunctionBtn.h"

class Teacher;
class Parent;
class TeacherCell1;
class TeacherCell2;
class ParentCell;
class TeacherCell;

// A teacher's number as the lists show it: in full when `isShow` is "Y";
// otherwise its 4th to 8th characters become "*****" (an 11-digit mobile
// keeps its first three and last three digits), and a number of fewer than
// 8 characters, or one that is not plain ASCII, is masked whole.
std::string maskedPhoneNumber(const std::string& number, const std::string& isShow);
// Whether a teacher's number may be shown in full, called and copied.
bool isPublicNumber(const std::string& isShow);

class TeacherCell1Delegate {
public:
    virtual ~TeacherCell1Delegate() = default;
    virtual void pressavAtarImageView(TeacherCell1&) {}
};

class TeacherCell2Delegate {
public:
    virtual ~TeacherCell2Delegate() = default;
    virtual void pressTelBtn(TeacherCell2&, const std::string& mobilePhone) {}
    virtual void pressMessageBtn(TeacherCell2&) {}
    virtual void pressFuzhiBtn(TeacherCell2&, const std::string& mobilePhone) {}
};

class ParentCellDelegate {
public:
    virtual ~ParentCellDelegate() = default;
    virtual void pressTheAtarImageView(ParentCell&) {}
};

class TeacherCellDelegate {
public:
    virtual ~TeacherCellDelegate() = default;
    virtual void pressTelBtn(TeacherCell&) {}
    virtual void pressMsgBtn(TeacherCell&) {}
};

// FunctionBtn with its icon at (10, 13, 24, 24) and its text at (43, 10, 180, 30).
class FunctionBtn2 : public FunctionBtn {
public:
    explicit FunctionBtn2(platform::Rect frame);
};

class TeacherCell1 : public platform::TableViewCell {
public:
    static constexpr double kHeight = 60;
    TeacherCell1(platform::CellStyle style, std::string reuseIdentifier);

    std::shared_ptr<platform::ImageView> avatarImageView, arrowImageView;
    std::shared_ptr<platform::Label> courseLabel, tchNameLabel, mobilePhoneLabel;
    std::shared_ptr<Teacher> teacher;
    platform::IndexPath indexPath;
    std::weak_ptr<TeacherCell1Delegate> delegate;

    // Keeps the teacher and fills the three lines (the number masked unless public).
    void setTeacher(std::shared_ptr<Teacher> t);
    // The down arrow when expanded, the right arrow otherwise.
    void changeArrowWithUp(bool up);
    void onClickImage();
};

class TeacherCell2 : public platform::TableViewCell {
public:
    static constexpr double kHeight = 50;
    static constexpr const char* kNotPublic = "未公开";
    TeacherCell2(platform::CellStyle style, std::string reuseIdentifier);

    std::shared_ptr<FunctionBtn2> telBtn, messageBtn, fuzhiBtn;
    std::string mobilePhone;
    platform::IndexPath indexPath;
    std::string tchPhoneIsShow;
    std::weak_ptr<TeacherCell2Delegate> delegate;

    // "Y": call and copy active with their own texts; anything else: both
    // read "未公开" and take no touch. Message stays active.
    void setTchPhoneIsShow(const std::string& isShow);
    void touchTelBtn();
    void touchMessageBtn();
    void touchFuzhiBtn();
};

class ParentCell : public platform::TableViewCell {
public:
    static constexpr double kHeight = 60;
    ParentCell(platform::CellStyle style, std::string reuseIdentifier);

    std::shared_ptr<platform::ImageView> avatarImageView, btnView;
    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<Parent> parent;
    std::weak_ptr<ParentCellDelegate> delegate;

    void onClickImage();
};

class TeacherCell : public platform::TableViewCell {
public:
    static constexpr double kHeight = 101;
    TeacherCell(platform::CellStyle style, std::string reuseIdentifier);

    std::shared_ptr<platform::Label> teacherLabel;
    std::shared_ptr<platform::ImageView> classLogo;
    std::shared_ptr<FunctionBtn> telBtn, msgBtn;
    std::weak_ptr<TeacherCellDelegate> delegate;
};
