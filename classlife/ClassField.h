// The class circle's post record ClassField and its comments
// ClassFieldPostContent.
//
// The server packs a post's comments into one text: comments joined by
// "|=|", each comment six fields joined by "-+-" (commenter code, name,
// portrait path, text, time, anonymity flag). The format has no escape. A
// piece with fewer than six fields leaves the missing fields "".
//
// Both records measure their text once, when built, for the feed's row
// heights (W is the screen width): a post's content in system font 15 within
// ((W − 90) / 3) × 3 + 10 points (W − 80), a comment's display text in
// system font 14 within W − 90; both wrapped at characters, at most 10000
// points high.
//
// Thread contract: plain records, built and read on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ModelFields.h"
#include "platform/Geometry.h"
#include "platform/JsonFwd.h"

class ClassFieldPostContent {
public:
    // text = "<shown name>：<postContent>", the shown name being "匿名" when
    // isAnonymous is "Y"; contentSize = its measured size.
    void computeSize();

    std::string objId;
    std::string postName;
    std::string postHeadPhoto;
    std::string postContent;
    std::string postTime;
    std::string isAnonymous;
    std::string text;
    platform::Size contentSize;
};

class ClassField {
public:
    // Never null. Texts read as "" when missing; classPostId is the decimal
    // text of the number sent; zan the integer value of "zan".
    static std::shared_ptr<ClassField> classFieldWithDict(const platform::Json& dict);
    // The fields read from the reply, each by its own key (common/ModelFields.h).
    static FieldTable<ClassField> fields();

    void computeSize();

    std::string content;
    std::string createTime;
    std::string authorType;
    std::string classPostId;
    std::int64_t zan = 0;
    std::string classCode;
    std::string classPostCode;
    std::string authorCode;
    std::string isvalid;
    std::string authorName;
    std::string headPhoto;
    // The pictures' server-relative paths; absent when "showImages" is "".
    std::optional<std::vector<std::string>> showImages;
    // The comments in the order of the text; the screens insert a comment
    // just sent at the front.
    std::vector<std::shared_ptr<ClassFieldPostContent>> contents;
    platform::Size contentSize;
};

// The full address of one of a post's stored picture paths ("" for none).
std::string classFieldPictureURL(const std::string& path);
