// The numbers the terminal front end gives a screen's actionable items.
//
// A number belongs to one item for as long as its screen lives: items are
// numbered in reading order the first time they show, an item that hides
// or scrolls out keeps its number for when it shows again, and a number is
// never given to another item. What an item is:
// - a view is itself, whatever it shows (a button whose count changes); a
//   view rebuilt in place of one that left the window (a self-paging
//   banner's page, a control made again) is the one it replaced: the one
//   that showed the same text, else the one of the same parent and frame;
// - a table row is what its cell shows when the cell says (a chat's row is
//   its message, wherever it moves and whatever it reads, among rows that
//   read alike); other rows are the same texts in the same table, wherever
//   they moved (among rows alike, the one in the same place), or, changed
//   where they show, the one the last listing showed that shares the most
//   texts with it (among as many, the one in the same place), or, sharing
//   none (a voice message's row while it plays), the one the last listing
//   showed in its place when no row took that one;
// - an item inside a row (a message's portrait, a link of its text) is its
//   row's: the same view in that row, else the row's item showing the same
//   text, else the row's item in the same place among its items; it never
//   passes to another row.
// A screen laid into another one's view without being pushed, presented or
// held as a child (the goods screen's variant sheet) is a part of the
// screen it stands over: it is numbered with it, so the items beneath keep
// their numbers and its own take new ones. Each screen (each live screen
// object; one set for what shows without a screen) keeps its numbers until
// it goes. A listing costs what the screen shows: the items shown before are
// looked up in indexes kept from listing to listing, not walked (a chat open
// for thousands of rows numbers its screen as fast as at its first).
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
