#include "app/ItemNumbering.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>

#include "messaging/kit/TKMessageCell.h"
#include "platform/ui/NavigationController.h"

using namespace platform;

namespace {

// The " | "-separated texts of a row that name something: those with a
// letter or a CJK character in them (not times, counts).
std::vector<std::string> namedWords(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find(" | ", start);
        if (end == std::string::npos) end = text.size();
        std::string w = text.substr(start, end - start);
        bool named = std::any_of(w.begin(), w.end(), [](char c) {
            auto u = static_cast<unsigned char>(c);
            return u >= 0x80 || std::isalpha(u);
        });
        if (named) out.push_back(std::move(w));
        start = end + 3;
    }
    return out;
}

// How many of the named texts of `a` also show in `b`.
std::size_t sharedWords(const std::string& a, const std::string& b) {
    auto inB = namedWords(b);
    std::size_t n = 0;
    for (auto& w : namedWords(a)) n += std::find(inB.begin(), inB.end(), w) != inB.end();
    return n;
}

// Whether the item lies inside a table's row (the row's portrait, a link of
// its text): it is numbered as a part of its row.
bool insideRow(const ScreenItem& item) {
    return item.kind != ScreenItem::Kind::Row && item.table != nullptr;
}

// What a row's cell says it shows, "" when it says nothing: a chat's
// message row is its message (by its id in the store, which a row built
// again for it, or after older messages were loaded above it, keeps).
std::string rowIdentity(const ScreenItem& row) {
    auto* cell = dynamic_cast<const TKMessageCell*>(row.view.get());
    if (!cell || !cell->messageItem || cell->messageItem->messageId == 0) return {};
    return "message " + std::to_string(cell->messageItem->messageId);
}

// A screen that was neither pushed, presented nor held by another, but
// whose view was laid into another screen's (a sheet sliding up over its
// screen), is a part of the screen it stands over: that screen, else
// `screen` itself.
std::shared_ptr<ViewController> numberedScreen(std::shared_ptr<ViewController> screen) {
    for (int depth = 0; screen && depth < 8; ++depth) {
        if (!screen->isViewLoaded() || screen->parentViewController() || screen->navigationController() ||
            screen->presentingViewController())
            return screen;
        auto view = screen->view();
        Window* window = view->window();
        if (!window || window->rootViewController() == screen) return screen;
        ViewController* holder = nullptr;
        for (View* p = view->superview(); p && !holder; p = p->superview()) holder = p->viewController();
        if (!holder) return screen;
        std::shared_ptr<ViewController> beneath;
        if (auto* nav = dynamic_cast<NavigationController*>(holder))
            beneath = nav->topViewController();
        else
            beneath = holder->shared_from_this();
        if (!beneath || beneath == screen) return screen;
        screen = std::move(beneath);
    }
    return screen;
}

}  // namespace

// One item of a screen as the front end numbered it.
struct ItemNumbering::Remembered {
    // The ways an item is found again, each an index of its screen's:
    // Same: the same item (the same view; a row: its identity, else its
    // texts in its table; an item inside a row: the same view in that row);
    // Text: an item rebuilt showing the same text; Place: an item rebuilt
    // in the same place (the same parent and frame; inside a row, the same
    // place among the row's items).
    enum Index { Same, Text, Place, kIndexes };
    ScreenItem::Kind kind = ScreenItem::Kind::Label;
    std::weak_ptr<View> view, parent;
    std::weak_ptr<TableView> table;
    IndexPath row;
    std::string text, url;
    // A row's identity as its cell says it ("" when it says none).
    std::string identity;
    Answerable* answerable = nullptr;
    int number = 0;
    // An item inside a row (its portrait, a link of its text): the row's number.
    int rowNumber = 0;
    // The listing of its screen that showed it last.
    std::uint64_t shown = 0;
    // The listing that gave its number to an item (a number goes to one
    // item a listing).
    std::uint64_t taken = 0;
    // Its keys in the screen's indexes.
    std::array<std::string, kIndexes> keys;
};

