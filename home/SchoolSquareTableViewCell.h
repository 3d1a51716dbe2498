// A card of the school notice list: a date badge centred above a card with
// an icon, the title, the text and the writer. setNotice() fills it from a
// notice and sizes the card from the notice's stored text sizes; a school
// post list may fill the labels itself and keep the initial layout.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableView.h"

class HomeNotice;

class SchoolSquareTableViewCell : public platform::TableViewCell {
public:
    SchoolSquareTableViewCell(platform::CellStyle style, std::string reuseIdentifier);

    // The height of a row showing `notice`: the card's height + 54.
    static double rowHeightForNotice(const HomeNotice& notice);

    std::shared_ptr<platform::Label> timeLabel;
    std::shared_ptr<platform::ImageView> myImgView;
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> detailLabel;
    std::shared_ptr<platform::Label> nameLabel;
    // The card behind the icon and the labels.
    std::shared_ptr<platform::ImageView> cardView;

    std::shared_ptr<HomeNotice> notice;
    void setNotice(std::shared_ptr<HomeNotice> value);
};
