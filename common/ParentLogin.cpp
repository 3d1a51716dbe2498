#include "common/ParentLogin.h"

#include "common/AppConstants.h"
#include "common/ServerOperations.h"
#include "common/SignedInSession.h"
#include "platform/Json.h"
#include "platform/UserDefaults.h"

std::string parentLoginPacket(const std::string& mobilePhone, const std::string& passwordDigest) {
    return op::PARENTLOGIN.packet({mobilePhone, passwordDigest, appconst::kClientType, appconst::kVersionCode});
}

void rememberSignedInParent(const std::string& mobilePhone, const std::string& password,
                            const std::string& passwordDigest) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString("qdm_p_autouserPhone", mobilePhone);
    defaults.setString("qdm_p_autouserPsw", password);
    defaults.setBool("qdm_p_isQuit", false);
    defaults.synchronize();
    auto app = SignedInSession::shared();
    app->passWord = passwordDigest;
    app->tel = mobilePhone;
}
