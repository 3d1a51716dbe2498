/*
 * Builds the picker's rows once from the data center's friends list. It drops unnamed and repeated
 * people, buckets them by the first letter of their pinyin into sections A to Z plus a trailing
 * "#", and keeps a parallel picked flag for each row. The table callbacks read personList, and
 * didSelectRow flips the flags and refreshes the "确定[n]" button. Confirm then turns the flags into
 * TKUserInfo values, checks them against the member limit, and hands them to the delegate once the
 * picker has closed.
 */
#include "messaging/kit/TKSelectPersonViewController.h"

#include <algorithm>
#include <set>

#include "messaging/kit/TKKitUtility.h"
#include "platform/Pinyin.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/NavigationController.h"

using namespace platform;

namespace {

constexpr const char* kPersonCellId = "selectPersonCell";

// Only ASCII letters are raised; any other byte is kept as is, so pinyin sorts case-insensitively.
std::string upper(std::string text) {
    for (auto& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

SelectPersonTableViewCell::SelectPersonTableViewCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    backgroundColor = Color::clear();
    checkBoxImageView = make<ImageView>(Rect(10, 12.5, 30, 30));
    // The mark for a person already in sits in exactly the check box's frame. It is added last, so
    // when shown it covers the box.
    disableSelectView = make<ImageView>(Rect(10, 12.5, 30, 30));
    disableSelectView->image = TKKitUtility::imageNamed("disable_select");
    disableSelectView->hidden = true;
    portraitImageView = make<ImageView>(Rect(55, 7, 45, 45));
    portraitImageView->clipsToBounds = true;
    portraitImageView->contentMode = ContentMode::ScaleAspectFill;
    personNameLabel = make<Label>(Rect(120, 10, 180, 40));
    // A fresh cell starts with square-ish portrait corners and an unticked box until cellForRow
    // configures it.
    setPortraitStyle(0);
    cellDidSelect(false);
    for (std::shared_ptr<View> v :
         std::vector<std::shared_ptr<View>>{checkBoxImageView, portraitImageView, personNameLabel, disableSelectView})
        contentView()->addSubview(v);
}

void SelectPersonTableViewCell::setPortraitStyle(std::int64_t style) {
    portraitStyle = style;
    // A radius of 22.5 is half the 45-point portrait, which makes style 1 a circle.
    portraitImageView->cornerRadius = style == 1 ? 22.5 : 4;
}

void SelectPersonTableViewCell::cellDidSelect(bool selected) {
    checkBoxImageView->image = TKKitUtility::imageNamed(selected ? "checkbox_selected" : "checkbox_unselected");
}

void TKSelectPersonViewController::setDiscussionMembersLimit(std::int64_t limit) {
    // For example, a limit of 1 becomes 2, and a limit of 800 becomes 500.
    limit_ = std::clamp(limit, kLowestLimit, kHighestLimit);
}

void TKSelectPersonViewController::viewDidLoad() {
    TKBasicViewController::viewDidLoad();
    navigationItem().leftBarButtonItem =
        titledBarButton(50, "取消", guarded(&TKSelectPersonViewController::leftBarButtonItemPressed), this);
    // No confirm button until someone is picked; showPickedCount adds it.
    navigationItem().rightBarButtonItem = nullptr;
    setNavigationTitle("选择联系人", Color::whiteColor());
    buildPersonList();
    // As high as the view is when it shows (below the bar), not as when it loads.
    personTableView = make<TableView>(view()->bounds(), TableViewStyle::Plain);
    personTableView->autoresizingMask = Autoresizing::FlexibleHeight;
    personTableView->rowHeight = 63;
    personTableView->registerCell(kPersonCellId,
                                  [] { return make<SelectPersonTableViewCell>(CellStyle::Default, kPersonCellId); });
    personTableView->dataSource = self<TKSelectPersonViewController>();
    personTableView->delegate = self<TKSelectPersonViewController>();
    view()->addSubview(personTableView);
}

void TKSelectPersonViewController::buildPersonList() {
    std::vector<std::shared_ptr<TKKitUserInfo>> pool;
    // One row per person: the application's friends list holds a parent of
    // two classes once per class; the first entry is kept.
    std::set<std::string> listed;
    for (auto& friendInfo : TKKitDataCenter::shareData()->friendList()) {
        // Friends who are null, nameless or have an empty stored name get no row.
        if (!friendInfo || !friendInfo->storedName() || friendInfo->storedName()->empty()) continue;
        // insert fails for a userId already seen, so only the first entry of a repeated person is
        // kept.
        if (!listed.insert(friendInfo->userId).second) continue;
        auto person = std::make_shared<TKKitUserInfo>();
        person->userId = friendInfo->userId;
        person->name = *friendInfo->storedName();
        person->portraitUri = friendInfo->portraitUri.value_or("");
        person->quanPin = quanPin(person->name);
        person->portaitImage = TKKitUtility::imageNamed("default_portrait");
        pool.push_back(person);
    }
    auto byPinyin = [](const std::shared_ptr<TKKitUserInfo>& a, const std::shared_ptr<TKKitUserInfo>& b) {
        return upper(a->quanPin) < upper(b->quanPin);
    };
    personList.clear();
    // All 26 letter sections exist even when empty, which keeps the index strip's positions fixed.
    // Empty ones get no header from titleForHeader.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        Section section{std::string(1, letter), {}, {}};
        auto starts = [letter](const std::shared_ptr<TKKitUserInfo>& p) {
            // The match ignores case: a pinyin starting with "l" or "L" goes to section "L".
            return !p->quanPin.empty() && (p->quanPin[0] == letter || p->quanPin[0] == letter - 'A' + 'a');
        };
        std::copy_if(pool.begin(), pool.end(), std::back_inserter(section.people), starts);
        // Each matched person is taken out of the pool, so the pool ends up holding only those
        // that fit no letter.
        pool.erase(std::remove_if(pool.begin(), pool.end(), starts), pool.end());
        // The sort compares uppercased pinyin, so "Li" comes before "lin". It is stable, so equal
        // pinyins keep their friends-list order.
        std::stable_sort(section.people.begin(), section.people.end(), byPinyin);
        section.picked.assign(section.people.size(), false);
        personList.push_back(std::move(section));
    }
    // "#" is added only when some pinyin is empty or starts with a non-letter, giving 27 sections
    // instead of 26.
    if (!pool.empty()) {
        std::stable_sort(pool.begin(), pool.end(), byPinyin);
        Section rest{"#", std::move(pool), {}};
        rest.picked.assign(rest.people.size(), false);
        personList.push_back(std::move(rest));
    }
    // On the call from viewDidLoad the table does not exist yet, so nothing reloads there.
    if (personTableView) personTableView->reloadData();
}

bool TKSelectPersonViewController::isPreselected(const std::string& userId) const {
    return std::find(preSelectedUserIds.begin(), preSelectedUserIds.end(), userId) != preSelectedUserIds.end();
}

std::vector<std::string> TKSelectPersonViewController::sectionIndexTitles(TableView&) {
    std::vector<std::string> titles;
    // The titles come from personList in the same order, so the title at position i leads to
    // section i.
    for (auto& s : personList) titles.push_back(s.capital);
    return titles;
}

int TKSelectPersonViewController::numberOfRows(TableView&, int section) {
    if (section < 0 || section >= static_cast<int>(personList.size())) return 0;
    return static_cast<int>(personList[static_cast<std::size_t>(section)].people.size());
}

std::optional<std::string> TKSelectPersonViewController::titleForHeader(TableView&, int section) {
    // An empty section returns no header, so the 26 fixed sections show only the letters that have
    // people.
    if (numberOfRows(*personTableView, section) == 0) return std::nullopt;
    return personList[static_cast<std::size_t>(section)].capital;
}

std::shared_ptr<TableViewCell> TKSelectPersonViewController::cellForRow(TableView& table, IndexPath ip) {
    // The reuse queue for this identifier is filled by the factory registered in viewDidLoad, so
    // the cast holds. at() throws on an index outside personList.
    auto cell = std::static_pointer_cast<SelectPersonTableViewCell>(table.dequeueReusableCell(kPersonCellId));
    auto& section = personList.at(static_cast<std::size_t>(ip.section));
    auto& person = section.people.at(static_cast<std::size_t>(ip.row));
    cell->setPortraitStyle(portaitStyle);
    // The mark shows only for people already in; didSelectRow keeps their box from toggling.
    cell->disableSelectView->hidden = !isPreselected(person->userId);
    cell->cellDidSelect(section.picked.at(static_cast<std::size_t>(ip.row)));
    ImageCache::shared().setImage(cell->portraitImageView, person->portraitUri, "default_portrait");
    cell->personNameLabel->text = person->name;
    // Tapping does not highlight the row; the check box is the only feedback.
    cell->selectionStyle = CellSelectionStyle::None;
    return cell;
}

void TKSelectPersonViewController::didSelectRow(TableView& table, IndexPath ip) {
    if (ip.section < 0 || ip.section >= static_cast<int>(personList.size())) return;
    auto& section = personList[static_cast<std::size_t>(ip.section)];
    if (ip.row < 0 || ip.row >= static_cast<int>(section.people.size())) return;
    const auto row = static_cast<std::size_t>(ip.row);
    // People already in cannot be picked or unpicked.
    if (isPreselected(section.people[row]->userId)) return;
    const bool picked = !section.picked[row];
    section.picked[row] = picked;
    // cellForRow returns a cell only for a visible row; an off-screen row picks up its flag when
    // cellForRow next draws it.
    if (auto cell = std::dynamic_pointer_cast<SelectPersonTableViewCell>(table.cellForRow(ip)))
        cell->cellDidSelect(picked);
    // In single-select mode, turning a row on clears every other flag, leaving only this one. For
    // example, picking B after A leaves just B. Turning a row off clears only that row.
    if (!isMultiSelect && picked) {
        for (std::size_t s = 0; s < personList.size(); ++s)
            for (std::size_t r = 0; r < personList[s].picked.size(); ++r)
                personList[s].picked[r] = static_cast<int>(s) == ip.section && r == row;
        table.reloadData();
    }
    showPickedCount();
}

std::vector<std::shared_ptr<TKUserInfo>> TKSelectPersonViewController::pickedPersons() const {
    std::vector<std::shared_ptr<TKUserInfo>> out;
    for (auto& section : personList)
        for (std::size_t r = 0; r < section.people.size(); ++r)
            if (section.picked[r]) {
                auto& p = section.people[r];
                out.push_back(TKUserInfo::initWithUserId(p->userId, p->name, p->portraitUri));
            }
    return out;
}

void TKSelectPersonViewController::showPickedCount() {
    // The count is recomputed from the flags each time. With three picked the button reads
    // "确定[3]"; with none it goes away.
    const auto count = pickedPersons().size();
    if (count == 0) {
        navigationItem().rightBarButtonItem = nullptr;
    } else {
        navigationItem().rightBarButtonItem =
            titledBarButton(65, "确定[" + std::to_string(count) + "]",
                            guarded(&TKSelectPersonViewController::rightBarButtonItemPressed), this);
    }
}

void TKSelectPersonViewController::leftBarButtonItemPressed() {
    dismissViewController(true);
}

void TKSelectPersonViewController::rightBarButtonItemPressed() {
    selectedPersonList = pickedPersons();
    // One place is kept for the current user. With a limit of 50 and 45 people already in, 4
    // picked gives 49 and passes, while 5 gives 50 and raises the alert.
    const auto inAll = static_cast<std::int64_t>(selectedPersonList.size() + preSelectedUserIds.size());
    if (inAll > limit_ - 1) {
        std::make_shared<AlertView>("", kLimitReached, std::weak_ptr<AlertViewDelegate>(), "确定")->show();
        return;
    }
    // The delegate and a copy of the list are captured now. The delegate hears from the
    // dismissal's completion, so it is told only after the picker has closed.
    auto listener = delegate.lock();
    auto picked = selectedPersonList;
    dismissViewController(true,
                          guarded<TKSelectPersonViewController>([listener, picked](TKSelectPersonViewController& me) {
                              if (listener) listener->didSelectedPersons(picked, me);
                          }));
}
