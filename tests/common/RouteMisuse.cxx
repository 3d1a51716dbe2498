// Openers of a destination, one per MISUSE_* definition: the right ones
// compile, and each that leaves out what the screen reads must not (the
// route_misuse_* tests in tests/common/CMakeLists.txt build each and expect
// that).
#include "common/Destinations.h"
#include "common/Router.h"

namespace {

[[maybe_unused]] void openFromAFeature(const RouteContext& context) {
#if defined(MISUSE_right)
    Router::shared().screenFor(route::ClassFieldController, context, {.classCode = "C1"});
    Router::shared().screenFor(route::TimeCardViewController, context, {.date = "2026-12-13", .type = 0});
    Router::shared().screenFor(route::WeekPlanViewController, context);
    Router::shared().screenFor(route::LoginViewController);
#elif defined(MISUSE_no_parameters)
    Router::shared().screenFor(route::ClassFieldController, context);
#elif defined(MISUSE_no_context_nor_parameters)
    Router::shared().screenFor(route::ClassFieldController);
#elif defined(MISUSE_missing_parameter)
    Router::shared().screenFor(route::TimeCardViewController, context, {.date = "2026-12-13"});
#elif defined(MISUSE_empty_parameter)
    Router::shared().screenFor(route::ClassFieldController, context, {.classCode = {}});
#elif defined(MISUSE_empty_parameters)
    Router::shared().screenFor(route::ClassFieldController, context, {});
#endif
}

}  // namespace
