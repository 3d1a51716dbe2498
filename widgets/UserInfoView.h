// The 81-point child header at the top of the class screens (test scores,
// leave form, weekly plan, homework, time cards, course tables, leave
// records, calendar, teacher contacts).
//
// Made at (0, 0, screen width, 81) and added to the screen's view first; the
// screen fills it:
//   nameLabel    "<stuName>    <gradeName><nickname>" (four blanks)
//   schoolLabel  the child's school name
//   infoView     the child's photo from its headImg address
// and starts its own content at y = 91. The view does not read `student`.
//
// Main thread only.
#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class Student;

class UserInfoView : public platform::View {
public:
    explicit UserInfoView(platform::Rect frame);

    std::shared_ptr<platform::ImageView> infoBackgroundView;  // fills the view
    std::shared_ptr<platform::ImageView> infoView;            // the photo, corners rounded 5
    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<platform::Label> schoolLabel;
    std::shared_ptr<Student> student;  // kept for the screen
};
