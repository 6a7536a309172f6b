// kpsdkError: the facade's error reporting, which the reaction ui_onError hands each engine
// error: the error's type and code choose a text of the table "errorCode", one table by code
// lets a code replace that text or act instead of showing it (a forced sign-out, a re-login in
// the in-call view, silence), and what text is left shows as a status notice. Owned by the
// facade, which outlives it. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/kpsdk/Forward.h"

class kpsdk;

class kpsdkError {
public:
    explicit kpsdkError(kpsdk& sdk) : m_sdk(sdk) {}

    void report(const std::shared_ptr<KPError>& error);

    // The text of `key` in the table "errorCode" of the UI-language bundle: the key itself when
    // the table lacks it, the empty text without a bundle.
    static std::string errorCodeText(std::string_view key);

    // What an error's code does besides choosing a text; its cases are defined with the error
    // table in kpsdkError.cpp, so only that file can name one.
    enum class ErrorAct : int;

private:
    enum class AvatarWindow { keep, orderOut };
    void forceSignOut(AvatarWindow avatarWindow);
    void act(ErrorAct what);

    kpsdk& m_sdk;
};
