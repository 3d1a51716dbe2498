// The pinyin of a name, for the alphabetical person lists: every Chinese
// character becomes its syllable (names reading: 单 is SHAN, 曾 is ZENG),
// without tone marks, ü written V, upper case, the syllables joined with no
// separator ("张三" gives "ZHANGSAN", "吕布" "LVBU"). Latin letters are
// upper-cased and other characters (digits, signs) are kept, so a name that
// begins with a digit still begins with it. White space is dropped.
//
// Made with ICU's transliteration ("Han-Latin/Names", then to ASCII), from
// the system's libicu.
//
// Thread-safe: one converter behind a lock.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string quanPin(std::string_view name);

}  // namespace platform
