// FeedBackWC: the feedback window. A person writes a problem or suggestion (at most 200
// characters), a contact (required: something other than spaces) and adds up to six pictures;
// sending copies the pictures into Documents, packs them with the application's logs and
// settings on a thread of its own (toolsFile::createLogZip, announced by "createZip") and hands
// the package to the engine's feedback upload, whose progress reports end the send with a
// status message. windowCenter makes it once (feedBackWin); the application menu and the about
// page bring it forward and empty it (FeedbackForm::clearInfo). Main thread only, except the
// package, which the zip runner builds elsewhere.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/AppDelegate.h"
#include "app/core/placeHolderTextView.h"
#include "app/home/FeedBackImg.h"
#include "app/widgets/AnimationButton.h"
#include "app/widgets/CustomWindowController.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

class FeedBackWC : public CustomWindowController, public FeedbackForm {
public:
    static constexpr const char* kNibName = "FeedBackWC";
    static constexpr std::size_t kMaxCharacters = 200; // user-perceived characters
    static constexpr std::size_t kMaxPictures = 6;

    // Runs the package build away from the main thread. The default starts a detached thread;
    // tests give one that runs it at once.
    using ZipRunner = std::function<void(std::function<void()> build)>;
    static void setZipRunner(ZipRunner runner); // empty: the default again

    static std::shared_ptr<FeedBackWC> create();
    // Registers the nibs "FeedBackWC" and "FeedBackImg".
    static void registerNib();

    // The one-time set-up: level, observers, texts, text view look, bindings, frame, buttons.
    void windowDidLoad() override;
    // Empties the text (0/200, grey), the contact and the pictures; the upload button as it is.
    void clearInfo() override;
    // Every text from the table "feedback".
    void changeLanguage();
    // A finished package (the path, empty when none): the upload, or "fb_logfilerr".
    void createZipFinished(const std::string& path);

    const std::vector<std::string>& imgList() const { return m_imgList; }

    // Outlets; null before the window is loaded.
    std::shared_ptr<pf::ui::TextField> wintitleLb() const { return m_wintitleLb.lock(); }
    std::shared_ptr<pf::ui::TextField> questionLb() const { return m_questionLb.lock(); }
    std::shared_ptr<placeHolderTextView> feedBackTV() const { return m_feedBackTV; }
    std::shared_ptr<pf::ui::View> textBgView() const { return m_textBgView.lock(); }
    std::shared_ptr<pf::ui::TextField> contentCountLb() const { return m_contentCountLb.lock(); }
    std::shared_ptr<pf::ui::TextField> pictureLb() const { return m_pictureLb.lock(); }
    std::shared_ptr<FeedBackImg> img(std::size_t number) const; // 1 ... 6
    std::shared_ptr<pf::ui::Button> imgBtn() const { return m_imgBtn.lock(); }
    std::shared_ptr<pf::ui::TextField> imgCountLb() const { return m_imgCountLb.lock(); }
    std::shared_ptr<pf::ui::TextField> contactLb() const { return m_contactLb.lock(); }
    std::shared_ptr<pf::ui::TextField> contactLb2() const { return m_contactLb2.lock(); }
    std::shared_ptr<pf::ui::TextField> contactFd() const { return m_contactFd.lock(); }
    std::shared_ptr<AnimationButton> animationButton() const { return m_animationButton.lock(); }
    std::shared_ptr<QNSTAnswerButton> closeBtn() const { return m_closeBtn.lock(); }

protected:
    FeedBackWC() : CustomWindowController(kNibName) {}

private:
    void bindControls();
    void limitText();
    void showCount(std::size_t characters);
    void chooseImages();
    void addImages(const std::vector<std::string>& paths);
    void refreshImg();
    void send();
    void uploadProgress(std::int32_t progress);

    std::vector<std::string> m_imgList; // chosen paths, in the order chosen
    std::shared_ptr<placeHolderTextView> m_feedBackTV;
    std::weak_ptr<pf::ui::TextField> m_wintitleLb;
    std::weak_ptr<pf::ui::TextField> m_questionLb;
    std::weak_ptr<pf::ui::View> m_textBgView;
    std::weak_ptr<pf::ui::TextField> m_contentCountLb;
    std::weak_ptr<pf::ui::TextField> m_pictureLb;
    std::array<std::weak_ptr<FeedBackImg>, kMaxPictures> m_imgs;
    std::weak_ptr<pf::ui::Button> m_imgBtn;
    std::weak_ptr<pf::ui::TextField> m_imgCountLb;
    std::weak_ptr<pf::ui::TextField> m_contactLb;
    std::weak_ptr<pf::ui::TextField> m_contactLb2;
    std::weak_ptr<pf::ui::TextField> m_contactFd;
    std::weak_ptr<AnimationButton> m_animationButton;
    std::weak_ptr<QNSTAnswerButton> m_closeBtn;
    std::unique_ptr<pf::ObserverToken> m_languageObserver;
    std::unique_ptr<pf::ObserverToken> m_zipObserver;
    pf::rx::DisposeBag m_disposeBag; // last: the subscriptions end first
};
