// RoutineVC: the general page of the settings: the interface language (a list of "中文" and
// "English"), whether the camera and the microphone are off when joining, automatic sign-in,
// automatic answering, HD video, the meeting tips and the size of names on the video tiles.
// Every value lives in the settings file, read afresh when shown and written on every change;
// a switch that the media SDK also knows is stored first, read back, and the value read handed
// to the facade. A language choice is stored (user defaults "langeuageset") and announced with
// "changeLanguage" every time. The six switches are two-state buttons (camera and microphone:
// on means off when joining). Every outlet is a view of its own name. Main thread only.
#pragma once

#include <memory>

#include "app/widgets/GeneralTableView.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class RoutineVC : public pf::ui::ViewController {
public:
    static constexpr const char* kIdentifier = "RoutineVC"; // its scene in the storyboard "Main"

    static std::shared_ptr<RoutineVC> create();

    // The page's controls.
    void loadView() override;
    // In order: the language box's border, language observation, the texts, the button
    // bindings, the list's shadow and choice, the name-size default and the slider's drag.
    void viewDidLoad() override;
    // The six switches from the settings file.
    void viewWillAppear() override;
    // The language list closes.
    void viewWillDisappear() override;
    // After the default handling, the language list closes.
    void mouseDown(const pf::ui::Event& event) override;

    // Every text of the page from the table "home".
    void changeLanguage();
    // The switches as the settings file says: camera and microphone on (1) when the setting is
    // false, the others on when it is true; a missing or non-Boolean setting reads true.
    void setButtonState();
    // One step of a drag on the name-size slider: its position over the slider's width chooses
    // "0", "0.5" or "1", which the slider shows and the settings file keeps.
    void tapSlider(pf::ui::GestureRecognizer& gesture);

    // Outlets; null before the view is loaded.
    std::shared_ptr<pf::ui::TextField> languageLb() const { return m_languageLb.lock(); }
    std::shared_ptr<pf::ui::View> languageView() const { return m_languageView.lock(); }
    std::shared_ptr<pf::ui::TextField> languageValue() const { return m_languageValue.lock(); }
    std::shared_ptr<QNSTAnswerButton> changeLanguageBtn() const { return m_changeLanguageBtn.lock(); }
    std::shared_ptr<pf::ui::Button> cameraBtn() const { return m_cameraBtn.lock(); }
    std::shared_ptr<pf::ui::Button> micBtn() const { return m_micBtn.lock(); }
    std::shared_ptr<pf::ui::Button> autoLoginBtn() const { return m_autoLoginBtn.lock(); }
    std::shared_ptr<pf::ui::Button> autoAnswerBtn() const { return m_autoAnswerBtn.lock(); }
    std::shared_ptr<pf::ui::Button> enableHDBtn() const { return m_enableHDBtn.lock(); }
    std::shared_ptr<pf::ui::Button> closeTipBtn() const { return m_closeTipBtn.lock(); }
    std::shared_ptr<pf::ui::TextField> closeTipLb() const { return m_closeTipLb.lock(); }
    std::shared_ptr<pf::ui::TextField> nameSizeLb() const { return m_nameSizeLb.lock(); }
    std::shared_ptr<pf::ui::Slider> nameSizeSlider() const { return m_nameSizeSlider.lock(); }
    std::shared_ptr<GeneralTableView> chooseLanguageView() const { return m_chooseLanguageView.lock(); }

protected:
    RoutineVC() = default;

private:
    void bindSwitches();
    void toggleLanguageList();
    void closeLanguageList();

    std::weak_ptr<pf::ui::TextField> m_languageLb;
    std::weak_ptr<pf::ui::View> m_languageView;
    std::weak_ptr<pf::ui::TextField> m_languageValue;
    std::weak_ptr<QNSTAnswerButton> m_changeLanguageBtn;
    std::weak_ptr<pf::ui::Button> m_cameraBtn;
    std::weak_ptr<pf::ui::Button> m_micBtn;
    std::weak_ptr<pf::ui::Button> m_autoLoginBtn;
    std::weak_ptr<pf::ui::Button> m_autoAnswerBtn;
    std::weak_ptr<pf::ui::Button> m_enableHDBtn;
    std::weak_ptr<pf::ui::Button> m_closeTipBtn;
    std::weak_ptr<pf::ui::TextField> m_closeTipLb;
    std::weak_ptr<pf::ui::TextField> m_nameSizeLb;
    std::weak_ptr<pf::ui::Slider> m_nameSizeSlider;
    std::weak_ptr<GeneralTableView> m_chooseLanguageView;
    std::unique_ptr<pf::ObserverToken> m_languageObserver;
    pf::rx::DisposeBag m_disposeBag;
};
