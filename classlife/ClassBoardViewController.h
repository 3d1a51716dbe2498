// The notice board of one class ("班级公告栏"): the class's cached notices at
// once, newer ones on a pull-down ("FINDCLASSNOTICE" since the last
// refresh, put before the rows), older pages on a pull-up; a row opens what
// its notice points to: the notice page ("N", "A"), the fee project ("P":
// "FINDPAYPROJECTDETAILS" first, then the paid project or the payment
// screen through the route table), the exam's scores ("E") or the homework
// ("W").
// The cache keeps every notice shown, so older notices survive a refresh
// that brings new ones. Nothing in the app opens this screen; it is built
// and tested for an opener that sets student and classCode.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "common/ClassNotice.h"
#include "common/RootViewController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PagedList.h"

class Student;

class ClassBoardTableViewCell : public platform::TableViewCell {
public:
    ClassBoardTableViewCell(platform::CellStyle style, std::string reuseIdentifier);
    void setNotice(const ClassNotice& notice);
    std::shared_ptr<platform::Label> timeLabel, titleLabel, detailLabel, nameLabel;
    std::shared_ptr<platform::ImageView> myImgView;
};

class ClassBoardViewController : public RootViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate {
public:
    std::shared_ptr<Student> student;
    std::string classCode;
    // The last good refresh ("yyyy-MM-dd HH:mm:ss"), sent with a pull-down;
    // load_lastTime is sent with a pull-up.
    std::string lastTime, load_lastTime;

    std::shared_ptr<platform::PagedList<ClassNotice>> list;
    std::shared_ptr<platform::TableView> myTableView;

    void viewDidLoad() override;

    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override { return 205; }
    void didSelectRow(platform::TableView&, platform::IndexPath) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;

private:
    // Asks for the fee project and opens it: read-only when already paid,
    // else the payment screen. A network failure opens nothing.
    void openFeeProject(const std::string& proCode);
    std::string savedLastTime() const;
    void saveLastTime();
};
