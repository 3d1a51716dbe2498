#include "platform/Pinyin.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

#include "platform/ThreadSafety.h"

namespace platform {

namespace {

// ü (and Ü) is written v before the letters lose their marks; then the
// marks go, the letters are upper-cased and white space is removed.
constexpr const char* kRules =
    ":: Han-Latin/Names ;\n"
    "[üǖǘǚǜ] > v ;\n"
    "[ÜǕǗǙǛ] > V ;\n"
    ":: Latin-ASCII ;\n"
    ":: Upper ;\n"
    "[:White_Space:] > ;\n";

struct Converter {
    Converter() {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError{};
        transliterator.reset(icu::Transliterator::createFromRules("zorvo-pinyin", icu::UnicodeString::fromUTF8(kRules),
                                                                  UTRANS_FORWARD, parseError, status));
        if (U_FAILURE(status)) transliterator.reset();
    }
    Mutex mutex;
    std::unique_ptr<icu::Transliterator> transliterator GUARDED_BY(mutex);
};

Converter& converter() {
    static Converter c;
    return c;
}

}  // namespace

std::string quanPin(std::string_view name) {
    auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    auto& c = converter();
    {
        MutexLock lock(c.mutex);
        if (c.transliterator) c.transliterator->transliterate(text);
    }
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace platform
