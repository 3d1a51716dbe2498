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
    // The same item: a row is the same text in the same table, wherever it
    // moved; a link the same link of the same page; a view is itself.
    auto itemKey = [&](ScreenItem::Kind kind, const void* view, const void* table, Answerable* answerable,
                       const std::string& text, const std::string& url) {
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
        bool alive = r.kind == ScreenItem::Kind::Prompt || (r.kind == ScreenItem::Kind::Row ? table : view);
        if (alive) sameItem[itemKey(r.kind, view.get(), table.get(), r.answerable, r.text, r.url)].slots.push_back(k);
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
                sameText[key(known[k].kind, nullptr, known[k].text, {})].slots.push_back(k);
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
    // The same item first, then an item rebuilt with the same text.
    std::vector<ScreenItem*> unmatched;
    for (auto& item : d.items) {
        if (!actionable(item)) continue;
        item.number = 0;
        auto* slot = take(find(
            sameItem, itemKey(item.kind, item.view.get(), item.table.get(), item.answerable, item.text, item.url)));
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
            } else if (shared == best && shared > 0) {
                ++ties;
            }
        }
        if (best == 0 || ties != 1) return nullptr;
        used[found] = true;
        return &known[found];
    };
    for (auto* item : unmatched) {
        Remembered* slot = take(find(byText(), key(item->kind, nullptr, item->text, {})));
        if (!slot && item->kind == ScreenItem::Kind::Row) slot = changedRow(*item);
        if (!slot) {
            known.push_back({});
            used.push_back(true);
            slot = &known.back();
            slot->number = numbers->next++;
        }
        slot->kind = item->kind;
        slot->view = item->view;
        slot->table = item->table;
        slot->row = item->row;
        slot->text = item->text;
        slot->url = item->url;
        slot->answerable = item->answerable;
        slot->shown = now;
        item->number = slot->number;
    }
}
