// CheckVersionWin: the update window. The update check hands it the service's application
// description (windowCenter::opCheckVersionWin); it says whether a newer version is offered,
// downloads the installer package into Documents with a progress bar and opens it through the
// workspace. Its download state outlives its visibility: a hidden window that is downloading,
// has downloaded or has failed shows that again when next brought forward. windowCenter makes it
// once from the nib "CheckVersionWin". Main thread only.
//
// Downloaded code is followed only from an https address (certificate and host name verified)
// or from the host of the deployment's own download address, at every redirect; the package is
// saved under the application's own name, never one the server gives; only the package this
// window saved in this run is ever opened. A finished download replaces the window's own
// package of that name (one an earlier run left); a new download removes only the packages this
// window saved before, never the user's own files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/windowCenter.h"
#include "app/widgets/CustomWindowController.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/foundation/Value.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/ProgressIndicator.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

enum class downloadStatus : std::uint8_t {
    found = 0,    // idle: the result of the check is shown
    start = 1,    // a download was started
    successd = 2, // the package was downloaded
    failed = 3,   // the download failed
};

class CheckVersionWin : public CustomWindowController, public CheckVersionData {
public:
    static constexpr const char* kNibName = "CheckVersionWin";

    static std::shared_ptr<CheckVersionWin> create();
    // Registers the nib: "statusLb", "uploadProgress" (range 0 to 1), "newVersionLb",
    // "versionDataSizeLb", "bottomView" holding "leftBtn" and "rightBtn".
    static void registerNib();

    // Floating white window without zoom and miniaturise buttons; the idle texts; the buttons'
    // taps bound to the cancel and main actions.
    void windowDidLoad() override;
    // Keeps the document and centres the window; an idle window then shows the offer (newer)
    // or the up-to-date text; a busy one keeps what it shows.
    void setDataForClass(bool isNewer, const std::optional<pf::Dictionary>& reply) override;

    downloadStatus state() const { return m_state; }
    const std::string& urlPath() const { return m_urlPath; }
    const std::optional<pf::Dictionary>& dic() const { return m_dic; }

    // Whether `url` may be downloaded: https, or http(s) on the host of `deploymentAddress`.
    static bool isAllowedDownload(const std::string& url, const std::string& deploymentAddress);

    // Outlets; null before the window is loaded.
    std::shared_ptr<pf::ui::TextField> statusLb() const { return m_statusLb.lock(); }
    std::shared_ptr<pf::ui::ProgressIndicator> uploadProgress() const { return m_uploadProgress.lock(); }
    std::shared_ptr<pf::ui::TextField> newVersionLb() const { return m_newVersionLb.lock(); }
    std::shared_ptr<pf::ui::TextField> versionDataSizeLb() const { return m_versionDataSizeLb.lock(); }
    std::shared_ptr<pf::ui::View> bottomView() const { return m_bottomView.lock(); }
    std::shared_ptr<QNSTAnswerButton> leftBtn() const { return m_leftBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> rightBtn() const { return m_rightBtn.lock(); }

protected:
    CheckVersionWin() : CustomWindowController(kNibName) {}

private:
    bool storedIsNewer() const;
    void showCheckResult(bool newer);
    void recoveryInitialization(bool newer);
    void cancelAction();
    void mainAction();
    void beginDownload();
    void downloadSucceeded(const std::string& path);
    void downloadFailed(long code);
    void removeOwnPackages();
    void openFile();

    std::optional<pf::Dictionary> m_dic;
    std::string m_urlPath;
    downloadStatus m_state = downloadStatus::found;
    std::vector<std::filesystem::path> m_ownPackages; // every package this window saved
    std::weak_ptr<pf::ui::TextField> m_statusLb;
    std::weak_ptr<pf::ui::ProgressIndicator> m_uploadProgress;
    std::weak_ptr<pf::ui::TextField> m_newVersionLb;
    std::weak_ptr<pf::ui::TextField> m_versionDataSizeLb;
    std::weak_ptr<pf::ui::View> m_bottomView;
    std::weak_ptr<QNSTAnswerButton> m_leftBtn;
    std::weak_ptr<QNSTAnswerButton> m_rightBtn;
    pf::rx::DisposeBag m_disposeBag; // last: the subscriptions end first
};
