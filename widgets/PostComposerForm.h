// The top of a post composer (class-circle post, help diary): a text view
// that shows the prompt "我要说两句...." in grey until the user writes, the
// hint "选择图片..." under it and the grid of up to eight pictures below,
// down to the bottom of the screen's view. The screen adds its own publish
// button and overlay, and reads the text view's committed text and the
// grid's pictures when it publishes.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/TextInput.h"
#include "widgets/AddNewImage.h"

struct PostComposerForm {
    static constexpr const char* kPrompt = "我要说两句....";

    std::shared_ptr<platform::TextView> textView;
    std::shared_ptr<AddNewImage> pictures;
};

// Adds the form to `root` (the composer's view), the text view's delegate
// being `delegate`.
PostComposerForm addPostComposerForm(platform::View& root, std::shared_ptr<platform::ScrollViewDelegate> delegate);

// The return key ends the editing: false (the text takes no line break) for
// "\n", which resigns `textView`; true for any other change.
bool acceptUnlessReturn(platform::TextView& textView, const std::string& replacement);
