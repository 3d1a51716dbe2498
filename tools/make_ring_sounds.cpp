// zorvo-ring-sounds: writes the call screens' ring sounds (RingSounds.h)
// into a resource bundle folder.
//
//   zorvo-ring-sounds RESOURCES/Tokalo.bundle
#include <cstdio>

#include "tools/RingSounds.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zorvo-ring-sounds BUNDLE_FOLDER\n");
        return 2;
    }
    if (!ringsounds::writeAll(argv[1])) {
        std::fprintf(stderr, "zorvo-ring-sounds: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
