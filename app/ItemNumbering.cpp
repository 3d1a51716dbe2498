#include "app/ItemNumbering.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>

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

// The numbers the rows of `d` were given, by their table and place.
std::map<std::pair<const TableView*, IndexPath>, int> rowNumbersOf(const ScreenDescription& d) {
    std::map<std::pair<const TableView*, IndexPath>, int> out;
    for (auto& item : d.items)
        if (item.kind == ScreenItem::Kind::Row && item.number) out[{item.table.get(), item.row}] = item.number;
    return out;
}

}  // namespace

// One item of a screen as the front end numbered it.
struct ItemNumbering::Remembered {
    ScreenItem::Kind kind;
    std::weak_ptr<View> view;
    std::weak_ptr<TableView> table;
    IndexPath row;
    std::string text, url;
    Answerable* answerable = nullptr;
    int number = 0;
    // An item inside a row (its portrait, a link of its text): the row's number.
    int rowNumber = 0;
    // The listing of its screen that showed it last.
    std::uint64_t shown = 0;
    // The listing that gave its number to an item (a number goes to one
    // item a listing).
    std::uint64_t taken = 0;
    // Its keys in the screen's indexes below.
    std::string itemKey, textKey;
};

struct ItemNumbering::ScreenNumbers {
    std::weak_ptr<ViewController> screen;
    bool noScreen = false;
    std::vector<Remembered> items;
    int next = 1;
    // How often the screen was listed.
    std::uint64_t listings = 0;
    // The items by what they are (itemKey) and by their text alone
    // (textKey), oldest first, kept from listing to listing: a listing
    // looks up what it shows instead of walking every item the screen ever
    // showed.
    std::unordered_map<std::string, std::set<std::size_t>> sameItem, sameText;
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

// An item inside a row is the item of that row showing that text, whatever
// view shows it now (a table gives a row's cell to another row when it
// scrolls or reloads, and a cell's portrait then belongs to another message).
std::string numberingInRowKey(ScreenItem::Kind kind, int rowNumber, const std::string& text) {
    return numberingKey(kind, nullptr, "\x01row " + std::to_string(rowNumber), text);
}

// The same item: a row is the same text in the same table, wherever it
// moved; a link the same link of the same page; a view is itself; an item
// inside a row (rowNumber) its row's item showing that text.
std::string numberingItemKey(ScreenItem::Kind kind, const void* view, const void* table, Answerable* answerable,
                             const std::string& text, const std::string& url, int rowNumber) {
    if (rowNumber) return numberingInRowKey(kind, rowNumber, text);
    switch (kind) {
        case ScreenItem::Kind::Row:
            return numberingKey(kind, table, text, {});
        case ScreenItem::Kind::Link:
            return numberingKey(kind, view, url, text);
        case ScreenItem::Kind::Prompt:
            return numberingKey(kind, answerable, {}, {});
        default:
            return numberingKey(kind, view, {}, {});
    }
}

}  // namespace

