// TargetEntry: the fixed record in which groups (id and name) and lists of
// user ids (id only) cross the core's entry functions.
//
// Thread contract: a plain value; no shared state.
#pragma once

#include <cstring>
#include <string>

struct TargetEntry {
    char id[64] = {};
    char name[256] = {};

    // Fills an entry from texts. Texts that do not fit (id over 63 bytes,
    // name over 255 bytes) are refused: false, and `out` is left unchanged.
    static bool Make(const std::string& id, const std::string& name, TargetEntry& out) {
        if (id.size() >= sizeof out.id || name.size() >= sizeof out.name) return false;
        out = TargetEntry{};
        std::memcpy(out.id, id.data(), id.size());
        std::memcpy(out.name, name.data(), name.size());
        return true;
    }
    // The id and name up to their terminators (never past the arrays).
    std::string Id() const { return std::string(id, strnlen(id, sizeof id)); }
    std::string Name() const { return std::string(name, strnlen(name, sizeof name)); }
};
