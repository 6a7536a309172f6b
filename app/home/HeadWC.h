// HeadWC: the avatar window. A person picks a PNG or JPEG file in an open panel, sees it cropped
// to the picture area, and uploads it: the picture area's 200 x 200 capture is stored as
// Documents/header.jpg (encoded again at a lower quality when it reaches 1 MiB) and handed to the
// engine's avatar upload, whose completion the home window reports. A file that cannot be saved
// is reported and nothing is uploaded. The upload button is usable only after a picture was
// chosen; the cancel button and the closing of any window of the application reset the picture
// and hide the window. windowCenter makes it once (headWindow). Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/widgets/CustomWindowController.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Result.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

class HeadWC : public CustomWindowController {
public:
    static constexpr const char* kWindowName = "headWindow";
    static constexpr const char* kPlaceholder = "uploadHeadImg";
    static constexpr const char* kAvatarFile = "header.jpg";
    static constexpr int kCaptureSize = 200;                       // points, from the origin
    static constexpr double kFirstQuality = 0.0;                   // JPEG compression factor
    static constexpr double kSecondQuality = 0.1;                  // for a first file of 1 MiB or more
    static constexpr std::uint64_t kSecondEncodingBytes = 1048576; // 1 MiB

    // Writes the bytes as the file, whole or not at all (pf::writeFileAtomically by default).
    using FileWriter = std::function<pf::Result<void>(const std::filesystem::path&, std::string_view)>;

    static std::shared_ptr<HeadWC> create();
    ~HeadWC() override;

    // Floating, without zoom and miniaturise buttons; the closing and language observations;
    // centred over the main window; the bindings; open and cancel usable, upload not.
    void windowDidLoad() override;
    // The upload-complete event (the home window reacts to it) and the three buttons.
    void allRxActions();
    // Any window is closing: the upload button disabled, the placeholder shown, this window
    // ordered out.
    void windowWillClose();
    // Centres the window over the main window again; the window has no texts of its own to change.
    void changeLanguage();

    // Tests replace the writer of header.jpg to reach the failures and the second encoding.
    void setFileWriter(FileWriter writer) { m_writeFile = std::move(writer); }

    // Outlets; null before the window is loaded.
    std::shared_ptr<pf::ui::TextField> upLoadTitle() const { return m_upLoadTitle.lock(); }
    std::shared_ptr<pf::ui::Button> uploadImage() const { return m_uploadImage.lock(); }
    std::shared_ptr<QNSTAnswerButton> openBtn() const { return m_openBtn.lock(); }
    std::shared_ptr<pf::ui::TextField> uploadSizeLb() const { return m_uploadSizeLb.lock(); }
    std::shared_ptr<QNSTAnswerButton> cancelBtn() const { return m_cancelBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> uploadBtn() const { return m_uploadBtn.lock(); }

protected:
    HeadWC() = default;
    // The window "headWindow": title, picture area, size hint and the three buttons, whose texts
    // are the window's own (read once, in the language of the moment).
    std::shared_ptr<pf::ui::Window> makeWindow() override;

private:
    void open();
    void panelDidEnd(int response, const std::vector<std::filesystem::path>& paths);
    void cancel();
    void upload();
    void showPicture(std::shared_ptr<pf::ui::Image> picture);
    void setUploadState(QNSTAnswerButtonState state);
    // The picture area's capture, (0, 0) to (200, 200); none without a picture.
    std::optional<pf::ui::Bitmap> capture() const;
    // Encodes the capture at `quality` and writes it to `file`; false after reporting a failure.
    bool saveCapture(const std::filesystem::path& file, double quality);

    std::weak_ptr<pf::ui::TextField> m_upLoadTitle;
    std::weak_ptr<pf::ui::Button> m_uploadImage;
    std::weak_ptr<QNSTAnswerButton> m_openBtn;
    std::weak_ptr<pf::ui::TextField> m_uploadSizeLb;
    std::weak_ptr<QNSTAnswerButton> m_cancelBtn;
    std::weak_ptr<QNSTAnswerButton> m_uploadBtn;
    FileWriter m_writeFile;
    std::unique_ptr<pf::ObserverToken> m_closeObserver;
    std::unique_ptr<pf::ObserverToken> m_languageObserver;
    pf::rx::DisposeBag m_disposeBag;
};
