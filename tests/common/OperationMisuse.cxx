// Uses of an operation's named values, one per MISUSE_* definition: the
// right use compiles, and each wrong one must not (the operation_misuse_*
// tests in tests/common/CMakeLists.txt build each and expect that).
#include "common/ServerOperations.h"

namespace {

[[maybe_unused]] op::CHECKVERSION values() {
#if defined(MISUSE_right)
    return op::CHECKVERSION{.versionCode = "23", .clientType = absent};
#elif defined(MISUSE_swapped)
    return op::CHECKVERSION{.clientType = "IOS", .versionCode = "23"};
#elif defined(MISUSE_missing)
    return op::CHECKVERSION{.versionCode = "23"};
#elif defined(MISUSE_missing_with_empty_braces)
    return op::CHECKVERSION{.versionCode = "23", .clientType = {}};
#elif defined(MISUSE_extra)
    return op::CHECKVERSION{.versionCode = "23", .clientType = "IOS", .parentCode = "PN1"};
#elif defined(MISUSE_misnamed)
    return op::CHECKVERSION{.versionCode = "23", .clientTyp = "IOS"};
#endif
}

}  // namespace
