// FeedBackWC: its nib, the text limit, the pictures, sending and the upload's outcome.
#include "app/home/FeedBackWC.h"

#include <filesystem>
#include <thread>

#include "app/bridge/RxKpsdkDelegateProxy.h"
#include "app/bridge/kpsdk.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/InfoDictionary.h"
#include "app/core/KPUtils.h"
#include "app/core/LanguageTool.h"
#include "app/core/Notifications.h"
#include "app/core/toolsFile.h"
#include "app/widgets/DialogParts.h"
#include "app/widgets/ProgressHUD.h"
#include "platform/foundation/ResetHooks.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace {

// Collects a text, a contact and pictures and sends them together with a package built by
// toolsFile. bindControls connects typing, the buttons and the engine's upload progress to this
// window. send copies the pictures and starts the packing, by default on another thread; the
// notification that follows is passed on the main thread to createZipFinished, which starts the
// upload, and uploadProgress handles the outcome. m_imgList holds the chosen paths and is the
// source for the thumbnails, so each change to it is followed by refreshImg. A missing package, a
// failed upload and a completed one all stop the button's animation.
const pf::ui::Rect kFrame{0, 0, 520, 600};
const pf::ui::Color kCountFull = pf::ui::Color::rgb255(236, 60, 26);
const pf::ui::Color kCountRest = pf::ui::Color::rgb255(145, 145, 145);
// The system's placeholder-text colour: black at a quarter opacity.
const pf::ui::Color kPlaceholderColour = pf::ui::Color::rgb(0, 0, 0, 0.25);
// A 64-point thumbnail plus a gap of 8, so the thumbnails start at x = 30, 102, 174 and so on.
constexpr double kThumbnailStep = 72;

std::string text(const char* key) {
    return LanguageTool::localizedString(key, "feedback");
}

void showStatus(const char* key, ProgressHUDMode mode, bool dismissible) {
    ProgressHUD::show(text(key), {}, mode, ProgressHUDStyle::dark, ProgressHUDMaskType::clear,
                      ProgressHUDPosition::center, dismissible);
}

// One slot shared by all windows, empty by default, in which case send uses a thread of its own.
// The reset hook empties it again, so a runner does not survive a reset.
FeedBackWC::ZipRunner& zipRunner() {
    static FeedBackWC::ZipRunner runner;
    static const pf::ResetHook hook(pf::ResetStage::values, "feedback zip runner", [] { runner = {}; });
    return runner;
}

// Whether a contact holds something other than the space character.
bool holdsContact(const std::string& contact) {
    // Empty text and "   " give false, " a" gives true. Only the space character is skipped, so a
    // lone tab counts as a contact.
    return contact.find_first_not_of(' ') != std::string::npos;
}

} // namespace

void FeedBackWC::setZipRunner(ZipRunner runner) {
    zipRunner() = std::move(runner);
}

std::shared_ptr<FeedBackWC> FeedBackWC::create() {
    return std::shared_ptr<FeedBackWC>(new FeedBackWC());
}

