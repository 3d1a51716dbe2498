// CAckCommand: the shape shared by the server commands whose answer is a
// status alone, told to a PublishAckListener: on status 0 (and with the
// user's store open) the command makes its store change, then the listener
// hears the status unchanged and the command retires.
//
// Thread contract: as CCommand (CCommand.h).
#pragma once

#include "protocol-stack/tksdk/CCommand.h"
#include "protocol-stack/tksdk/CStorage.h"
#include "protocol-stack/tksdk/Listeners.h"

class CAckCommand : public CCommand {
public:
    // The answer's payload is not read.
    bool Decode() override { return true; }
    void Complete() override;

protected:
    // The store change of an accepted request; runs only with the store open.
    virtual void OnAccepted(CStorage& store) { (void)store; }

    Answer<PublishAckListener> listener_;
};
