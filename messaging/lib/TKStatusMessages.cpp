/*
 * Registers the four status contents with flag 0; two of them share the name "TK:StatusMessage".
 */
#include "messaging/lib/TKStatusMessages.h"

TK_CONTENT_CLASS_DEFINE(TKStatusMessage, "TK:StatusMessage", 0)
TK_CONTENT_CLASS_DEFINE(TKIsTypingStatusMessage, "TK:StatusMessage", 0)
TK_CONTENT_CLASS_DEFINE(TKHandShakeMessage, "TK:HsMsg", 0)
TK_CONTENT_CLASS_DEFINE(TKSuspendMessage, "TK:SpMsg", 0)
