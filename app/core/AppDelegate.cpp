// AppDelegate: the launch sequence, the UI language of the menu, the Dock click and the quit
// request. The menu resource and its actions live in AppDelegateMenu.cpp.
#include "app/core/AppDelegate.h"

#include <cstdio>

#include "app/core/DDlogWrapper.h"
#include "app/core/InCallViewSeam.h"
#include "app/core/KPUtils.h"
#include "app/core/LanguageTool.h"
#include "app/core/Notifications.h"
#include "app/core/PersistentContainer.h"
#include "app/core/Seam.h"
#include "app/core/SignalHandler.h"
#include "app/core/StateHolders.h"
#include "app/core/StringExtensions.h"
#include "app/core/UncaughtExceptionHandler.h"
#include "app/core/WebLogTool.h"
#include "app/core/windowCenter.h"
#include "app/core/toolsFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

// Takes the application from launch to quitting and keeps its menu in the chosen language. Launch
// sets up logging and the crash handlers first, then messaging, the language and the version
// check. The menu's outlets are weak, so titling passes over those that are gone. Quitting, saving
// and undo share one data container, made when first needed. A quit request has to get past a
// running meeting, then the commit of open edits, then the save, before the application may end.
constexpr const char* kContainerName = "kalpora"; // the application's data model

} // namespace

std::shared_ptr<AppDelegate> AppDelegate::create() {
    std::shared_ptr<AppDelegate> delegate(new AppDelegate());
    // The handler holds the delegate weakly, so the process-wide windowCenter does not keep it
    // alive; a controller handed over after the delegate is gone is dropped.
    windowCenter::shared().setMainWindowControllerHandler(
        [weak = std::weak_ptr<AppDelegate>(delegate)](std::shared_ptr<pf::ui::WindowController> controller) {
            if (auto self = weak.lock()) self->setMainWindowController(std::move(controller));
        });
    return delegate;
}

std::shared_ptr<AppDelegate> AppDelegate::current() {
    return std::dynamic_pointer_cast<AppDelegate>(pf::ui::Application::shared().delegate());
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
    WebLogTool::startWebLog();
    InstallSignalHandler();
    InstallUncaughtExceptionHandler();
    KPUtils::redirectNSLogToDocumentFolder();
    KPUtils::preventSystemSleep();
    // Calling an empty std::function would throw, so a program that registered no chat skips this
    // step.
    if (initMessaging) initMessaging();
    // Settles the language before the bundle is read below, so the application's name is looked up
    // in that language.
    languageLocalization();
    toolsFile::checkVersion(true);
    // Titled once here and not on a language change.
    auto bundle = LanguageTool::bundle();
    // loadMainMenu must have run before this: until then the outlet is null and the title is
    // skipped without a word.
    if (auto item = appName())
        item->setTitle(bundle ? bundle->localizedString("CFBundleDisplayName", "InfoPlist") : std::string());
}

void AppDelegate::languageLocalization() {
    // The observer is in place before the language is settled, and the direct changeLanguage call
    // at the end titles the menu even when settling it posts no notification.
    m_languageObserver = pf::NotificationCenter::defaultCenter().addObserver(
        kChangeLanguageNotification, nullptr, [weak = pf::weakSelf(this)](const pf::Notification&) {
            if (auto self = weak.lock()) self->changeLanguage();
        });
    LanguageTool::initUserLanguage();
    changeLanguage();
}

void AppDelegate::changeLanguage() {
    if (auto menu = meunName()) {
        menu->setTitle(localized("menu.menuName"));
        // The menu bar shows a menu under the title of the item holding it.
        if (auto bar = pf::ui::Application::shared().mainMenu())
            for (const auto& item : bar->items())
                if (item->submenu() == menu) item->setTitle(menu->title());
    }
    if (auto item = sendLogBtn()) item->setTitle(localized("menu.send"));
    if (auto item = checkVersionBtn()) item->setTitle(localized("alert.checkversion"));
    if (auto item = aboutCompanyBtn()) item->setTitle(localized("menu.about"));
    if (auto item = exitAppBtn()) item->setTitle(localized("menu.exit"));
}

void AppDelegate::setMainWindowController(std::shared_ptr<pf::ui::WindowController> controller) {
    m_mainWindowController = std::move(controller);
}

