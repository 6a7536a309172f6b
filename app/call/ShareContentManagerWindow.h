// ShareContentManagerWindow: the share picker, where a participant chooses a screen or one
// application window to share, with the computer's sound or not and with a high frame rate or
// not. It shares nothing itself: Share (or a double click) hands the engine the virtual audio
// device's UID and the two options, stores "enableContentAudio" and gives the choice to the
// in-call view (shareScreen / shareApplication), then hides. The closing of any window of the
// application clears the choice. One picker for the process, made by windowCenter from the nib
// "ShareContentManagerWindow". Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "app/call/ShareApplicationContentView.h"
#include "app/call/ShareManagerBottomView.h"
#include "app/call/ShareScreenCollectionView.h"
#include "app/call/ShareWindowsSeam.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kpsdk/KPMediaObjects.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WindowController.h"

class ShareContentManagerWindow : public pf::ui::WindowController, public ShareContentManagerSeam {
public:
    static constexpr const char* kNibName = "ShareContentManagerWindow";
    static constexpr int kFloatingLevel = 3;

    static std::shared_ptr<ShareContentManagerWindow> create();
    // Registers the nib: the title "winTitleLb", the headings "screenLb" and "applicationLb"
    // over the lists "shareScreenView" and "shareApplicationView", and the bar "shareBottomView".
    static void registerNib();

    // Reloads both lists (the screens' pictures, the engine's windows) and turns both options
    // off. The choice and the Share button stay as they are.
    void getscreenCaptures() override;
    // Shares the current choice; see the class comment. With an application window chosen but
    // gone (cleared by a window close), the options are handed over and nothing is shared.
    void sendAction();
    // Any window of the application closes: the choice is cleared and Share disabled.
    void windowWillClose();
    // The title again, in the UI language now set.
    void changeLanguage();

    // The choice: a display number (0: none) or an application window, and which of the two
    // counts (a window may stay in appInfo while a screen is chosen).
    std::int32_t screenID() const { return m_screenID; }
    std::shared_ptr<KPContentSourceInfo> appInfo() const { return m_appInfo; }
    bool isChooseScreen() const { return m_isChooseScreen; }

    // Outlets; null before the window is loaded.
    std::shared_ptr<pf::ui::TextField> winTitleLb() const { return m_winTitleLb.lock(); }
    std::shared_ptr<pf::ui::TextField> screenLb() const { return m_screenLb.lock(); }
    std::shared_ptr<ShareScreenCollectionView> shareScreenView() const { return m_shareScreenView.lock(); }
    std::shared_ptr<pf::ui::TextField> applicationLb() const { return m_applicationLb.lock(); }
    std::shared_ptr<ShareApplicationContentView> shareApplicationView() const {
        return m_shareApplicationView.lock();
    }
    std::shared_ptr<ShareManagerBottomView> shareBottomView() const { return m_shareBottomView.lock(); }

    void windowDidLoad() override;

protected:
    ShareContentManagerWindow() : WindowController(kNibName) {}

private:
    void observe();
    void installChoiceCallbacks();
    void chooseScreen(std::int32_t displayNumber);
    void chooseApplication(std::shared_ptr<KPContentSourceInfo> source);
    // The screens' pictures again, shown with none selected.
    void recaptureScreens();
    void setShareEnabled(bool enabled);

    std::weak_ptr<pf::ui::TextField> m_winTitleLb; // the window owns the views
    std::weak_ptr<pf::ui::TextField> m_screenLb;
    std::weak_ptr<ShareScreenCollectionView> m_shareScreenView;
    std::weak_ptr<pf::ui::TextField> m_applicationLb;
    std::weak_ptr<ShareApplicationContentView> m_shareApplicationView;
    std::weak_ptr<ShareManagerBottomView> m_shareBottomView;
    std::int32_t m_screenID = 0;
    std::shared_ptr<KPContentSourceInfo> m_appInfo;
    bool m_isChooseScreen = true;
    std::unique_ptr<pf::ObserverToken> m_closeObserver;
    std::unique_ptr<pf::ObserverToken> m_languageObserver;
    pf::rx::DisposeBag m_disposeBag; // last: the Share button's subscription
};