void ItemNumbering::number(const std::shared_ptr<ViewController>& screen, ScreenDescription& d) {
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
    const std::uint64_t now = ++numbers->listings;
    // Keeps a remembered item's keys in the indexes as it changes.
    auto index = [&](std::size_t k) {
        auto& r = known[k];
        std::string item = numberingItemKey(r.kind, r.view.lock().get(), r.table.lock().get(), r.answerable, r.text,
                                            r.url, r.rowNumber),
                    text = numberingKey(r.kind, nullptr, r.text, {});
        auto move = [&](std::unordered_map<std::string, std::set<std::size_t>>& map, std::string& old,
                        std::string key) {
            if (old == key) return;
            if (!old.empty()) {
                auto it = map.find(old);
                if (it != map.end()) {
                    it->second.erase(k);
                    if (it->second.empty()) map.erase(it);
                }
            }
            if (!key.empty()) map[key].insert(k);
            old = std::move(key);
        };
        move(numbers->sameItem, r.itemKey, std::move(item));
        // An item inside a row is never found by its text alone: it would
        // pass to another row showing the same text.
        move(numbers->sameText, r.textKey, r.rowNumber ? std::string() : std::move(text));
    };
    // The oldest item under `key` not yet given to an item of this listing
    // (and, looking for the same item, still alive: a view that went may
    // have left its address to a new one).
    auto available = [&](const Remembered& r, bool alive) {
        return r.taken != now &&
               (!alive || r.kind == ScreenItem::Kind::Prompt ||
                !(r.kind == ScreenItem::Kind::Row || r.rowNumber ? r.table.expired() : r.view.expired()));
    };
    auto take = [&](std::unordered_map<std::string, std::set<std::size_t>>& map, const std::string& key,
                    bool alive) -> Remembered* {
        auto it = map.find(key);
        if (it == map.end()) return nullptr;
        for (std::size_t k : it->second) {
            auto& r = known[k];
            if (!available(r, alive)) continue;
            r.taken = now;
            return &r;
        }
        return nullptr;
    };
    // The row under `key` last seen at the place `item` shows now.
    auto takeInPlace = [&](const ScreenItem& item, const std::string& key) -> Remembered* {
        auto at = numbers->rowAt.find({item.table.get(), item.row});
        if (at == numbers->rowAt.end()) return nullptr;
        auto& r = known[at->second];
        if (r.row != item.row || r.itemKey != key || !available(r, true)) return nullptr;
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
    }
    std::vector<std::size_t> shownRows;
    auto slotOf = [&](const Remembered* r) { return static_cast<std::size_t>(r - known.data()); };
    // The same item first, then an item rebuilt with the same text; the
    // items inside rows once their rows have their numbers.
    std::vector<ScreenItem*> unmatched, inRows, moved;
    auto sameItemKey = [](const ScreenItem& item) {
        return numberingItemKey(item.kind, item.view.get(), item.table.get(), item.answerable, item.text, item.url, 0);
    };
    auto found = [&](ScreenItem& item, Remembered& slot) {
        item.number = slot.number;
        slot.row = item.row;
        slot.shown = now;
        if (slot.kind != ScreenItem::Kind::Row) return;
        shownRows.push_back(slotOf(&slot));
        numbers->rowAt[{item.table.get(), item.row}] = slotOf(&slot);
    };
    for (auto& item : d.items) {
        if (!actionable(item)) continue;
        item.number = 0;
        if (insideRow(item)) {
            inRows.push_back(&item);
            continue;
        }
        // A row is first the one showing the same texts in the same place,
        // so that rows alike keep their own numbers when one of them changes
        // (a voice message of a sender while it plays, beside another).
        const bool row = item.kind == ScreenItem::Kind::Row;
        if (auto* slot = row ? takeInPlace(item, sameItemKey(item)) : take(numbers->sameItem, sameItemKey(item), true))
            found(item, *slot);
        else
            (row ? moved : unmatched).push_back(&item);
    }
    // Then one showing the same texts wherever it moved.
    for (auto* item : moved) {
        if (auto* slot = take(numbers->sameItem, sameItemKey(*item), true))
            found(*item, *slot);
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
            if (r.taken == now || r.table.lock() != item.table || range == showing.end() ||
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
            if (r.taken != now && r.row == item.row && r.table.lock() == item.table) {
                r.taken = now;
                return &r;
            }
        }
        return nullptr;
    };
    // What shows an item now. A row is known by its table and text, an item
    // inside a row by its row: their cells are not held (a chat lets the
    // cells of rows out of view go).
    auto keep = [&](Remembered& slot, ScreenItem& item, int rowNumber) {
        slot.kind = item.kind;
        slot.view = item.kind == ScreenItem::Kind::Row || rowNumber ? std::weak_ptr<View>() : item.view;
        slot.table = item.table;
        slot.row = item.row;
        slot.text = item.text;
        slot.url = item.url;
        slot.answerable = item.answerable;
        slot.rowNumber = rowNumber;
        slot.shown = now;
        slot.taken = now;
        item.number = slot.number;
        index(slotOf(&slot));
        if (slot.kind != ScreenItem::Kind::Row) return;
        shownRows.push_back(slotOf(&slot));
        numbers->rowAt[{item.table.get(), item.row}] = slotOf(&slot);
    };
    std::vector<ScreenItem*> fresh;  // items seen for the first time
    std::vector<ScreenItem*> changedInPlace;
    for (auto* item : unmatched) {
        Remembered* slot = take(numbers->sameText, numberingKey(item->kind, nullptr, item->text, {}), false);
        if (!slot && item->kind == ScreenItem::Kind::Row) slot = changedRow(*item);
        if (slot)
            keep(*slot, *item, 0);
        else if (item->kind == ScreenItem::Kind::Row)
            changedInPlace.push_back(item);
        else
            fresh.push_back(item);
    }
    // Once every row that shares words with one it showed has its number.
    for (auto* item : changedInPlace) {
        if (Remembered* slot = rowInPlace(*item))
            keep(*slot, *item, 0);
        else
            fresh.push_back(item);
    }
    // The items inside rows: each is its row's item showing that text, so it
    // keeps its number while its row does and never passes to another row.
    auto rowNumbers = rowNumbersOf(d);
    auto rowNumberOf = [&](const ScreenItem& item) {
        auto row = rowNumbers.find({item.table.get(), item.row});
        return row == rowNumbers.end() ? 0 : row->second;
    };
    for (auto* item : inRows) {
        const int rowNumber = rowNumberOf(*item);
        Remembered* slot =
            take(numbers->sameItem,
                 rowNumber ? numberingInRowKey(item->kind, rowNumber, item->text)
                           : numberingItemKey(item->kind, item->view.get(), nullptr, nullptr, item->text, item->url, 0),
                 true);
        if (slot)
            keep(*slot, *item, rowNumber);
        else
            fresh.push_back(item);
    }
    // New items take the next free numbers in reading order (a new row
    // before the items inside it).
    std::sort(fresh.begin(), fresh.end());
    for (auto* item : fresh) {
        known.push_back({});
        known.back().number = numbers->next++;
        if (item->kind == ScreenItem::Kind::Row) rowNumbers[{item->table.get(), item->row}] = known.back().number;
        keep(known.back(), *item, insideRow(*item) ? rowNumberOf(*item) : 0);
    }
    numbers->lastRows = std::move(shownRows);
}
