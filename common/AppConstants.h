// Constants fixed when the application is built: the version number sent to
// the application server, the client type, the application version, the
// keys of the usage-analytics and messaging services, and the address of
// the product's page in the application store.
#pragma once

namespace appconst {

// The build's version number as the server sees it ("versionCode").
inline constexpr const char* kVersionCode = "23";
inline constexpr const char* kClientType = "IOS";
// The application's version (the bundle's short version string).
inline constexpr const char* kAppVersion = "2.3";
// Usage analytics: 24 lower-case hexadecimal characters.
inline constexpr const char* kAnalyticsAppKey = "5486b4a1fd98c5f3c2000a7e";
// Messaging service: 13 lower-case letters and digits.
inline constexpr const char* kMessagingAppKey = "zorvoparent01";
// The product's page in the application store.
inline constexpr const char* kAppStoreURL = "itms-apps://itunes.apple.com/app/id930512417";

}  // namespace appconst