struct ItemNumbering::ScreenNumbers {
    std::weak_ptr<ViewController> screen;
    bool noScreen = false;
    std::vector<Remembered> items;
    int next = 1;
    // How often the screen was listed.
    std::uint64_t listings = 0;
    // The items under each of their keys, oldest first, kept from listing
    // to listing: a listing looks up what it shows instead of walking every
    // item the screen ever showed.
    std::array<std::unordered_map<std::string, std::set<std::size_t>>, Remembered::kIndexes> indexes;
    // The rows the last listing showed.
    std::vector<std::size_t> lastRows;
    // The row last seen at each place of a table.
    std::map<std::pair<const TableView*, IndexPath>, std::size_t> rowAt;
};

namespace {

std::string numberingKey(ScreenItem::Kind kind, const void* identity, const std::string& a, const std::string& b) {
    std::string k(1, static_cast<char>('0' + static_cast<int>(kind)));
    k.append(reinterpret_cast<const char*>(&identity), sizeof identity);
    k += a;
    k += '\0';
    k += b;
    return k;
}

// Where a view lies in its parent, to the point.
std::string frameKey(const View& view) {
    const Rect f = view.frame();
    std::string out;
    for (double v : {f.x(), f.y(), f.width(), f.height()}) out += std::to_string(std::lround(v)) + ",";
    return out;
}

// The keys of an item (see Remembered::Index). `rowNumber`: the number of
// the row an item inside a row lies in; `ordinal`: its place among that
// row's items.
std::array<std::string, 3> numberingKeys(ScreenItem::Kind kind, const View* view, const View* parent,
                                         const TableView* table, Answerable* answerable, const std::string& text,
                                         const std::string& url, const std::string& identity, int rowNumber,
                                         std::size_t ordinal) {
    if (rowNumber) {
        // A table gives a row's cell to another row when it scrolls or
        // reloads (and a cell's portrait then belongs to another message):
        // an item inside a row is always that row's.
        const std::string row = "\x01row " + std::to_string(rowNumber);
        return {numberingKey(kind, view, row, {}), numberingKey(kind, nullptr, row, text),
                numberingKey(kind, nullptr, row, "\x02" + std::to_string(ordinal))};
    }
    switch (kind) {
        case ScreenItem::Kind::Row:
            // A row its cell names is only ever that row; one it does not is
            // its texts in its table (or, the table rebuilt, in any).
            if (!identity.empty()) return {numberingKey(kind, table, "\x03" + identity, {}), {}, {}};
            return {numberingKey(kind, table, text, {}), numberingKey(kind, nullptr, text, {}), {}};
        case ScreenItem::Kind::Link:
            return {numberingKey(kind, view, url, text), numberingKey(kind, nullptr, text, {}), {}};
        case ScreenItem::Kind::Prompt:
            return {numberingKey(kind, answerable, {}, {}), numberingKey(kind, nullptr, text, {}), {}};
        default:
            return {numberingKey(kind, view, {}, {}), numberingKey(kind, nullptr, text, {}),
                    view && parent ? numberingKey(kind, parent, "\x04" + frameKey(*view), {}) : std::string()};
    }
}

// Whether a remembered view left the window (it went, or was taken out):
// an item rebuilt in its stead may take its number. One that only hides,
// or lies out of sight, keeps it.
bool leftTheWindow(const std::weak_ptr<View>& view) {
    auto v = view.lock();
    return !v || !v->window();
}

}  // namespace

