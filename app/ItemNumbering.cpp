#include "app/ItemNumbering.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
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
};

struct ItemNumbering::ScreenNumbers {
    std::weak_ptr<ViewController> screen;
    bool noScreen = false;
    std::vector<Remembered> items;
    int next = 1;
    // How often the screen was listed.
    std::uint64_t listings = 0;
};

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
    // Every look-up below goes through a hash table (or a list as short
    // as the rows a screen shows), so a page of 300,000 links numbers in
    // linear time.
    auto& known = numbers->items;
    const std::uint64_t previous = numbers->listings, now = ++numbers->listings;
    auto key = [](ScreenItem::Kind kind, const void* identity, const std::string& a, const std::string& b) {
        std::string k(1, static_cast<char>('0' + static_cast<int>(kind)));
        k.append(reinterpret_cast<const char*>(&identity), sizeof identity);
        k += a;
        k += '\0';
        k += b;
        return k;
    };
    // An item inside a row is the item of that row showing that text, whatever
    // view shows it now (a table gives a row's cell to another row when it
    // scrolls or reloads, and a cell's portrait then belongs to another message).
    auto inRowKey = [&](ScreenItem::Kind kind, int rowNumber, const std::string& text) {
        return key(kind, nullptr, "\x01row " + std::to_string(rowNumber), text);
    };
    // The same item: a row is the same text in the same table, wherever it
    // moved; a link the same link of the same page; a view is itself.
    auto itemKey = [&](ScreenItem::Kind kind, const void* view, const void* table, Answerable* answerable,
                       const std::string& text, const std::string& url, int rowNumber) {
        if (rowNumber) return inRowKey(kind, rowNumber, text);
        switch (kind) {
            case ScreenItem::Kind::Row:
                return key(kind, table, text, {});
            case ScreenItem::Kind::Link:
                return key(kind, view, url, text);
            case ScreenItem::Kind::Prompt:
                return key(kind, answerable, {}, {});
            default:
                return key(kind, view, {}, {});
        }
    };
    struct Bucket {
        std::vector<std::size_t> slots;  // oldest first
        std::size_t next = 0;            // the slots before it are taken
    };
    std::unordered_map<std::string, Bucket> sameItem, sameText;
    sameItem.reserve(known.size());
    std::vector<std::size_t> recentRows;  // rows the last listing showed
    for (std::size_t k = 0; k < known.size(); ++k) {
        const auto& r = known[k];
        auto view = r.view.lock();
        auto table = r.table.lock();
        bool alive = r.kind == ScreenItem::Kind::Prompt ||
                     (r.kind == ScreenItem::Kind::Row || r.rowNumber ? table != nullptr : view != nullptr);
        if (alive)
            sameItem[itemKey(r.kind, view.get(), table.get(), r.answerable, r.text, r.url, r.rowNumber)]
                .slots.push_back(k);
        if (r.kind == ScreenItem::Kind::Row && r.shown == previous && previous > 0) recentRows.push_back(k);
    }
    // The items by text alone, made when an item is not found as itself
    // (a screen listed again unchanged never needs them).
    const std::size_t knownBefore = known.size();
    bool byTextMade = false;
    auto byText = [&]() -> std::unordered_map<std::string, Bucket>& {
        if (!byTextMade) {
            byTextMade = true;
            sameText.reserve(knownBefore);
            for (std::size_t k = 0; k < knownBefore; ++k)
                if (!known[k].rowNumber) sameText[key(known[k].kind, nullptr, known[k].text, {})].slots.push_back(k);
        }
        return sameText;
    };
    std::vector<bool> used(known.size(), false);
    auto take = [&](Bucket* bucket) -> Remembered* {
        if (!bucket) return nullptr;
        while (bucket->next < bucket->slots.size() && used[bucket->slots[bucket->next]]) ++bucket->next;
        if (bucket->next == bucket->slots.size()) return nullptr;
        std::size_t k = bucket->slots[bucket->next++];
        used[k] = true;
        return &known[k];
    };
    auto find = [](std::unordered_map<std::string, Bucket>& map, const std::string& k) {
        auto it = map.find(k);
        return it == map.end() ? nullptr : &it->second;
    };
    // The rows each table shows now, first and last.
    std::map<const TableView*, std::pair<IndexPath, IndexPath>> showing;
    for (auto& item : d.items) {
        if (item.kind != ScreenItem::Kind::Row) continue;
        auto [it, added] = showing.try_emplace(item.table.get(), item.row, item.row);
        it->second.first = std::min(it->second.first, item.row);
        it->second.second = std::max(it->second.second, item.row);
    }
    // The same item first, then an item rebuilt with the same text; the
    // items inside rows once their rows have their numbers.
    std::vector<ScreenItem*> unmatched, inRows;
    for (auto& item : d.items) {
        if (!actionable(item)) continue;
        item.number = 0;
        if (insideRow(item)) {
            inRows.push_back(&item);
            continue;
        }
        auto* slot = take(find(
            sameItem, itemKey(item.kind, item.view.get(), item.table.get(), item.answerable, item.text, item.url, 0)));
        if (slot) {
            item.number = slot->number;
            slot->row = item.row;
            slot->shown = now;
        } else {
            unmatched.push_back(&item);
        }
    }
    // A row whose texts changed where it shows (a conversation whose last
    // message and count changed, moved to the top) is the row the last
    // listing showed in the same table, within the rows it shows now, that
    // shares the most words with it, when only one shares that many. A row
    // that scrolled out, or is shown no more, keeps its number for when it
    // shows again. Only rows the screen shows are compared: a short list.
    constexpr std::size_t kMostRowsCompared = 512;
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
            if (used[k] || r.table.lock() != item.table || range == showing.end() || r.row < range->second.first ||
                r.row > range->second.second)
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
        used[found] = true;
        return &known[found];
    };
    // What shows an item now.
    auto keep = [&](Remembered& slot, ScreenItem& item, int rowNumber) {
        slot.kind = item.kind;
        slot.view = item.view;
        slot.table = item.table;
        slot.row = item.row;
        slot.text = item.text;
        slot.url = item.url;
        slot.answerable = item.answerable;
        slot.rowNumber = rowNumber;
        slot.shown = now;
        item.number = slot.number;
    };
    std::vector<ScreenItem*> fresh;  // items seen for the first time
    for (auto* item : unmatched) {
        Remembered* slot = take(find(byText(), key(item->kind, nullptr, item->text, {})));
        if (!slot && item->kind == ScreenItem::Kind::Row) slot = changedRow(*item);
        if (slot)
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
        Remembered* slot = rowNumber ? take(find(sameItem, inRowKey(item->kind, rowNumber, item->text)))
                                     : take(find(sameItem, itemKey(item->kind, item->view.get(), nullptr, nullptr,
                                                                   item->text, item->url, 0)));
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
        used.push_back(true);
        known.back().number = numbers->next++;
        if (item->kind == ScreenItem::Kind::Row) rowNumbers[{item->table.get(), item->row}] = known.back().number;
        keep(known.back(), *item, insideRow(*item) ? rowNumberOf(*item) : 0);
    }
}
