// Planted among the messaging core's sources by a test: a command that frees
// itself from its own method, which scripts/check-command-lifetime.sh refuses.
#include "protocol-stack/tksdk/CCommand.h"

class SelfDeletingCommand : public CCommand {
public:
    void Encode() override {}
    bool Decode() override { return true; }
    void Complete() override { delete this; }
};
