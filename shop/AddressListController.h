// The delivery-address screens over the device's address book
// (shop/AddressBook.h):
// - AddressListController ("地址管理"), the picker: a tap posts
//   "NotificationSelectedAddress" with {"info": the address} and closes;
//   "管理" opens the manage list, "添加新地址" the add screen.
// - ManageAddressController: the same list; a tap opens the edit screen.
// - EditAddressController: changes one address ("保存") or deletes it
//   ("删除收货地址", after a confirmation).
// - AddNewAddressController: stores a new address under a fresh id.
// Both lists read the store again each time they show. A save or delete the
// store refuses is said ("保存失败" / "删除失败") and the screen stays; text
// still being typed when "保存" is tapped is saved.
//
// Created with their default constructors (the edit screen with `info`).
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "common/ContactManInfo.h"
#include "common/RootViewController.h"
#include "platform/ui/UI.h"
#include "shop/AddressBook.h"

// The two-line address row (the confirm-order screen's address row too).
class OrderCell1 : public platform::TableViewCell {
public:
    OrderCell1();
    std::shared_ptr<platform::Label> titleLabel, addressLabel;
};

class AddressListController : public RootViewController,
                              public platform::TableViewDataSource,
                              public platform::TableViewDelegate {
public:
    static constexpr const char* kSelectedAddress = "NotificationSelectedAddress";

    AddressBook::Addresses dataList;
    std::shared_ptr<platform::TableView> myTableView;
    // Whether a tap picks the address (else it opens the edit screen).
    bool picks = true;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void addAction();
    void manageAction();

    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(dataList.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override { return 80; }
    void didSelectRow(platform::TableView&, platform::IndexPath) override;
};

class ManageAddressController : public AddressListController {
public:
    ManageAddressController() { picks = false; }
};

// The three inputs of an address and "保存".
class AddressFormController : public RootViewController,
                              public platform::TableViewDataSource,
                              public platform::TableViewDelegate {
public:
    std::shared_ptr<platform::TableView> myTableView;
    std::shared_ptr<platform::TextField> nameTextField, telTextField;
    std::shared_ptr<platform::TextView> addressTextView;

    void viewDidLoad() override;
    virtual void saveAction() = 0;
    // The typed texts (absent where nothing was typed).
    void readInputs(ContactManInfo& into) const;
    // Stores `contact` and leaves, or says the store refused it and stays.
    void store(const std::shared_ptr<ContactManInfo>& contact);

    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override { return section == 0 ? 3 : 1; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath ip) override;
    void didSelectRow(platform::TableView&, platform::IndexPath) override;

protected:
    virtual bool hasDeleteRow() const { return false; }
    virtual void deleteAction() {}
    ContactManInfo initial;
};

class AddNewAddressController : public AddressFormController {
public:
    void saveAction() override;
};

class EditAddressController : public AddressFormController, public platform::AlertViewDelegate {
public:
    std::shared_ptr<ContactManInfo> info;
    void viewDidLoad() override;
    void saveAction() override;
    void alertViewClickedButton(platform::AlertView&, int index) override;

protected:
    bool hasDeleteRow() const override { return true; }
    void deleteAction() override;
};
