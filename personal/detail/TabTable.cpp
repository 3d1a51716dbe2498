/*
 * Builds the shared tab table and adds it to `root`. The table fills the height left below the
 * navigation and status bars and above the dock. The refresh header is then placed inside the
 * table, one full table height above its content origin, so it shows only while the list is pulled
 * down. The template overload calls this first and then wires the owner.
 */
#include "personal/detail/TabTable.h"

#include "common/CustomMethod.h"

using namespace platform;

namespace personaldetail {

TabTable makeTabTable(View& root) {
    const Rect vf = root.frame();
    const double statusBar = CustomMethod::sharedMethod().getCurrentHeight();
    TabTable made;
    made.table =
        std::make_shared<TableView>(Rect(0, 0, vf.width(), vf.height() - 44 - statusBar - 49), TableViewStyle::Grouped);
    made.table->backgroundColor = Color::white(240 / 255.0);
    made.table->backgroundView = nullptr;
    root.addSubview(made.table);
    const Rect tf = made.table->frame();
    // y = -height puts the header's bottom edge at the table's content top.
    made.header = std::make_shared<PullRefreshHeader>(Rect(0, -tf.height(), tf.width(), tf.height()));
    made.header->backgroundColor = Color::white(240 / 255.0);
    made.table->addSubview(made.header);
    // Sets the header's last-updated text before any pull happens.
    made.header->refreshLastUpdatedDate();
    return made;
}

}  // namespace personaldetail
