// The grouped table of the Discover and Personal tabs' first screens: as
// high as the view less the navigation bar, the status bar and the dock,
// grey 240, with the pull-to-refresh header directly above its content.
// `owner` is the table's data source and delegate and the header's delegate.
//
// Main thread only.
#pragma once

#include <memory>

#include "platform/ui/RefreshViews.h"
#include "platform/ui/TableView.h"

namespace personaldetail {

struct TabTable {
    std::shared_ptr<platform::TableView> table;
    std::shared_ptr<platform::PullRefreshHeader> header;
};

template <class Owner>
TabTable makeTabTable(platform::View& root, const std::shared_ptr<Owner>& owner);

TabTable makeTabTable(platform::View& root);

template <class Owner>
TabTable makeTabTable(platform::View& root, const std::shared_ptr<Owner>& owner) {
    TabTable made = makeTabTable(root);
    made.table->dataSource = owner;
    made.table->delegate = owner;
    made.header->delegate = owner;
    return made;
}

}  // namespace personaldetail
