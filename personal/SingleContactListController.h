// The class address book of one given child ("通讯录"), opened by the Home
// tab for a kindergarten child: the shared address book
// (ClassContactsScreen) without a child switcher, the group row and the
// group chat titled with the class nickname alone. Portrait taps open
// nothing; a teacher chat keeps the chat screen's call entry. A private
// number is masked and cannot be called or copied, as on every list.
//
// Opened through the route table (withRoute: the context's login reply and
// child) or created with its default constructor with the two members set
// by the opener before the view loads. Main thread only.
#pragma once

#include <memory>

#include "common/Router.h"
#include "personal/ClassContactsScreen.h"

class SingleContactListController : public ClassContactsScreen {
public:
    // Made by the route table from the opener's context.
    static std::shared_ptr<SingleContactListController> withRoute(const RouteContext& context);

protected:
    std::string groupText() const override;
    std::string groupChatTitle() const override;
    bool voipWith(const Teacher&) const override { return true; }
};
