/*
 * Builds the composer's top part on `root` and returns handles to the two views the caller reads
 * later: the text view and the picture grid. Layout is fixed: the text view at 15 points from the
 * edges, the hint at y 80 and the grid from y 110 down. acceptUnlessReturn makes the return key
 * close the keyboard.
 */
#include "widgets/PostComposerForm.h"

#include "common/CustomMethod.h"
#include "platform/ui/Label.h"

using namespace platform;

PostComposerForm addPostComposerForm(View& root, std::shared_ptr<ScrollViewDelegate> delegate) {
    const Rect vf = root.frame();
    const Color grey = CustomMethod::sharedMethod().colorWithHexString("999999");
    PostComposerForm form;

    // The width is the root's width less 30, giving 15-point margins; a 320-wide root gives 290.
    form.textView = std::make_shared<TextView>(Rect(15, 15, vf.width() - 30, 60));
    form.textView->text = PostComposerForm::kPrompt;
    form.textView->font = Font::system(16);
    form.textView->textColor = grey;
    form.textView->borderWidth = 0.5;
    form.textView->borderColor = Color::rgb(220, 220, 220);
    form.textView->cornerRadius = 8;
    form.textView->returnKeyType = ReturnKeyType::Done;
    form.textView->delegate = std::move(delegate);
    root.addSubview(form.textView);

    auto hint = std::make_shared<Label>(Rect(20, 80, 290, 30));
    hint->text = "选择图片...";
    hint->backgroundColor = Color::whiteColor();
    hint->textColor = grey;
    hint->font = Font::system(16);
    root.addSubview(hint);

    // The grid starts at 110, the hint's bottom (80 + 30), and takes the remaining height: a
    // 568-high root gives 458.
    form.pictures = std::make_shared<AddNewImage>(Rect(0, 110, vf.width(), vf.height() - 110));
    root.addSubview(form.pictures);
    return form;
}

bool acceptUnlessReturn(TextView& textView, const std::string& replacement) {
    // Only a replacement that is exactly "\n" counts as return; pasted text that contains a line
    // break among other characters is accepted.
    if (replacement != "\n") return true;
    textView.resignFirstResponder();
    return false;
}
