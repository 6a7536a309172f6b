// SignInProfile: the rows of a named sign-in, in the order they are written.
#include "app/bridge/SignInProfile.h"

#include <optional>

#include "app/core/Parameter.h"
#include "app/core/toolsFile.h"
#include "platform/foundation/ResetHooks.h"
#include "platform/kpsdk/KPAccountObjects.h"

namespace signInProfile {

namespace {

// A missing text still makes a row, so write() replaces what an earlier sign-in left under that
// key.
Row text(const char* key, const std::optional<std::string>& value) {
    return Row{key, pf::Value(value.value_or("")), false};
}

Row flag(const char* key, bool value) {
    return Row{key, pf::Value(value), false};
}

// True only for a stored Boolean false: a missing value fails the first test, and an empty
// asBool() does not equal an optional holding false.
bool holdsFalse(const std::optional<pf::Value>& value) {
    return value && value->asBool() == std::optional<bool>(false);
}

// Has three states: empty while no sign-in has been noted, otherwise the noted decision, true or
// false. The first call also registers the hook that empties it on a reset.
std::optional<bool>& notedKeep() {
    static std::optional<bool> keep;
    static const pf::ResetHook hook(pf::ResetStage::values, "chat-store decision", [] { keep.reset(); });
    return keep;
}

} // namespace

// The mobile number goes out twice, to the keychain and to the settings, and `org` is stored under
// two keys; a change to either value has to reach both rows.
std::vector<Row> profileRows(const KPUserInfo& info) {
    return {
        flag(Parameter::launchWithWeb, false),
        Row{Parameter::userPhoneAccout, pf::Value(info.cellphone.value_or("")), true},
        text(Parameter::username, info.username),
        text(Parameter::userDisplayName, info.displayName),
        text(Parameter::userOrg, info.org),
        text(Parameter::userCellphone, info.cellphone),
        text(Parameter::userEmail, info.email),
        text(Parameter::dept, info.dept),
        text(Parameter::org, info.org),
        text(Parameter::userTelephone, info.telephone),
        text(Parameter::token, info.token),
        text(Parameter::customizedH5UrlPrefix, info.customizedH5UrlPrefix),
        Row{Parameter::deviceId, pf::Value(std::to_string(info.deviceId)), false},
    };
}

// Uses the same keys and values as profileRows() but leaves out the token, department, device id
// and the rest, so writing this list does not touch those keys.
std::vector<Row> pageProfileRows(const KPUserInfo& info) {
    return {
        Row{Parameter::userPhoneAccout, pf::Value(info.cellphone.value_or("")), true},
        text(Parameter::username, info.username),
        text(Parameter::userDisplayName, info.displayName),
        text(Parameter::userOrg, info.org),
        text(Parameter::userCellphone, info.cellphone),
        text(Parameter::userEmail, info.email),
        text(Parameter::userTelephone, info.telephone),
    };
}

// The password strength switch is read from `info` itself, so it does not depend on the feature
// record as the other rows do.
std::vector<Row> switchRows(const KPUserInfo& info) {
    const KPFeatureSupport features = info.featureSupport ? *info.featureSupport : KPFeatureSupport{};
    return {
        Row{Parameter::oskeliGeneration, pf::Value(std::to_string(features.oskeliGeneration)), false},
        flag(Parameter::contactWebPage, features.contactWebPage),
        flag(Parameter::p2pCall, features.p2pCall),
        flag(Parameter::chatInConference, features.chatInConference),
        flag(Parameter::switchingToAudioConference, features.switchingToAudioConference),
        flag(Parameter::sitenameIsChangeable, features.sitenameIsChangeable),
        flag(Parameter::passwordChangeEnabled, features.passwordChangeEnabled),
        flag(Parameter::enabledGrouping, features.enabledGrouping),
        flag(Parameter::cameraEnabled, features.cameraEnabled),
        flag(Parameter::passwordStrengthCheckEnabled, info.passwordStrengthCheckEnabled),
        flag(Parameter::inviteInConference, features.inviteInConference),
        flag(Parameter::screenShareEnabled, features.screenShareEnabled),
        flag(Parameter::confManagementWeb, features.confManagementWeb),
        flag(Parameter::visitSelfServicePortal, features.visitSelfServicePortal),
    };
}

// Has to run before write(switchRows(...)), which replaces the stored "chatInConference". With
// false stored and true arriving, the note is true and the stores are kept; reading after the
// write would give the opposite answer. A later call replaces the note.
void noteChatSwitchBeforeSignIn() {
    notedKeep() = holdsFalse(toolsFile::getPlistParameter(Parameter::chatInConference));
}

bool keepsChatStores() {
    // Tests whether a note exists, not what it says, so a noted false is returned too and does not
    // fall through to the stored value.
    if (notedKeep()) return *notedKeep();
    return holdsFalse(toolsFile::getPlistParameter(Parameter::chatInConference));
}

// Nothing is rolled back: the keychain result is discarded, and the rows after it are written
// whatever it was. If a key occurs twice, the later row is written last.
void write(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        if (row.keychain) {
            // A keychain row needs text; a value that yields no string is saved as the empty text.
            const std::string* value = row.value.asString();
            (void)toolsFile::saveParameterTokeychain(value ? *value : std::string(), row.key);
        } else {
            toolsFile::savePlistFile(row.value, row.key);
        }
    }
}

} // namespace signInProfile
