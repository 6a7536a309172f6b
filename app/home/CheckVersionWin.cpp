// CheckVersionWin: its nib, the check's result, the download's states and opening the package.
#include "app/home/CheckVersionWin.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "app/core/DDlogWrapper.h"
#include "app/core/HTTPManager.h"
#include "app/core/InfoDictionary.h"
#include "app/core/KPUtils.h"
#include "app/core/StringExtensions.h"
#include "app/widgets/DialogParts.h"
#include "app/widgets/ProgressHUD.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "platform/web/UrlParts.h"
#include "platform/web/Workspace.h"

namespace fs = std::filesystem;

namespace {

// Drives the update window as a small state machine kept in m_state. The nib block builds the
// views and fills the outlets, windowDidLoad binds the two buttons, and setDataForClass stores the
// reply that later supplies version, file name and download address. A tap on the right button
// goes through mainAction, which starts a download, resets, or opens the package depending on the
// state; the download's callbacks then move the state to successd or failed.
// recoveryInitialization leads back to found, and while the state is anything else a new reply is
// stored without changing what is shown.
const pf::ui::Rect kFrame{0, 0, 420, 220};

// The installer's own name in Documents: the application's name and the offered version when it
// is dotted numbers ("QuorvaneEnterprise-2.1.0.pkg"). Nothing of it comes from the address or the
// server's reply, so a download is never saved as ".bashrc", "parameter.plist" or a file type the
// system would open differently.
std::string packageFileName(const std::optional<pf::Dictionary>& dic) {
    std::string name = InfoDictionary::text("CFBundleName");
    // Only letters, digits, '-' and '_' pass, so a name such as "My App" or one holding a path
    // separator falls back to the fixed name. The unsigned char parameter matters because isalnum
    // is undefined for negative values, which a plain char above 127 can give.
    const bool plainName = !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_';
    });
    if (!plainName) name = "QuorvaneEnterprise";
    const std::string version = windowCenter::offeredVersionText(dic);
    // "2.1.0" passes and yields the suffix "-2.1.0"; "2.1.0-beta" fails on the hyphen and "v2.1"
    // on its first character, leaving the bare name plus ".pkg". More than 32 characters also
    // drops the suffix, which bounds the length the reply can add.
    const bool dotted = !version.empty() && version.size() <= 32 &&
                        std::isdigit(static_cast<unsigned char>(version[0])) &&
                        std::all_of(version.begin(), version.end(),
                                    [](unsigned char c) { return std::isdigit(c) || c == '.'; });
    return name + (dotted ? "-" + version : std::string()) + ".pkg";
}

std::string downloadUrl(const std::optional<pf::Dictionary>& dic) {
    if (!dic) return {};
    const pf::Value* url = dic->find("DOWNLOAD_URL");
    if (url == nullptr) return {};
    if (const std::string* textual = url->asString()) return *textual;
    return {};
}

} // namespace

std::shared_ptr<CheckVersionWin> CheckVersionWin::create() {
    return std::shared_ptr<CheckVersionWin>(new CheckVersionWin());
}