void ItemNumbering::number(const std::shared_ptr<ViewController>& topScreen, ScreenDescription& d) {
    const auto screen = numberedScreen(topScreen);
    std::erase_if(screens_, [](const auto& s) { return !s->noScreen && s->screen.expired(); });
    std::shared_ptr<ScreenNumbers> numbers;
    for (auto& s : screens_)
        if (screen ? s->screen.lock() == screen : s->noScreen) numbers = s;
    if (!numbers) {
        numbers = std::make_shared<ScreenNumbers>();
        numbers->screen = screen;
        numbers->noScreen = !screen;
        screens_.push_back(numbers);
    }
    // Every look-up below goes through a hash table kept from listing to
    // listing (or a list as short as the rows a screen shows), so a listing
    // costs what the screen shows, however many items it showed before (a
    // chat open for thousands of messages), and a page of 300,000 links
    // numbers in linear time.
    auto& known = numbers->items;
    auto& indexes = numbers->indexes;
    const std::uint64_t now = ++numbers->listings;
    using Index = Remembered::Index;
    // Keeps a remembered item's keys in the indexes as it changes.
    auto reindex = [&](std::size_t k, std::array<std::string, 3> keys) {
        auto& r = known[k];
        for (std::size_t i = 0; i < keys.size(); ++i) {
            auto& map = indexes[i];
            std::string& old = r.keys[i];
            if (old == keys[i]) continue;
            if (!old.empty()) {
                auto it = map.find(old);
                if (it != map.end()) {
                    it->second.erase(k);
                    if (it->second.empty()) map.erase(it);
                }
            }
            if (!keys[i].empty()) map[keys[i]].insert(k);
            old = std::move(keys[i]);
        }
    };
    // Whether a remembered item may be given to an item of this listing
    // found under index `by`: not given to another already; for the same
    // item, still alive (a view that went may have left its address to a
    // new one); for one rebuilt, the one it stands for left the window.
    auto available = [&](const Remembered& r, Index by) {
        if (r.taken == now) return false;
        const bool row = r.kind == ScreenItem::Kind::Row;
        if (r.rowNumber) return by == Index::Same ? !r.view.expired() : !r.table.expired();
        if (r.kind == ScreenItem::Kind::Prompt) return true;
        switch (by) {
            case Index::Same:
                return row ? !r.table.expired() : !r.view.expired();
            case Index::Text:
                return row || leftTheWindow(r.view);
            default:
                return !row && !r.parent.expired() && leftTheWindow(r.view);
        }
    };
    auto take = [&](Index by, const std::string& key) -> Remembered* {
        if (key.empty()) return nullptr;
        auto it = indexes[by].find(key);
        if (it == indexes[by].end()) return nullptr;
        for (std::size_t k : it->second) {
            auto& r = known[k];
            if (!available(r, by)) continue;
            r.taken = now;
            return &r;
        }
        return nullptr;
    };
    auto keysOf = [&](const ScreenItem& item, int rowNumber, std::size_t ordinal, const std::string& identity) {
        const View* parent = item.view ? item.view->superview() : nullptr;
        return numberingKeys(item.kind, item.view.get(), parent, item.table.get(), item.answerable, item.text, item.url,
                             identity, rowNumber, ordinal);
    };
    // The identities rows' cells give, by the row's place in the listing.
    std::unordered_map<const ScreenItem*, std::string> identities;
    auto identityOf = [&](const ScreenItem& item) {
        auto it = identities.find(&item);
        return it == identities.end() ? std::string() : it->second;
    };
    // The row of this identity-less kind under `key` last seen at the place
    // `item` shows now.
    auto takeInPlace = [&](const ScreenItem& item, const std::string& key) -> Remembered* {
        auto at = numbers->rowAt.find({item.table.get(), item.row});
        if (at == numbers->rowAt.end()) return nullptr;
        auto& r = known[at->second];
        if (r.row != item.row || r.keys[Index::Same] != key || !available(r, Index::Same)) return nullptr;
        r.taken = now;
        return &r;
    };
    // The rows each table shows now, first and last.
    std::map<const TableView*, std::pair<IndexPath, IndexPath>> showing;
    for (auto& item : d.items) {
        if (item.kind != ScreenItem::Kind::Row) continue;
        auto [it, added] = showing.try_emplace(item.table.get(), item.row, item.row);
        it->second.first = std::min(it->second.first, item.row);
        it->second.second = std::max(it->second.second, item.row);
        if (auto identity = rowIdentity(item); !identity.empty()) identities.emplace(&item, std::move(identity));
    }
    std::vector<std::size_t> shownRows;
    auto slotOf = [&](const Remembered* r) { return static_cast<std::size_t>(r - known.data()); };
    // What shows an item now.
    auto keep = [&](Remembered& slot, ScreenItem& item, int rowNumber, std::size_t ordinal) {
        slot.kind = item.kind;
        slot.view = item.view;
        slot.parent =
            item.view && item.view->superview() ? item.view->superview()->shared_from_this() : std::shared_ptr<View>();
        slot.table = item.table;
        slot.row = item.row;
        slot.text = item.text;
        slot.url = item.url;
        slot.identity = identityOf(item);
        slot.answerable = item.answerable;
        slot.rowNumber = rowNumber;
        slot.shown = now;
        slot.taken = now;
        item.number = slot.number;
        reindex(slotOf(&slot), keysOf(item, rowNumber, ordinal, slot.identity));
        if (slot.kind != ScreenItem::Kind::Row) return;
        shownRows.push_back(slotOf(&slot));
        numbers->rowAt[{item.table.get(), item.row}] = slotOf(&slot);
    };
    // The same item first, then one rebuilt; the items inside rows once
    // their rows have their numbers.
    std::vector<ScreenItem*> unmatched, inRows, moved;
    for (auto& item : d.items) {
        if (!actionable(item)) continue;
        item.number = 0;
        if (insideRow(item)) {
            inRows.push_back(&item);
            continue;
        }
        const bool row = item.kind == ScreenItem::Kind::Row;
        const std::string identity = identityOf(item);
        const std::string same = keysOf(item, 0, 0, identity)[Index::Same];
        // A row its cell names is that row wherever it shows; another row is
        // first the one showing the same texts in the same place, so that
        // rows alike keep their own numbers when one of them changes (a
        // voice message of a sender while it plays, beside another).
        Remembered* slot = row && identity.empty() ? takeInPlace(item, same) : take(Index::Same, same);
        if (slot)
            keep(*slot, item, 0, 0);
        else
            (row && identity.empty() ? moved : unmatched).push_back(&item);
    }
    // Then one showing the same texts wherever it moved.
    for (auto* item : moved) {
        if (auto* slot = take(Index::Same, keysOf(*item, 0, 0, {})[Index::Same]))
            keep(*slot, *item, 0, 0);
        else
            unmatched.push_back(item);
    }
    std::sort(unmatched.begin(), unmatched.end());
    // A row whose texts changed where it shows (a conversation whose last
    // message and count changed, moved to the top) is the row the last
    // listing showed in the same table, within the rows it shows now, that
    // shares the most words with it, when only one shares that many. A row
    // that scrolled out, or is shown no more, keeps its number for when it
    // shows again. Only rows the screen shows are compared: a short list.
    // Rows their cells name are never taken so: they are found by name.
    constexpr std::size_t kMostRowsCompared = 512;
    const auto& recentRows = numbers->lastRows;
    auto changedRow = [&](const ScreenItem& item) -> Remembered* {
        if (recentRows.size() > kMostRowsCompared) return nullptr;
        auto range = showing.find(item.table.get());
        std::size_t best = 0, found = 0, ties = 0;
        // Among rows that share as many words, the one in the same place
        // (a voice message's row while it plays, among the same sender's).
        const std::size_t none = known.size();
        std::size_t samePlace = none;
        for (std::size_t k : recentRows) {
            const auto& r = known[k];
            if (r.taken == now || !r.identity.empty() || r.table.lock() != item.table || range == showing.end() ||
                r.row < range->second.first || r.row > range->second.second)
                continue;
            std::size_t shared = sharedWords(r.text, item.text);
            if (shared > best) {
                best = shared;
                found = k;
                ties = 1;
                samePlace = none;
            } else if (shared == best && shared > 0) {
                ++ties;
            }
            if (shared == best && shared > 0 && r.row == item.row) samePlace = k;
        }
        if (best == 0) return nullptr;
        if (ties != 1) {
            if (samePlace == none) return nullptr;
            found = samePlace;
        }
        known[found].taken = now;
        return &known[found];
    };
    // A row whose texts changed where it shows and share no word with what
    // it showed (a voice message's "[语音]" while it plays, "[语音 播放中]")
    // is the row the last listing showed at the same place of the same
    // table, when no row of this listing took that one (its texts show
    // nowhere now).
    auto rowInPlace = [&](const ScreenItem& item) -> Remembered* {
        for (std::size_t k : recentRows) {
            auto& r = known[k];
            if (r.taken != now && r.identity.empty() && r.row == item.row && r.table.lock() == item.table) {
                r.taken = now;
                return &r;
            }
        }
        return nullptr;
    };
    std::vector<ScreenItem*> fresh;  // items seen for the first time
    std::vector<ScreenItem*> changedInPlace;
    for (auto* item : unmatched) {
        const bool row = item->kind == ScreenItem::Kind::Row;
        if (row && !identityOf(*item).empty()) {
            fresh.push_back(item);
            continue;
        }
        const auto keys = keysOf(*item, 0, 0, {});
        // Rebuilt: showing the same text, else (not a row) in the same place.
        Remembered* slot = take(Index::Text, keys[Index::Text]);
        if (!slot && !row) slot = take(Index::Place, keys[Index::Place]);
        if (!slot && row) slot = changedRow(*item);
        if (slot)
            keep(*slot, *item, 0, 0);
        else if (row)
            changedInPlace.push_back(item);
        else
            fresh.push_back(item);
    }
    // Once every row that shares words with one it showed has its number.
    for (auto* item : changedInPlace) {
        if (Remembered* slot = rowInPlace(*item))
            keep(*slot, *item, 0, 0);
        else
            fresh.push_back(item);
    }
    // The items inside rows: each is its row's (the same view in it, else
    // the one showing that text, else the one in the same place among the
    // row's items), so it keeps its number while its row does and never
    // passes to another row.
    std::map<std::pair<const TableView*, IndexPath>, int> rowNumbers;
    std::set<std::pair<const TableView*, IndexPath>> listed;
    for (auto& item : d.items) {
        if (item.kind != ScreenItem::Kind::Row) continue;
        listed.insert({item.table.get(), item.row});
        if (item.number) rowNumbers[{item.table.get(), item.row}] = item.number;
    }
    auto rowNumberOf = [&](const ScreenItem& item) {
        auto row = rowNumbers.find({item.table.get(), item.row});
        return row == rowNumbers.end() ? 0 : row->second;
    };
    std::map<std::pair<const TableView*, IndexPath>, std::size_t> itemsInRow;
    std::unordered_map<const ScreenItem*, std::size_t> ordinals;
    for (auto* item : inRows) ordinals[item] = itemsInRow[{item->table.get(), item->row}]++;
    for (Index by : {Index::Same, Index::Text, Index::Place}) {
        for (auto* item : inRows) {
            const int rowNumber = rowNumberOf(*item);
            if (!rowNumber) {
                if (by != Index::Same) continue;
                // A new row's items are new; those of a row that is no item
                // (its cell reads as nothing) are views like any other.
                Remembered* slot = listed.contains({item->table.get(), item->row})
                                       ? nullptr
                                       : take(Index::Same, keysOf(*item, 0, 0, {})[Index::Same]);
                if (slot)
                    keep(*slot, *item, 0, 0);
                else
                    fresh.push_back(item);
                continue;
            }
            if (item->number) continue;
            if (auto* slot = take(by, keysOf(*item, rowNumber, ordinals[item], {})[by]))
                keep(*slot, *item, rowNumber, ordinals[item]);
            else if (by == Index::Place)
                fresh.push_back(item);
        }
    }
    // New items take the next free numbers in reading order (a new row
    // before the items inside it).
    std::sort(fresh.begin(), fresh.end());
    for (auto* item : fresh) {
        known.push_back({});
        known.back().number = numbers->next++;
        if (item->kind == ScreenItem::Kind::Row) rowNumbers[{item->table.get(), item->row}] = known.back().number;
        const int rowNumber = insideRow(*item) ? rowNumberOf(*item) : 0;
        keep(known.back(), *item, rowNumber, rowNumber ? ordinals[item] : 0);
    }
    numbers->lastRows = std::move(shownRows);
}
