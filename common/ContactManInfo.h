// ContactManInfo: one delivery address of the parent. Addresses live only on
// the device, in the "contact_info" table of the local cache
// (shell/ZorvoDBClient.h); none is ever sent to the server by itself.
//
// Each text may be absent: a field the user never typed into stays absent
// and is stored as NULL. `objId` is the address's local key, unique among
// the stored addresses: storing an address with a stored `objId` replaces it.
//
// Thread contract: a plain record, used on the main thread.
#pragma once

#include <optional>
#include <string>

#include "common/ModelFields.h"

class ContactManInfo {
public:
    // The stored fields (common/ModelFields.h).
    static FieldTable<ContactManInfo> fields();

    std::optional<std::string> objId;
    std::optional<std::string> name;     // the consignee
    std::optional<std::string> tel;      // the consignee's phone
    std::optional<std::string> address;  // the delivery address
};
