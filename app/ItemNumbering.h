// The numbers the terminal front end gives a screen's actionable items.
//
// The items are numbered in reading order the first time their screen
// shows; an item keeps its number while the screen is shown and gets it
// back when the screen shows again (the same view; a row showing the same
// texts in the same table, wherever it moved (among rows alike, the one in
// the same place), or, changed where it shows, the one the last listing
// showed that shares the most texts with it, or among as many the one in
// the same place, or, sharing none (a voice message's row while it plays),
// the one the last listing showed in its place when no row took that one;
// a rebuilt view showing the same text; an item inside a row, such as a
// message's portrait or a link of its text, is that row's item showing that
// text, whatever view shows it now, so it never passes to another row); new
// items take the next free number, and a row that scrolls out keeps its
// own. Each screen (each live screen object; one set for what shows without
// a screen) keeps its numbers until it goes. A listing costs what the
// screen shows: the items shown before are looked up in indexes kept from
// listing to listing, not walked (a chat open for thousands of rows numbers
// its screen as fast as at its first).
//
// Thread contract: main thread only (it reads views).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Inspector.h"

// Whether the front end numbers and acts on the item (everything but a label).
inline bool actionable(const platform::ScreenItem& item) {
    return item.kind != platform::ScreenItem::Kind::Label;
}

class ItemNumbering {
public:
    // Gives every actionable item of `d`, what `screen` shows now, its number.
    void number(const std::shared_ptr<platform::ViewController>& screen, platform::ScreenDescription& d);

private:
    struct Remembered;
    struct ScreenNumbers;
    std::vector<std::shared_ptr<ScreenNumbers>> screens_;
};
