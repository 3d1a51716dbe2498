// CHeaderList: an ordered list of HTTP header names and values, in insertion
// order (the order on the wire). Used by server discovery to build its
// request, by the download to read answer headers, and by the call
// signalling of the voice calls.
//
// Thread contract: one thread at a time (the iteration cursor is state).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

class CHeaderList {
public:
    struct _tagNameVal {
        std::string name;
        std::string value;
        std::unique_ptr<_tagNameVal> next;
    };

    CHeaderList() = default;
    ~CHeaderList();
    CHeaderList(const CHeaderList&) = delete;
    CHeaderList& operator=(const CHeaderList&) = delete;

    // Copies the first nameLen bytes of name and valueLen bytes of value and
    // appends the pair at the tail.
    void AddHeader(const char* name, std::size_t nameLen, const char* value, std::size_t valueLen);
    void AddHeader(const std::string& name, const std::string& value) {
        AddHeader(name.data(), name.size(), value.data(), value.size());
    }

    // 1 with the first pair (cursor on it), 0 when empty (outs untouched).
    int GetFirst(std::string& name, std::string& value);
    // 1 with the pair after the cursor (cursor moves on), 0 at the end.
    int GetNext(std::string& name, std::string& value);

    // The value of the first header whose name equals `name` exactly
    // (case-sensitive), or nothing. The list is not changed.
    std::optional<std::string> GetHeader(const std::string& name) const;
    static std::optional<std::string> GetHeader(const CHeaderList& list, const std::string& name) {
        return list.GetHeader(name);
    }

    std::size_t Count() const;

private:
    std::unique_ptr<_tagNameVal> head_;
    _tagNameVal* tail_ = nullptr;
    _tagNameVal* cursor_ = nullptr;
};
