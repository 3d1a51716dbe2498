// The table of a school-life list screen: as wide as the screen's view and
// as high as it less the navigation and status bars, no separator lines
// under the last row, the screen its data source and delegate, added to the
// view. Main thread only.
#pragma once

#include <memory>

#include "common/CustomMethod.h"
#include "platform/ui/TableView.h"

template <class Screen>
std::shared_ptr<platform::TableView> makeListTable(platform::View& root, const std::shared_ptr<Screen>& screen) {
    using namespace platform;
    const Rect vf = root.frame();
    auto table = std::make_shared<TableView>(
        Rect(0, 0, vf.width(), vf.height() - 44 - CustomMethod::sharedMethod().getCurrentHeight()));
    table->dataSource = screen;
    table->delegate = screen;
    auto footer = std::make_shared<View>(Rect());
    footer->backgroundColor = Color::clear();
    table->setTableFooterView(footer);
    root.addSubview(table);
    return table;
}