bool AppDelegate::applicationShouldHandleReopen(bool /*hasVisibleWindows*/) {
    // While sharing, a window coming forward would cover what the others see.
    if (BoolClass::getIsInMeeting() && BoolClass::getIsShareScreene()) return true;
    // Until a main window controller has been handed over, a click brings nothing forward and is
    // still answered with true.
    if (m_mainWindowController)
        if (auto window = m_mainWindowController->window()) window->makeKeyAndOrderFront();
    return true;
}

PersistentContainer& AppDelegate::persistentContainer() {
    // A container given to setPersistentContainer before the first use is kept, and none is made
    // here.
    if (!m_persistentContainer) m_persistentContainer = PersistentContainer::create(kContainerName);
    return *m_persistentContainer;
}

void AppDelegate::setPersistentContainer(std::shared_ptr<PersistentContainer> container) {
    // The delegate lets go of the former container, so a reference taken earlier from
    // persistentContainer() may no longer be valid. After a null, the next use makes a new
    // container.
    m_persistentContainer = std::move(container);
}

pf::ui::TerminateReply AppDelegate::applicationShouldTerminate() {
    ManagedObjectContext& context = persistentContainer().viewContext();
    if (BoolClass::getIsInMeeting()) {
        showLeaveDialog(); // the meeting is left first, through the dialog
        return pf::ui::TerminateReply::terminateCancel;
    }
    // Open edits are committed before hasChanges is asked; the other way round, an edit not yet
    // committed could be missed and lost on quitting.
    if (!context.commitEditing()) {
        std::fprintf(stderr, "AppDelegate unable to commit editing to terminate\n");
        return pf::ui::TerminateReply::terminateCancel;
    }
    if (!context.hasChanges()) return pf::ui::TerminateReply::terminateNow;
    auto saved = context.save();
    if (saved) return pf::ui::TerminateReply::terminateNow;
    std::fprintf(stderr, "AppDelegate could not save the data container: %s\n",
                 saved.error().message.c_str());
    // The application shows the error first; when that settled it, the quit stops here.
    if (pf::ui::Application::shared().presentError(saved.error()))
        return pf::ui::TerminateReply::terminateCancel;
    // Reached only when the save failed and presentError returned false. The person's answer then
    // becomes the reply to the quit request.
    return askAboutFailedSave();
}

bool AppDelegate::leaveMeetingWithoutAsking() {
    if (!BoolClass::getIsInMeeting()) return false;
    auto view =
        seam::content<InCallViewSeam>(windowCenter::Window::videoHomeWindow, "leaveMeetingWithoutAsking");
    // False is also returned during a meeting whose in-call view cannot be reached, so it does not
    // prove that no meeting is on.
    if (!view) return false;
    view->leaveWithoutAsking();
    return true;
}

std::shared_ptr<pf::ui::UndoManager> AppDelegate::windowWillReturnUndoManager(pf::ui::Window& /*window*/) {
    // A window asking for its undo manager may be the first to need the container, which is then
    // made here.
    return persistentContainer().viewContext().undoManager();
}

void AppDelegate::showLeaveDialog() {
    if (auto view = seam::content<InCallViewSeam>(windowCenter::Window::videoHomeWindow, "applicationShouldTerminate"))
        view->clickCloseInDockNtf();
}

pf::ui::TerminateReply AppDelegate::askAboutFailedSave() {
    auto bundle = pf::Bundle::main();
    auto alert = pf::ui::Alert::create();
    alert->setMessageText(bundle->localizedString("Could not save changes while quitting. Quit anyway?"));
    alert->setInformativeText(bundle->localizedString(
        "Quitting now will lose any changes you have made since the last successful save"));
    // The order of the two buttons matters: the reply below compares with the second button, so
    // Cancel has to be added second.
    alert->addButton(bundle->localizedString("Quit anyway"));
    alert->addButton(bundle->localizedString("Cancel"));
    return alert->runModal() == pf::ui::kAlertSecondButtonReturn ? pf::ui::TerminateReply::terminateCancel
                                                                 : pf::ui::TerminateReply::terminateNow;
}

void AppDelegate::saveAction() {
    ManagedObjectContext& context = persistentContainer().viewContext();
    if (!context.commitEditing())
        std::fprintf(stderr, "AppDelegate unable to commit editing before saving\n");
    if (!context.hasChanges()) return;
    // No quit depends on the answer here, so what presentError returns is dropped and the unsaved
    // changes stay in the context.
    if (auto saved = context.save(); !saved) (void)pf::ui::Application::shared().presentError(saved.error());
}