void CheckVersionWin::registerNib() {
    pf::ui::Nib::registerNib(kNibName, [](pf::ui::Responder& owner) {
        auto window = pf::ui::Window::create(kFrame, pf::ui::styleTitled | pf::ui::styleClosable);
        window->setIdentifier(kNibName);
        auto newVersion = dialogParts::label("newVersionLb", {30, 150, 360, 24});
        auto status = dialogParts::label("statusLb", {30, 150, 360, 24});
        auto progress = pf::ui::ProgressIndicator::create({30, 120, 360, 12});
        progress->setIdentifier("uploadProgress");
        progress->setIndeterminate(false);
        progress->setLimits(0, 1);
        auto question = dialogParts::label("versionDataSizeLb", {30, 90, 360, 24});
        auto bottom = pf::ui::View::create({0, 0, 420, 60});
        bottom->setIdentifier("bottomView");
        auto left = dialogParts::button("leftBtn", {190, 12, 100, 36}, dialogParts::ButtonRole::secondary);
        auto right = dialogParts::button("rightBtn", {300, 12, 100, 36}, dialogParts::ButtonRole::primary);
        bottom->addSubview(left);
        bottom->addSubview(right);
        const std::vector<std::shared_ptr<pf::ui::View>> views{newVersion, status, progress, question, bottom};
        for (const auto& view : views) window->contentView()->addSubview(view);
        // With another kind of owner the window is still built and returned, just with no outlets
        // filled. The outlets are weak: the content view keeps the views alive, and bottomView
        // keeps the two buttons.
        if (auto* controller = dynamic_cast<CheckVersionWin*>(&owner)) {
            controller->m_newVersionLb = newVersion;
            controller->m_statusLb = status;
            controller->m_uploadProgress = progress;
            controller->m_versionDataSizeLb = question;
            controller->m_bottomView = bottom;
            controller->m_leftBtn = left;
            controller->m_rightBtn = right;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{window};
    });
}

void CheckVersionWin::windowDidLoad() {
    CustomWindowController::windowDidLoad();
    auto own = window();
    if (!own) return;
    own->setStandardButtonHidden(pf::ui::WindowButton::zoom, true);
    own->setStandardButtonHidden(pf::ui::WindowButton::miniaturize, true);
    own->contentView()->ensureLayer().setBackgroundColor(pf::ui::Color::whiteColor());
    own->setLevel(pf::ui::levelFloating);
    own->setTitle(localized("alert.software.update"));
    if (auto bottom = bottomView()) bottom->ensureLayer().setBackgroundColor(pf::ui::Color::rgb255(247, 247, 247));
    auto left = leftBtn();
    auto right = rightBtn();
    if (!left || !right) return;
    left->setTitle(localized("alert.cancel"));
    right->setTitle(localized("alert.update"));
    pf::rx::onTap(left, pf::weakSelf(this), m_disposeBag, &CheckVersionWin::cancelAction);
    pf::rx::onTap(right, pf::weakSelf(this), m_disposeBag, &CheckVersionWin::mainAction);
}

// Recomputes the verdict from the stored reply, because the isNewer passed to setDataForClass is
// not kept. A missing local version is compared as empty text.
bool CheckVersionWin::storedIsNewer() const {
    return KPUtils::compareVersion(windowCenter::offeredVersionText(m_dic), KPUtils::getLocalAppVersion().value_or("")) ==
           1;
}

// Names the version that matters for the verdict: the offered one when newer, otherwise the
// installed one. An empty version is shown as "(0)" rather than as empty brackets.
void CheckVersionWin::showCheckResult(bool newer) {
    auto label = newVersionLb();
    if (!label) return;
    if (newer) {
        std::string offered = windowCenter::offeredVersionText(m_dic);
        label->setStringValue(localized("alert.foundnewversion") + "(" + (offered.empty() ? "0" : offered) + ")");
    } else {
        std::string installed = KPUtils::getLocalAppVersion().value_or("");
        label->setStringValue(localized("alert.dontneedupload") + "(" + (installed.empty() ? "0" : installed) + ")");
    }
}

void CheckVersionWin::setDataForClass(bool isNewer, const std::optional<pf::Dictionary>& reply) {
    (void)window(); // the outlets come with the nib
    // Stored even while a download is running or finished, so the reset that follows a cancel
    // computes its text from the latest reply and not from the one the download began with.
    m_dic = reply;
    centerWindow();
    // Past this point the idle look is rebuilt in full. A busy window must not get here, or its
    // progress bar and questions would vanish while the state still said otherwise.
    if (m_state != downloadStatus::found) return;
    showCheckResult(isNewer);
    if (auto left = leftBtn()) {
        left->setHidden(!isNewer);
        left->setTitle(localized("alert.cancel"));
    }
    if (auto right = rightBtn()) {
        right->setHidden(!isNewer);
        right->setTitle(localized("alert.update"));
    }
    if (auto status = statusLb()) status->setHidden(true);
    if (auto progress = uploadProgress()) {
        progress->setHidden(true);
        progress->setDoubleValue(0);
    }
    if (auto label = newVersionLb()) label->setHidden(false);
    if (auto question = versionDataSizeLb()) question->setHidden(true);
}

// Brings state and texts back to idle but leaves the buttons' visibility alone. After a failure
// the left button is therefore still hidden; both callers hide the window next, and the following
// setDataForClass sets the visibility because the state is found again.
void CheckVersionWin::recoveryInitialization(bool newer) {
    m_state = downloadStatus::found;
    if (auto status = statusLb()) status->setHidden(true);
    if (auto progress = uploadProgress()) {
        progress->setHidden(true);
        progress->setDoubleValue(0);
    }
    showCheckResult(newer);
    if (auto label = newVersionLb()) label->setHidden(false);
    if (auto question = versionDataSizeLb()) question->setHidden(true);
    if (auto left = leftBtn()) left->setTitle(localized("alert.cancel"));
    if (auto right = rightBtn()) right->setTitle(localized("alert.update"));
}

void CheckVersionWin::cancelAction() {
    recoveryInitialization(storedIsNewer());
    if (auto own = window()) own->orderOut();
}

void CheckVersionWin::mainAction() {
    // One button serves every state, and its title changes along: update in found, cancel in
    // start, yes in failed and successd. Only found returns early, because the window has to stay
    // up to show the progress; the others end by hiding it.
    switch (m_state) {
    case downloadStatus::found:
        beginDownload();
        return;
    case downloadStatus::start:
    case downloadStatus::failed:
        recoveryInitialization(storedIsNewer());
        break;
    case downloadStatus::successd:
        // The state stays successd, so bringing the window forward again offers the same package
        // once more.
        openFile();
        break;
    }
    if (auto own = window()) own->orderOut();
}

// Https passes with any nonempty host; plain http passes only when its host equals the
// deployment's host exactly, and other schemes fail. If the deployment address does not parse or
// names no host, no http address passes. Ports and paths are not compared.
bool CheckVersionWin::isAllowedDownload(const std::string& url, const std::string& deploymentAddress) {
    auto parts = pf::web::parseUrl(url);
    if (!parts || parts->host.empty()) return false;
    if (parts->scheme == "https") return true;
    if (parts->scheme != "http") return false;
    auto deployment = pf::web::parseUrl(deploymentAddress);
    return deployment && !deployment->host.empty() && deployment->host == parts->host;
}

void CheckVersionWin::removeOwnPackages() {
    // Only what this window saved itself: the user's own packages are none of its business.
    for (const fs::path& package : m_ownPackages) {
        // The non-throwing overload: a package the user has already moved or deleted must not stop
        // the next download. The list is cleared afterwards even if a removal failed.
        std::error_code ignored;
        fs::remove(package, ignored);
    }
    m_ownPackages.clear();
}

void CheckVersionWin::beginDownload() {
    m_state = downloadStatus::start;
    if (auto label = newVersionLb()) label->setHidden(true);
    if (auto status = statusLb()) status->setStringValue(localized("alert.installin"));
    if (auto progress = uploadProgress()) progress->setHidden(false);
    if (auto left = leftBtn()) left->setHidden(true);
    if (auto right = rightBtn()) right->setTitle(localized("alert.cancel"));
    removeOwnPackages();
    auto documents = pf::Paths::documents();
    DDlogWrapper::info("begin download file, path:" + (documents ? documents->string() : std::string()));
    const std::string url = downloadUrl(m_dic);
    if (url.empty()) return; // nothing to fetch: the window waits until the user cancels
    if (!isAllowedDownload(url, InfoDictionary::downloadAddress())) {
        DDlogWrapper::info("download refused: " + url +
                           " is neither https nor on the host of the deployment's download address");
        downloadFailed(0);
        return;
    }
    auto weak = pf::weakSelf(this);
    // Every hop of the download follows the same rule as its first address: a redirect must
    // not lead to a plain-http server elsewhere.
    // The name is the window's own, so a package under it is one an earlier run downloaded and
    // left uninstalled: the finished download takes its place.
    HTTPDownload target{packageFileName(m_dic),
                        [deployment = InfoDictionary::downloadAddress()](const std::string& hop) {
                            return isAllowedDownload(hop, deployment);
                        },
                        ExistingFile::replace};
    // The three callbacks lock the weak pointer on each call, so a download that outlives the
    // window ends without effect on it.
    HTTPManager::sharedInstance().downLoadFile(
        url, std::move(target),
        [weak](const std::string& path) {
            if (auto self = weak.lock()) self->downloadSucceeded(path);
        },
        [weak](long code) {
            if (auto self = weak.lock()) self->downloadFailed(code);
        },
        [weak](double fraction) {
            if (auto self = weak.lock())
                if (auto progress = self->uploadProgress()) progress->setDoubleValue(fraction);
        });
}

void CheckVersionWin::downloadSucceeded(const std::string& path) {
    DDlogWrapper::info("download successd path: " + path);
    // m_ownPackages is the list for later removal, m_urlPath the single file openFile may open;
    // both are set before the state says the package is ready.
    m_ownPackages.emplace_back(path);
    m_urlPath = path;
    m_state = downloadStatus::successd;
    if (auto left = leftBtn()) {
        left->setHidden(false);
        left->setTitle(localized("alert.no"));
    }
    if (auto right = rightBtn()) right->setTitle(localized("alert.yes"));
    if (auto question = versionDataSizeLb()) {
        question->setHidden(false);
        question->setStringValue(localized("alert.sureinstallation"));
    }
}

void CheckVersionWin::downloadFailed(long code) {
    DDlogWrapper::info("download failed reason: " + std::to_string(code));
    m_state = downloadStatus::failed;
    if (auto left = leftBtn()) left->setHidden(true);
    if (auto right = rightBtn()) {
        right->setHidden(false);
        right->setTitle(localized("alert.yes"));
    }
    if (auto status = statusLb()) status->setHidden(true);
    if (auto progress = uploadProgress()) progress->setHidden(true);
    if (auto question = versionDataSizeLb()) question->setHidden(true);
    if (auto label = newVersionLb()) {
        label->setHidden(false);
        label->setStringValue(localized("alert.downloadfailed"));
    }
}

void CheckVersionWin::openFile() {
    std::error_code ec;
    // m_urlPath is only ever a file this window saved in this run: a download renames its whole
    // file over the name, so what stood there before is never what is opened.
    if (!m_urlPath.empty() && fs::is_regular_file(m_urlPath, ec)) {
        DDlogWrapper::info("Start Installing the software: " + m_urlPath);
        (void)pf::Workspace::shared().openFile(m_urlPath);
        return;
    }
    DDlogWrapper::info("Start Installing the software failed, the path: " + m_urlPath + " is not exist.");
    ProgressHUD::show(localized("alert.filenotexit"), {}, ProgressHUDMode::text, ProgressHUDStyle::dark,
                      ProgressHUDMaskType::clear, ProgressHUDPosition::center, true);
}
