// The child header of the class screens (homework, leave, time card,
// calendar): a UserInfoView at (0, 0, screen width, 81) filled for one
// child: "<stuName>    <gradeName><nickname>", the school's name, and the
// child's photo from its headImg address with the placeholder "家长". No
// child gives empty lines and the placeholder.
//
// Main thread only.
#pragma once

#include <memory>

#include "widgets/UserInfoView.h"

class Student;

std::shared_ptr<UserInfoView> makeChildHeader(const std::shared_ptr<Student>& child);