void FeedBackWC::registerNib() {
    // The window's nib block creates thumbnails, and each of them loads the "FeedBackImg" nib, so
    // that one has to be registered before the window is loaded.
    FeedBackImg::registerNib();
    pf::ui::Nib::registerNib(kNibName, [](pf::ui::Responder& owner) {
        auto window = pf::ui::Window::create(kFrame, pf::ui::styleTitled | pf::ui::styleClosable);
        window->setIdentifier("feedBackWin");
        auto title = dialogParts::label("wintitleLb", {30, 550, 460, 28});
        auto question = dialogParts::label("questionLb", {30, 510, 460, 22});
        auto frame = pf::ui::View::create({30, 370, 460, 136});
        frame->setIdentifier("textBgView");
        auto textView = placeHolderTextView::create({4, 4, 452, 128});
        textView->setIdentifier("feedBackTV");
        frame->addSubview(textView);
        auto count = dialogParts::label("contentCountLb", {390, 346, 100, 20});
        auto pictures = dialogParts::label("pictureLb", {30, 320, 360, 22});
        auto pictureCount = dialogParts::label("imgCountLb", {400, 320, 90, 22});
        std::vector<std::shared_ptr<pf::ui::View>> views{title, question, frame,
                                                         count, pictures, pictureCount};
        std::array<std::shared_ptr<FeedBackImg>, kMaxPictures> thumbnails;
        for (std::size_t i = 0; i < kMaxPictures; ++i) {
            thumbnails[i] = FeedBackImg::create(
                {30 + kThumbnailStep * static_cast<double>(i), 240, FeedBackImg::kSize, FeedBackImg::kSize});
            // Identifiers count from 1 like img(), while the array and the tap handlers count from
            // 0.
            thumbnails[i]->setIdentifier("img" + std::to_string(i + 1));
            thumbnails[i]->setHidden(true);
            views.push_back(thumbnails[i]);
        }
        auto add = pf::ui::Button::create({30, 240, FeedBackImg::kSize, FeedBackImg::kSize});
        add->setIdentifier("imgBtn");
        add->setTitle("+");
        auto contact = dialogParts::label("contactLb", {30, 200, 80, 22});
        auto contactNote = dialogParts::label("contactLb2", {110, 200, 380, 22});
        auto contactField = pf::ui::TextField::create({30, 160, 460, 30});
        contactField->setIdentifier("contactFd");
        contactField->setEditable(true);
        auto upload = AnimationButton::create({290, 30, 200, 40});
        upload->setIdentifier("animationButton");
        auto close = dialogParts::button("closeBtn", {30, 30, 120, 40}, dialogParts::ButtonRole::secondary);
        for (const std::shared_ptr<pf::ui::View>& view : std::initializer_list<std::shared_ptr<pf::ui::View>>{
                 add, contact, contactNote, contactField, upload, close})
            views.push_back(view);
        for (const auto& view : views)
            window->contentView()->addSubview(view);
        if (auto* controller = dynamic_cast<FeedBackWC*>(&owner)) {
            controller->m_wintitleLb = title;
            controller->m_questionLb = question;
            controller->m_textBgView = frame;
            controller->m_feedBackTV = textView;
            controller->m_contentCountLb = count;
            controller->m_pictureLb = pictures;
            controller->m_imgCountLb = pictureCount;
            for (std::size_t i = 0; i < kMaxPictures; ++i)
                controller->m_imgs[i] = thumbnails[i];
            controller->m_imgBtn = add;
            controller->m_contactLb = contact;
            controller->m_contactLb2 = contactNote;
            controller->m_contactFd = contactField;
            controller->m_animationButton = upload;
            controller->m_closeBtn = close;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{window};
    });
}

std::shared_ptr<FeedBackImg> FeedBackWC::img(std::size_t number) const {
    // Numbers run from 1, so img(1) reads m_imgs[0]. Checking below 1 first keeps 0 from wrapping
    // around in number - 1; the result is also null once the view is gone.
    if (number < 1 || number > kMaxPictures) return nullptr;
    return m_imgs[number - 1].lock();
}

void FeedBackWC::windowDidLoad() {
    CustomWindowController::windowDidLoad();
    auto own = window();
    if (!own) return;
    own->setLevel(pf::ui::levelFloating);
    auto weak = pf::weakSelf(this);
    m_languageObserver = pf::NotificationCenter::defaultCenter().addObserver(
        kChangeLanguageNotification, nullptr, [weak](const pf::Notification&) {
            if (auto self = weak.lock()) self->changeLanguage();
        });
    // Posted on the thread that built the package: only the path travels, the window is
    // reached on the main thread.
    m_zipObserver = pf::NotificationCenter::defaultCenter().addObserver(
        kCreateZipNotification, nullptr, [weak](const pf::Notification& note) {
            // A note without a text under "path" leaves this empty, and createZipFinished treats
            // empty as a failed package, so the button's animation still ends.
            std::string path;
            if (const pf::Dictionary* info = note.userInfo.asDictionary())
                if (const pf::Value* value = info->find("path"))
                    if (const std::string* textual = value->asString()) path = *textual;
            pf::dispatchMain([weak, path] {
                if (auto self = weak.lock()) self->createZipFinished(path);
            });
        });
    if (auto close = closeBtn()) close->setButtonState(QNSTAnswerButtonState::normal);
    changeLanguage();
    if (m_feedBackTV) {
        m_feedBackTV->setPlaceHolderColor(kPlaceholderColour);
        m_feedBackTV->setFont(pf::ui::Font::systemFont(14));
    }
    bindControls();
    if (auto frame = textBgView()) {
        frame->ensureLayer().setBorderWidth(1.0);
        frame->layer()->setBorderColor(pf::ui::Color::fromHex("0xd9d9d9"));
    }
    own->setStandardButtonHidden(pf::ui::WindowButton::zoom, true);
    own->setStandardButtonHidden(pf::ui::WindowButton::miniaturize, true);
    showCount(0);
    refreshImg();
}

void FeedBackWC::bindControls() {
    auto weak = pf::weakSelf(this);
    for (std::size_t i = 0; i < kMaxPictures; ++i)
        if (auto thumbnail = m_imgs[i].lock())
            if (auto remove = thumbnail->delBtn())
                pf::rx::onTap(remove, weak, m_disposeBag, [i](FeedBackWC& self) {
                    // The slot's index is enough, because refreshImg keeps slot i showing
                    // m_imgList[i]. With A, B, C a tap on slot 1 leaves A, C: C moves up and the
                    // third slot is hidden. The range check covers a tap on a slot whose entry is
                    // already gone.
                    if (i < self.m_imgList.size())
                        self.m_imgList.erase(self.m_imgList.begin() + static_cast<long>(i));
                    self.refreshImg();
                });
    if (auto close = closeBtn())
        pf::rx::onTap(close, weak, m_disposeBag, [](FeedBackWC& self) {
            if (auto own = self.window()) own->orderOut();
        });
    if (m_feedBackTV)
        pf::rx::text(*m_feedBackTV)
            .subscribe([weak](const std::string&) {
                if (auto self = weak.lock()) self->limitText();
            })
            .disposed(m_disposeBag);
    auto upload = animationButton();
    auto face = upload ? upload->customButton() : nullptr;
    // Whether a contact has been entered drives the upload face's valid state as the field's text
    // changes; description and pictures play no part in it.
    if (auto contact = contactFd(); contact && face)
        pf::rx::text(*contact).map(holdsContact).bind(face->ex_validState()).disposed(m_disposeBag);
    if (auto add = imgBtn())
        pf::rx::onTap(add, weak, m_disposeBag, [](FeedBackWC& self) { self.chooseImages(); });
    if (face) pf::rx::onTap(face, weak, m_disposeBag, [](FeedBackWC& self) { self.send(); });
    // The progress stream belongs to the shared kpsdk and is subscribed once at load, not per
    // send; the dispose bag ends the subscription with the window.
    kpsdk::shared()
        .rx()
        .uploadFeedback()
        .subscribe([weak](std::int32_t progress) {
            if (auto self = weak.lock()) self->uploadProgress(progress);
        })
        .disposed(m_disposeBag);
}

// Sets only titles, labels and placeholders, so what the user has typed survives a change of
// language.
void FeedBackWC::changeLanguage() {
    if (auto label = wintitleLb()) label->setStringValue(text("fb_feedback"));
    if (auto own = window()) own->setTitle(text("fb_feedback"));
    if (auto label = pictureLb()) label->setStringValue(text("fb_pic"));
    if (auto label = questionLb()) label->setStringValue(text("fb_problemorsuggestion"));
    if (m_feedBackTV) m_feedBackTV->setPlaceHolderString(text("fb_feedbackplaceholder"));
    if (auto label = contactLb()) label->setStringValue(text("fb_contact"));
    if (auto label = contactLb2()) label->setStringValue(text("fb_contact1"));
    if (auto field = contactFd()) field->setPlaceholderString(text("fb_contactplaceholder"));
    if (auto upload = animationButton())
        if (auto face = upload->customButton()) face->setTitle(text("fb_upload"));
    if (auto close = closeBtn()) close->setTitle(text("fb_close"));
}

void FeedBackWC::limitText() {
    if (!m_feedBackTV) return;
    const std::string typed = m_feedBackTV->string();
    // The limit counts the pieces splitCharacters returns, not bytes, and cutting between pieces
    // keeps a character of several bytes whole.
    std::vector<std::string> characters = pf::splitCharacters(typed);
    if (characters.size() > kMaxCharacters) {
        std::string kept;
        for (std::size_t i = 0; i < kMaxCharacters; ++i)
            kept += characters[i];
        // Should this trigger the text subscription again, the second pass finds exactly
        // kMaxCharacters, does not cut and so does not loop.
        m_feedBackTV->setString(kept);
        // Makes the counter show the text as kept: with 3 characters too many it reads the
        // maximum, not the maximum plus 3.
        characters.resize(kMaxCharacters);
    }
    showCount(characters.size());
}

void FeedBackWC::showCount(std::size_t characters) {
    auto count = contentCountLb();
    if (!count) return;
    // Equality is enough because limitText cuts longer text before it reports a count.
    count->setTextColor(characters == kMaxCharacters ? kCountFull : kCountRest);
    count->setStringValue(std::to_string(characters) + "/" + std::to_string(kMaxCharacters));
}

void FeedBackWC::clearInfo() {
    (void)window(); // the outlets come with the nib
    if (m_feedBackTV) m_feedBackTV->setString({});
    showCount(0);
    if (auto field = contactFd()) field->setStringValue({});
    m_imgList.clear();
    refreshImg();
}

void FeedBackWC::chooseImages() {
    auto panel = pf::ui::OpenPanel::create();
    panel->setAllowsMultipleSelection(true);
    panel->setCanChooseFiles(true);
    panel->setCanChooseDirectories(true);
    panel->setAllowedFileTypes({"png", "jpeg", "jpg"});
    // The panel answers later, when this window may be gone, hence the weak pointer. Anything but
    // OK leaves the list as it was.
    panel->begin([weak = pf::weakSelf(this)](int response, const std::vector<std::filesystem::path>& paths) {
        if (response != pf::ui::kModalResponseOK) return;
        auto self = weak.lock();
        if (!self) return;
        std::vector<std::string> chosen;
        for (const auto& path : paths)
            chosen.push_back(path.string());
        self->addImages(chosen);
    });
    // This window floats, and a panel at the normal level would open underneath it.
    if (auto shown = panel->window()) shown->setLevel(pf::ui::levelFloating);
}

void FeedBackWC::addImages(const std::vector<std::string>& paths) {
    // A choice is taken whole or not at all: with one slot free, picking two pictures adds neither
    // and shows the notice. Filling the last slot exactly is allowed. The check keeps the list
    // within the slots that refreshImg can show.
    if (m_imgList.size() + paths.size() > kMaxPictures) {
        showStatus("fb_picsix", ProgressHUDMode::info, true);
        return;
    }
    m_imgList.insert(m_imgList.end(), paths.begin(), paths.end());
    refreshImg();
}

void FeedBackWC::refreshImg() {
    const std::size_t n = m_imgList.size();
    if (n <= kMaxPictures) {
        for (std::size_t i = 0; i < kMaxPictures; ++i) {
            auto thumbnail = m_imgs[i].lock();
            if (!thumbnail) continue;
            thumbnail->setHidden(i >= n);
            if (i >= n) continue;
            if (auto picture = thumbnail->img()) {
                auto read = pf::ui::Image::fromFile(m_imgList[i]);
                // An unreadable file sets null, so the slot goes blank instead of keeping the
                // picture it showed before the list shifted.
                picture->setImage(read.ok() ? read.value() : nullptr);
            }
        }
    }
    if (auto add = imgBtn()) add->setHidden(n == kMaxPictures);
    if (auto count = imgCountLb())
        count->setStringValue(std::to_string(n) + "/" + std::to_string(kMaxPictures));
}

// The pictures are copied before the packing starts, so the other thread does not race with the
// copying. Nothing waits here for the package; its notification resumes the work in
// createZipFinished.
void FeedBackWC::send() {
    if (auto upload = animationButton()) upload->startLoading();
    // A picture that cannot be attached (a folder, a taken name) is left out without notice.
    for (const std::string& picture : m_imgList)
        (void)toolsFile::copyFeedbackPicture(picture);
    // Captures nothing of the window, so the detached thread can outlive it.
    std::function<void()> build = [] { toolsFile::createLogZip(); };
    if (zipRunner())
        zipRunner()(std::move(build));
    else
        std::thread(std::move(build)).detach();
}

// Runs on the main thread. Contact and description are read now and not at the tap, so edits made
// while the package was being built are sent too.
void FeedBackWC::createZipFinished(const std::string& path) {
    std::error_code ec;
    if (!path.empty() && std::filesystem::exists(path, ec)) {
        std::string description = m_feedBackTV ? m_feedBackTV->string() : std::string();
        std::string contact = contactFd() ? contactFd()->stringValue() : std::string();
        (void)kpsdk::shared().kp_uploadFeedbackFiles(path, contact, description,
                                                     InfoDictionary::feedbackAddress(),
                                                     KPUtils::getLocalAppVersion().value_or(""));
        return;
    }
    DDlogWrapper::info("feedback: no package to upload");
    showStatus("fb_logfilerr", ProgressHUDMode::text, false);
    toolsFile::removeLogZipAndLogImg();
    if (auto upload = animationButton()) upload->stopLoading();
}

// Below 0 means failure and 100 completion; values such as 40 only refresh the thumbnails. A
// failure leaves text, contact and pictures in place for another attempt, while completion clears
// them all. Both hide the window.
void FeedBackWC::uploadProgress(std::int32_t progress) {
    if (progress < 0) {
        showStatus("fb_uploadfailed", ProgressHUDMode::text, true);
        toolsFile::removeLogZipAndLogImg();
        if (auto upload = animationButton()) upload->stopLoading();
        if (auto own = window()) own->orderOut();
    } else if (progress == 100) {
        showStatus("fb_uploadsuccess", ProgressHUDMode::text, true);
        toolsFile::removeLogZipAndLogImg();
        if (auto upload = animationButton()) {
            upload->stopLoading();
            // The form is emptied just below, so the face is disabled along with it.
            if (auto face = upload->customButton()) face->setButtonState(QNSTAnswerButtonState::disabled);
        }
        if (m_feedBackTV) m_feedBackTV->setString({});
        if (auto field = contactFd()) field->setStringValue({});
        showCount(0);
        // Cleared before the refreshImg at the end, which then hides the thumbnails and shows the
        // add button again.
        m_imgList.clear();
        if (auto own = window()) own->orderOut();
    }
    refreshImg();
}
