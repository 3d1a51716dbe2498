// A row for one class with two buttons, the class notices and the class
// circle; each tap goes to the delegate. No screen of the app makes it; it
// is built and tested for one that will.
//
// Main thread only.
#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "widgets/FunctionBtn.h"

class ClassesCell;
class ClassesCellDelegate {
public:
    virtual ~ClassesCellDelegate() = default;
    virtual void pressClassNoticeBtn(ClassesCell&) {}
    virtual void pressClassFieldBtn(ClassesCell&) {}
};

class ClassesCell : public platform::TableViewCell {
public:
    ClassesCell(platform::CellStyle style, std::string reuseIdentifier);
    void touchClassNoticeBtn();
    void touchClassFieldBtn();

    std::shared_ptr<platform::ImageView> classLogo;
    std::shared_ptr<platform::Label> gradeLabel;
    std::shared_ptr<FunctionBtn> classNotice, classField;
    std::weak_ptr<ClassesCellDelegate> delegate;
};
