/*
 * Keeps header pairs in a singly linked list that owns each node through its next pointer. A raw
 * tail pointer makes appends constant-time, and a raw cursor is set by GetFirst and moved on by
 * GetNext.
 */
#include "protocol-stack/Sockets/HeaderList.h"

CHeaderList::~CHeaderList() {
    // Unlink iteratively so a long list cannot exhaust the stack.
    while (head_) head_ = std::move(head_->next);
}

void CHeaderList::AddHeader(const char* name, std::size_t nameLen, const char* value, std::size_t valueLen) {
    auto node = std::make_unique<_tagNameVal>();
    if (name) node->name.assign(name, nameLen);
    if (value) node->value.assign(value, valueLen);
    _tagNameVal* raw = node.get();
    if (tail_)
        tail_->next = std::move(node);
    else
        head_ = std::move(node);
    // The raw pointer is taken before the move because node is empty afterwards; it stays valid
    // because the list now owns the node.
    tail_ = raw;
}

int CHeaderList::GetFirst(std::string& name, std::string& value) {
    if (!head_) return 0;
    cursor_ = head_.get();
    name = cursor_->name;
    value = cursor_->value;
    return 1;
}

int CHeaderList::GetNext(std::string& name, std::string& value) {
    // Without an earlier GetFirst the cursor is null and this returns 0. Because next is read
    // again on each call, a pair added after the end was reached is still returned.
    if (!cursor_ || !cursor_->next) return 0;
    cursor_ = cursor_->next.get();
    name = cursor_->name;
    value = cursor_->value;
    return 1;
}

std::optional<std::string> CHeaderList::GetHeader(const std::string& name) const {
    // Scans in insertion order, so with duplicate names the earliest pair wins.
    for (const _tagNameVal* n = head_.get(); n; n = n->next.get())
        if (n->name == name) return n->value;
    return std::nullopt;
}

std::size_t CHeaderList::Count() const {
    std::size_t c = 0;
    for (const _tagNameVal* n = head_.get(); n; n = n->next.get()) ++c;
    return c;
}
