// The class contacts of the signed-in parent's children ("通讯录"), opened
// by the Message tab's add button with the login reply: the shared address
// book (ClassContactsScreen) of the first child's class, with, for two or
// more children, a name button in the navigation bar that opens a list of
// the children to switch the class. A tapped teacher or parent portrait
// opens the person's profile; a teacher chat offers the call entry only
// when the teacher's number is public.
//
// Main thread only; replies arrive there.
#pragma once

#include <memory>
#include <vector>

#include "personal/ClassContactsScreen.h"
#include "widgets/NameButton.h"

class ContactListController : public ClassContactsScreen {
public:
    static constexpr double kSwitcherRowHeight = 50;

    // Set by the opener before the view loads.
    void setLoginResult(std::shared_ptr<LogInResult> result) { loginResult = std::move(result); }

    std::vector<std::shared_ptr<Student>> students;
    std::shared_ptr<NameButton> nameBtn;
    // The child switcher; exists only while it is open.
    std::shared_ptr<platform::TableView> studentTableView;
    bool isTableViewOpen = false;

    void viewDidLoad() override;
    // The name button: opens or closes the child switcher.
    void rightBarButtonItemPressed();
    void removeStudentTableView();
    // Reloads the contacts after a child switch.
    void refreshView() { getData(); }

    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override;
    void didSelectRow(platform::TableView&, platform::IndexPath) override;
    int numberOfSections(platform::TableView&) override;

    void pressavAtarImageView(TeacherCell1&) override;
    void pressTheAtarImageView(ParentCell&) override;

protected:
    std::string groupText() const override;
    std::string groupChatTitle() const override;
    bool voipWith(const Teacher& teacher) const override;
    bool isOtherTable(const platform::TableView& table) const override { return &table == studentTableView.get(); }

private:
    void openProfile(const std::string& code, const std::string& name, const std::string& headPhoto);
    // After a switch the group row carries the class nickname alone.
    bool switched_ = false;
};
