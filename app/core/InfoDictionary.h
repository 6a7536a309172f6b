// The deployment keys of the main bundle's information dictionary (Info.plist). Each member is
// read on first use and kept for the life of the process (a test that points the main bundle
// at another folder sees that folder's values); the three derived addresses are read afresh on
// every call. A missing key reads as the empty text; a Boolean reads "true"/"false" and a
// number its decimal text, any other value the empty text. Any thread.
#pragma once

#include <string>

class InfoDictionary {
public:
    static const std::string& bundleVersion();              // "CFBundleVersion"
    static const std::string& bundleIdentifier();           // "CFBundleIdentifier"
    static const std::string& userAgent();                  // "userAgent"
    static const std::string& cloudLocationServerAddress(); // "CLOUD_LOCATION_SERVER_ADDRESS"
    static const std::string& cloudServerPort();            // "cloudServerPort"
    static const std::string& cloudServerHttps();           // "cloudServerHttps": "true" = secure
    static const std::string& cloudServerOnly();            // "cloudServerOnly": "true" = cloud only
    static const std::string& mobileLogin();                // "mobileLogin": offered unless "false"
    static const std::string& wechatLogin();                // "wechatLogin": offered unless "false"
    static const std::string& enableSSOLogin();             // "enableSSOLogin": offered unless "false"
    static const std::string& showServiceAgreement();       // "showServiceAgreement": shown unless "false"
    static const std::string& serviceAgreementUrl();        // "serviceAgreementUrl"
    static const std::string& privacyPolicyUrl();           // "privacyPolicyUrl"
    static const std::string& audioDeviceUID();             // "audioDeviceUID"

    // "feedBackAddress" with every "\/" replaced by "/".
    static std::string feedbackAddress();
    // "cdrServiceAddress" with every "\/" replaced by "/".
    static std::string cdrServiceAddress();
    // "downloadAddress" with every "\/" replaced by "/", then "/", the bundle identifier and
    // "/appinfo.json" (so an empty address gives "/<identifier>/appinfo.json").
    static std::string downloadAddress();

    // The text of any key of the information dictionary, read now.
    static std::string text(const char* key);
};
