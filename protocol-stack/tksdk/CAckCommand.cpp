/*
 * On status 0 with the store open, applies the store change; then answers the listener and
 * retires.
 */
#include "protocol-stack/tksdk/CAckCommand.h"

#include "protocol-stack/tksdk/TokaloClient.h"

void CAckCommand::Complete() {
    const int status = Status();
    if (status == tk_code::kOk && client_ && client_->Store().IsOpen()) OnAccepted(client_->Store());
    listener_.answer(&PublishAckListener::OnPublishAck, status);
    Retire();
}
