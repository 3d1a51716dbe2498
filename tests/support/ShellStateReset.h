// The shell's part of the one reset point (PlatformFixture.h): a fresh
// application delegate and no payment on its way (a notice a test left
// sending, the payment waiting for the card, the claims of the paid items:
// the next test would otherwise see "支付成功，正在等待服务器确认"), before
// the layers below are reset (the shared application layer, the chat kit
// and the object API's client, which the application starts). Included by
// the fixtures of the shell and of the whole application.
#pragma once

#include "shell/AppDelegate.h"
#include "shop/PaymentNotices.h"
#include "support/AppStateReset.h"
#include "support/IMClientFixture.h"
#include "support/PlatformFixture.h"

namespace testsupport {

inline const ProcessReset shellStateReset(ProcessReset::Order::Shell, [] {
    AppDelegate::resetShared();
    PaymentNotices::resetInFlight();
});

}  // namespace testsupport
