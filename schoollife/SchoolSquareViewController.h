// The school square ("学校通知"): a school's posts of type "N", cached per
// school. The cached posts show at once; the server is asked
// ("FINDSCHOOLPOST", with the time of the last refresh that brought posts)
// on a pull, or by itself 0.5 s after opening when the cache holds none.
// New posts go on top, a post already shown is replaced in place rather
// than shown twice, and the cache then keeps every post shown (with the
// reply's posts of other types), so reopening shows the same list. A reply
// counts only when its code is "00" and its message "操作成功". An empty
// list says "暂无学校通知" and still takes pulls.
//
// No screen opens it yet; an opener creates it with its default constructor,
// sets student and schoolCode and pushes it. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/RootViewController.h"
#include "common/SchoolPost.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RefreshViews.h"
#include "platform/ui/TableView.h"
#include "schoollife/detail/CachedPullList.h"

class Student;

// One post: the time badge above a card with the icon, title, text and author.
class SchoolSquareCell : public platform::TableViewCell {
public:
    SchoolSquareCell(platform::CellStyle style, std::string reuseIdentifier);
    void setPost(const SchoolPost& post);
    std::shared_ptr<platform::Label> timeLabel, titleLabel, detailLabel, nameLabel;
    std::shared_ptr<platform::ImageView> myImgView, cardView;
};

class SchoolSquareViewController : public CachedPullList<SchoolPost> {
public:
    static std::string lastTimeKey(const std::string& schoolCode);
    // `shown` with the type-"N" posts of `fresh` on top, newest reply post
    // first; a post of the same code is taken out of `shown` first.
    static std::vector<std::shared_ptr<SchoolPost>> merged(const std::vector<std::shared_ptr<SchoolPost>>& shown,
                                                           const std::vector<std::shared_ptr<SchoolPost>>& fresh);

    std::shared_ptr<Student> student;
    std::string schoolCode;

    void viewDidLoad() override;
    void reloadTableViewDataSource() override;

    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override { return 220; }
};
