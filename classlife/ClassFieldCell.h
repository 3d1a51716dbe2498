// The class circle's post row: ClassFieldCell shows one post (author's
// photo and name, text, up to nine pictures in three columns, its age, the
// function button with the praise/comment panel, the delete button) and the
// post's comments in an inner table of CommentCell rows. ZanBtn is the
// praise button with its count right of the image.
//
// Layout (W the screen width, S = (W − 90) / 3 a picture's side, T the
// height of the post's measured text): text at (70, 35, W − 80, T);
// B = T + 40; pictures from y B in rows of S + 5; the time line at
// J = B + rows × (S + 5) + 5 (J = B without pictures); comments table at
// (70, J + 40, W − 80, Σ heights + 3m + 3). rowHeight() gives the height the
// feed gives the row: B + P + 35 without comments, B + P + Σ + 3m + 55 with
// them. A post with more than nine pictures shows the first nine.
//
// The cell reports taps to its delegate (held weakly) with itself; the
// screen reads back `classField` (the post the cell shows now), `indexRow`
// and `imageIndex`. A reused cell drops its previous picture block (tag
// 10001) and comments table (tag 10000) itself when given the next post.
//
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <vector>

#include "classlife/ClassField.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class ClassFieldCell;

class ClassFieldCellDelegate {
public:
    virtual ~ClassFieldCellDelegate() = default;
    virtual void pressZanBtn(ClassFieldCell&) {}
    virtual void pressCommentBtn(ClassFieldCell&) {}
    virtual void pressImageView(ClassFieldCell&) {}
    virtual void pressdeleteBtn(ClassFieldCell&) {}
    virtual void pressHeadPhotoView(ClassFieldCell&) {}
};

class ZanBtn : public platform::Button {
public:
    ZanBtn();
    platform::Rect titleRectForContentRect(platform::Rect contentRect) const override;
};

class CommentCell : public platform::TableViewCell {
public:
    CommentCell(platform::CellStyle style, std::string reuseIdentifier);
    std::shared_ptr<platform::Label> contentLabel;
};

class ClassFieldCell : public platform::TableViewCell,
                       public platform::TableViewDataSource,
                       public platform::TableViewDelegate {
public:
    static constexpr int kCommentsTag = 10000;
    static constexpr int kPicturesTag = 10001;
    static constexpr int kMaxPictures = 9;

    // Held by shared_ptr: the cell is its comments table's data source.
    ClassFieldCell(platform::CellStyle style, std::string reuseIdentifier);

    // The feed's reuse identifier for `post`: "cellid0" to "cellid9" by its
    // number of pictures (more than nine count as nine).
    static std::string reuseIdentifierFor(const ClassField& post);
    // The row height of `post` (in single precision, as laid out).
    static double rowHeight(ClassField& post);
    // The side of a picture, S.
    static double pictureSide();

    void setClassField(const std::shared_ptr<ClassField>& post);

    // The praise count of the post it shows, in its panel (left open if open).

    void showPraiseCount();
    // Hides the action panel at once.
    void hideFunctionView();

    std::shared_ptr<ClassField> classField;
    std::weak_ptr<ClassFieldCellDelegate> delegate;
    std::shared_ptr<platform::ImageView> headPhotoView;
    std::shared_ptr<platform::Label> nameLabel, contentLabel, createTimeLabel;
    std::shared_ptr<ZanBtn> zanBtn;
    std::shared_ptr<platform::Button> commentBtn, deleteBtn, functionBtn;
    std::shared_ptr<platform::View> functionView;
    std::vector<std::shared_ptr<ClassFieldPostContent>> comments;
    int imageIndex = 0;
    int indexRow = 0;
    bool isDisplay = false;

    void touchFunctionBtn();
    void touchZanBtn();
    void touchCommentBtn();
    void touchDelBtn();
    void onClickImage(int index);
    void onClickHeadPhotoView();

    // The comments table.
    int numberOfRows(platform::TableView&, int section) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;

private:
    void initUI();
};
