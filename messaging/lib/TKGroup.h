// A group (id, name, portrait address). Thread contract: a plain value.
#pragma once

#include <memory>
#include <optional>
#include <string>

// A plain value type with public members, handed out shared by the factory.
class TKGroup {
public:
    TKGroup() = default;
    TKGroup(std::string groupId, std::optional<std::string> groupName, std::optional<std::string> portraitUri)
        : groupId(std::move(groupId)), groupName(std::move(groupName)), portraitUri(std::move(portraitUri)) {}
    // Returns a new shared group, with each argument moved into the constructor.
    static std::shared_ptr<TKGroup> initWithGroupId(std::string groupId, std::optional<std::string> groupName,
                                                    std::optional<std::string> portraitUri) {
        return std::make_shared<TKGroup>(std::move(groupId), std::move(groupName), std::move(portraitUri));
    }

    std::string groupId;
    // An absent name is distinct from an empty one; the same holds for the portrait address.
    std::optional<std::string> groupName;
    std::optional<std::string> portraitUri;
};
