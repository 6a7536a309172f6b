// AppDelegate: the application object's delegate. It runs the launch sequence, owns the main
// menu's items (titled in the UI language), the about window and the application's data
// container, brings the main window forward on a Dock click, and refuses to quit during a
// meeting (the in-call view shows its leave dialog instead). As a window's delegate it gives the
// window the data container's undo manager. Areas built above the core reach
// it through current() and take part through the interfaces and handlers below. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Result.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menu.h"
#include "platform/ui/WindowController.h"
#include "platform/ui/WindowDelegate.h"

class PersistentContainer;

// The feedback window's part in the send-log menu item (its window controller).
class FeedbackForm {
public:
    virtual ~FeedbackForm() = default;
    virtual void clearInfo() = 0;
};

class AppDelegate : public pf::ui::ApplicationDelegate,
                    public pf::ui::WindowDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
public:
    // A new delegate; it becomes windowCenter's handler for the main window controller.
    static std::shared_ptr<AppDelegate> create();
    // The application object's delegate when it is an AppDelegate, else null.
    static std::shared_ptr<AppDelegate> current();
    ~AppDelegate() override;

    // The menu resource: makes the main menu and its outlets and hands it to the application.
    void loadMainMenu();

    // The launch sequence; the program calls it once, through Application::finishLaunching.
    void applicationDidFinishLaunching() override;
    // A Dock click: the main window comes forward unless the user shares a screen in a
    // meeting. Always true.
    bool applicationShouldHandleReopen(bool hasVisibleWindows) override;
    // A meeting link, at launch or while running (only the first URL counts): by the sign-in
    // state, the join dialog with the meeting's number, a sign-out, a join left pending for
    // the next sign-in, or the guest-join window. Ignored during a meeting and without a
    // "confid" in the query; always logged, its passwords masked (KPUtils::maskedLink).
    void openUrls(const std::vector<std::string>& urls) override;
    // Cancel during a meeting (after asking the in-call view, InCallViewSeam, for its leave
    // dialog), or when the data container cannot be committed, or cannot be saved and either
    // the application's presentation of the error settled it or the user keeps the application.
    pf::ui::TerminateReply applicationShouldTerminate() override;
    // The program ends with nobody left to answer that leave dialog (the console's input ended,
    // or Ctrl-C again at its question): during a meeting the in-call view leaves it as the
    // dialog's leave button does (InCallViewSeam::leaveWithoutAsking). True when a meeting was
    // left; its end comes from the engine (BoolClass::getIsInMeeting turns false).
    bool leaveMeetingWithoutAsking();
    // The undo manager of the data container's view context, for a window whose delegate this is.
    std::shared_ptr<pf::ui::UndoManager> windowWillReturnUndoManager(pf::ui::Window& window) override;

    // The menu items' action; items other than the outlets do nothing.
    void menuItemAction(const std::shared_ptr<pf::ui::MenuItem>& item);
    // Commits and saves the data container; a failed commit is reported and the save goes on, a
    // failed save is presented by the application; never fatal.
    void saveAction();
    // Observes "changeLanguage", settles the UI language and titles the menu.
    void languageLocalization();
    // Titles the five localised menu elements from table "localization" (empty without bundle).
    void changeLanguage();

    std::shared_ptr<pf::ui::WindowController> mainWindowController() const { return m_mainWindowController; }
    void setMainWindowController(std::shared_ptr<pf::ui::WindowController> controller);
    // The about window ("Main" storyboard, "AboutWindow"), made on first use; null when the
    // storyboard has no such controller.
    std::shared_ptr<pf::ui::WindowController> aboutWindow();
    // Made on first use.
    PersistentContainer& persistentContainer();
    void setPersistentContainer(std::shared_ptr<PersistentContainer> container); // tests

    // Outlets of the menu resource.
    std::shared_ptr<pf::ui::MenuItem> appName() const { return m_appName.lock(); }
    std::shared_ptr<pf::ui::Menu> meunName() const { return m_meunName.lock(); }
    std::shared_ptr<pf::ui::MenuItem> sendLogBtn() const { return m_sendLogBtn.lock(); }
    std::shared_ptr<pf::ui::MenuItem> checkVersionBtn() const { return m_checkVersionBtn.lock(); }
    std::shared_ptr<pf::ui::MenuItem> aboutCompanyBtn() const { return m_aboutCompanyBtn.lock(); }
    std::shared_ptr<pf::ui::MenuItem> exitAppBtn() const { return m_exitAppBtn.lock(); }

    // The messaging library's start-up, set by the meeting chat's registration (which runs
    // before the delegate is made, hence one for the process); without it the launch goes on.
    static inline std::function<void()> initMessaging;

private:
    AppDelegate() = default;
    void showLeaveDialog();
    // The quit's last question after a failed save: quit anyway, or keep the application.
    pf::ui::TerminateReply askAboutFailedSave();

    std::shared_ptr<pf::ui::WindowController> m_mainWindowController;
    std::shared_ptr<pf::ui::WindowController> m_aboutWindow;
    std::shared_ptr<PersistentContainer> m_persistentContainer;
    std::weak_ptr<pf::ui::MenuItem> m_appName; // the application owns the main menu
    std::weak_ptr<pf::ui::Menu> m_meunName;
    std::weak_ptr<pf::ui::MenuItem> m_sendLogBtn;
    std::weak_ptr<pf::ui::MenuItem> m_checkVersionBtn;
    std::weak_ptr<pf::ui::MenuItem> m_aboutCompanyBtn;
    std::weak_ptr<pf::ui::MenuItem> m_exitAppBtn;
    std::unique_ptr<pf::ObserverToken> m_languageObserver;
};
