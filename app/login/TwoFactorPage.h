// TwoFactorPage: the overlay of the login window on which a sign-in protected by a second
// factor is completed: the user has a code sent by text message to the account's phone
// (`sendBtn`, which then counts down 59 seconds before it can be used again), types it and
// signs in with it (`loginBtn`, whose spinner shows while the sign-in runs). The login window
// shows the page on the engine's "second factor required" error, hands it the error's texts
// through setInfo, and hides and resets it; success and failure arrive as engine events there,
// not here. Each page makes its bindings at its first drawing. Clicks on its background reach
// no view below it. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/core/NibView.h"
#include "app/widgets/AnimationButton.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/TextField.h"

class TwoFactorPage : public NibView {
public:
    static constexpr std::int64_t kResendSeconds = 59; // before another code can be asked for

    static std::shared_ptr<TwoFactorPage> create(pf::ui::Rect frame = {});
    // Registers the nib "TwoFactorPage".
    static void registerNib();
    ~TwoFactorPage() override;

    // Keeps the three texts of the engine's error (session code, the phone numbers the code
    // goes to, the e-mail addresses) and shows the prompt naming the phone text.
    void setInfo(const std::string& sessionCode, const std::string& phoneNumberList,
                 const std::string& emailList);
    // Title, prompt (rebuilt from the kept phone text), placeholder and button titles. A
    // running countdown keeps its own title on the send button until its next second.
    void changeLanguage();

    void mouseDown(const pf::ui::Event& event) override;
    void mouseUp(const pf::ui::Event& event) override;

    const std::string& sessionCode() const { return m_sessionCode; }
    const std::string& phoneNumberList() const { return m_phoneNumberList; }
    const std::string& emailList() const { return m_emailList; }

    // Outlets; null before the nib is loaded.
    std::shared_ptr<pf::ui::TextField> twoFactorTitle() const { return m_twoFactorTitle.lock(); }
    std::shared_ptr<pf::ui::TextField> twoFactorPrompt() const { return m_twoFactorPrompt.lock(); }
    std::shared_ptr<pf::ui::TextField> verificationTf() const { return m_verificationTf.lock(); }
    std::shared_ptr<QNSTAnswerButton> sendBtn() const { return m_sendBtn.lock(); }
    std::shared_ptr<AnimationButton> loginBtn() const { return m_loginBtn.lock(); }

protected:
    explicit TwoFactorPage(pf::ui::Rect frame) : NibView(frame) {}
    // At the first drawing: the white background, the texts, and the bindings of the two
    // buttons.
    void setUpAtFirstDraw() override;

private:
    // Asks the engine for a code and starts the countdown on the send button.
    void requestCode();
    // Hands the typed code to the engine, unchanged, and empties the field at once.
    void signInWithCode();

    std::weak_ptr<pf::ui::TextField> m_twoFactorTitle;
    std::weak_ptr<pf::ui::TextField> m_twoFactorPrompt;
    std::weak_ptr<pf::ui::TextField> m_verificationTf;
    std::weak_ptr<QNSTAnswerButton> m_sendBtn;
    std::weak_ptr<AnimationButton> m_loginBtn;
    std::string m_sessionCode;       // kept, not read
    std::string m_phoneNumberList;   // as the service writes it
    std::string m_emailList;         // kept, not read
    pf::rx::DisposeBag m_disposeBag; // the buttons' bindings and the countdowns
};
