// The parent's delivery addresses, kept only on the device in the cache's
// "contact_info" table (common/ZorvoDBClient.h). The seed address "0000" is
// made from the parent's name, phone and address the first time an order is
// confirmed with no address stored; an added address gets "000" followed by
// a number, starting at the number of stored addresses plus one and moving
// on past every id that is stored, so adding never replaces an address
// (after a delete the plain count would name one that is still there).
//
// Main thread only (store calls are synchronous).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/ContactManInfo.h"

class Parent;

class AddressBook {
public:
    using Addresses = std::vector<std::shared_ptr<ContactManInfo>>;

    // Every stored address in the store's order (none when it cannot be read).
    static Addresses contacts();
    // The id for a new address among `stored`.
    static std::string newObjId(const Addresses& stored);
    // Stores `contact` (a stored id is replaced); false when the store
    // refused it.
    static bool save(const std::shared_ptr<ContactManInfo>& contact);
    static bool remove(const std::string& objId);
    // The first stored address; with none, the seed made from `parent`,
    // stored as "0000" (and returned even when it could not be stored).
    static std::shared_ptr<ContactManInfo> defaultAddress(const Parent* parent);
};
