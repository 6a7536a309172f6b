// UserInfoWC: the profile window's controls, set-up, profile filling, avatar hover and rename.
#include "app/home/UserInfoWC.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/bridge/RxKpsdkDelegateProxy.h"
#include "app/bridge/kpsdk.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/StringExtensions.h"
#include "app/core/toolsFile.h"
#include "app/core/windowCenter.h"
#include "app/home/HomeTexts.h"
#include "app/widgets/AppKitCategories.h"
#include "app/widgets/DialogParts.h"
#include "app/widgets/HoverStyle.h"
#include "app/widgets/ProgressHUD.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/kpsdk/KPEnums.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace {

using pf::ui::Rect;

// Builds the profile window in code, fills it from the saved parameters and handles the avatar and
// renaming. makeWindow creates the views and records them as weak outlets; windowDidLoad then
// styles them, wires the entries, sets texts and values, and subscribes to events last. The
// editable state of the name field marks a rename in progress: startRename sets it, filterName
// cleans what is typed, and Enter or a click elsewhere leads to changeNameAction, which clears it
// on success. setUserInfo can refill the window and also ends a rename.
constexpr double kWidth = 320;
constexpr double kHeight = 520;
constexpr double kAvatarSize = 48;
constexpr double kCornerRadius = 24;
constexpr double kRowHeight = 22;
const pf::ui::Color kSignOutRed = pf::ui::Color::rgb255(255, 47, 68);

// A readable picture file that is not empty; a size that cannot be read counts as empty.
bool holdsPicture(const std::string& path) {
    // The error_code overloads report failure through ec instead of throwing, so a missing or
    // unreadable path simply gives false.
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
    const auto size = std::filesystem::file_size(path, ec);
    // Both tests are needed: on failure file_size returns the largest uintmax_t, which would pass
    // for a non-empty file.
    return !ec && size != 0;
}

// Outlets may be null, so callers can pass them on unchecked.
void setValue(const std::shared_ptr<pf::ui::TextField>& field, const std::string& value) {
    if (field) field->setStringValue(value);
}

} // namespace

std::shared_ptr<UserInfoWC> UserInfoWC::create() {
    return std::shared_ptr<UserInfoWC>(new UserInfoWC());
}

UserInfoWC::~UserInfoWC() {
    m_disposeBag = pf::rx::DisposeBag(); // the subscriptions end before the outlets' views go
    m_languageObserver.reset();
}

std::shared_ptr<pf::ui::Window> UserInfoWC::makeWindow() {
    auto window =
        pf::ui::Window::create({0, 0, kWidth, kHeight}, pf::ui::styleTitled | pf::ui::styleClosable);
    window->setIdentifier(kWindowName);
    auto content = window->contentView();
    // Vertical positions count from here: top is 520 - 24 = 496, which puts the avatar's lower
    // edge at 496 - 48 = 448.
    const double top = kHeight - 24;
    // The avatar, with its overlay and the button that opens the avatar window over it.
    const Rect avatarFrame{24, top - kAvatarSize, kAvatarSize, kAvatarSize};
    auto avatar = pf::ui::ImageView::create(avatarFrame);
    avatar->setIdentifier("headImg");
    auto overlay = pf::ui::View::create(avatarFrame);
    overlay->setIdentifier("toastBg");
    overlay->setHidden(true);
    auto changeHead = pf::ui::Button::create(avatarFrame);
    changeHead->setIdentifier("changeHeadImgBtn");
    changeHead->setBordered(false);
    changeHead->setHidden(true);
    // The name, its rename button, and the account below them.
    auto name = pf::ui::TextField::create({84, top - 24, 180, 24});
    name->setIdentifier("disPlayNameTF");
    name->setEditable(false);
    name->setBezeled(false);
    name->setTextColor(hoverStyle::kTextDark);
    auto rename = QNSTAnswerButton::create({268, top - 24, 28, 24});
    rename->setIdentifier("changeNameBtn");
    rename->setCanSelected(false);
    auto account = dialogParts::label("accoutLb", {84, top - 48, 212, 20});
    // The element type is spelled out because the views have different pointer types, from which a
    // bare braced list could not deduce one. The avatar, its overlay and the button share one
    // frame, so their order here is their stacking order, with the button last to receive the
    // click.
    for (const std::shared_ptr<pf::ui::View>& view : std::initializer_list<std::shared_ptr<pf::ui::View>>{
             avatar, overlay, changeHead, name, rename, account})
        content->addSubview(view);
    m_headImg = avatar;
    m_toastBg = overlay;
    m_changeHeadImgBtn = changeHead;
    m_disPlayNameTF = name;
    m_changeNameBtn = rename;
    m_accoutLb = account;

    // The profile rows: caption at the left, value at the right.
    double y = top - kAvatarSize - 48;
    // Captions and values are matched by position, so both tables need the same length and order;
    // the loop takes its bound from this one.
    const std::pair<const char*, std::weak_ptr<pf::ui::TextField>*> captions[] = {
        {"cellPhoneLb", &m_cellPhoneLb},   {"telePhoneLb", &m_telePhoneLb}, {"mailLb", &m_mailLb},
        {"departmentLb", &m_departmentLb}, {"companyLb", &m_companyLb},     {"titleLb", &m_titleLb}};
    const std::pair<const char*, std::weak_ptr<pf::ui::TextField>*> values[] = {
        {"cellPhoneValue", &m_cellPhoneValue}, {"telePhoneValue", &m_telePhoneValue},
        {"mailValue", &m_mailValue},           {"departmentValue", &m_departmentValue},
        {"companyValue", &m_companyValue},     {"titleValue", &m_titleValue}};
    // The first row lies at y = 496 - 48 - 48 = 400 and each next one 22 + 10 = 32 lower, so the
    // sixth is at 240, clear of the entries below.
    for (std::size_t row = 0; row < std::size(captions); ++row, y -= kRowHeight + 10) {
        auto caption = dialogParts::label(captions[row].first, {24, y, 90, kRowHeight});
        auto value = dialogParts::label(values[row].first, {120, y, kWidth - 144, kRowHeight});
        content->addSubview(caption);
        content->addSubview(value);
        *captions[row].second = caption;
        *values[row].second = value;
    }

    // The three entries along the bottom.
    const std::pair<const char*, std::weak_ptr<UserInfoButton>*> entries[] = {
        {"selfServerView", &m_selfServerView},
        {"changePasswordView", &m_changePasswordView},
        {"logOutView", &m_logOutView}};
    // Entries are placed from the top down at y = 112, 68 and 24; a step of 44 with a height of 40
    // leaves a gap of 4.
    y = 24 + 2 * 44;
    for (const auto& [id, outlet] : entries) {
        auto entry = UserInfoButton::create({0, y, kWidth, 40});
        entry->setIdentifier(id);
        content->addSubview(entry);
        *outlet = entry;
        y -= 44;
    }
    return window;
}

void UserInfoWC::windowDidLoad() {
    WindowController::windowDidLoad();
    auto own = window();
    for (auto button :
         {pf::ui::WindowButton::miniaturize, pf::ui::WindowButton::zoom, pf::ui::WindowButton::close})
        own->setStandardButtonHidden(button, true);
    if (auto content = own->contentView())
        content->ensureLayer().setBackgroundColor(pf::ui::Color::whiteColor());
    if (auto overlay = toastBg()) {
        setBackgroundColor(*overlay, pf::ui::Color::black(), 0.6f);
        // The radius of 24 is half the avatar's 48, which rounds the square to a circle. The
        // overlay and the avatar must use the same radius, or the dark overlay would show corners
        // outside the picture.
        overlay->ensureLayer().setCornerRadius(kCornerRadius);
    }
    if (auto avatar = headImg()) avatar->ensureLayer().setCornerRadius(kCornerRadius);

    setUpEntries();
    auto weak = pf::weakSelf(this);
    if (auto avatar = headImg()) {
        // Entering and leaving this area arrives at mouseEntered and mouseExited of this
        // controller, held weakly as the owner. The rectangle is the avatar's bounds at this
        // moment.
        m_headArea = pf::ui::TrackingArea::create(
            avatar->bounds(), pf::ui::trackingMouseEnteredAndExited | pf::ui::trackingActiveInKeyWindow,
            weak);
        avatar->addTrackingArea(m_headArea);
    }
    m_languageObserver = pf::NotificationCenter::defaultCenter().addObserver(
        kChangeLanguageNotification, nullptr, [weak](const pf::Notification&) {
            if (auto profile = weak.lock()) profile->changeLanguage();
        });
    changeLanguage();
    // The values go in before allRxActions subscribes, so the current text that skip(1) drops
    // there is the stored name.
    setUserInfo();
    allRxActions();
}

void UserInfoWC::setUpEntries() {
    // Each chooseBlock copies this small helper. The entries live in the window this controller
    // owns, so a strong capture would keep both alive for good.
    auto self = [weak = pf::weakSelf(this)] { return weak.lock(); };
    // Both the self-service and the change-password entries turn their titles blue under the
    // pointer; the sign-out entry stays red and shows no arrow.
    if (auto entry = selfServerView()) {
        entry->title()->setTextColor(hoverStyle::kTextDark);
        entry->type = UserInfoButonTypes::selfServer;
        entry->chooseBlock = [self] {
            if (auto profile = self()) profile->openSelfService();
        };
    }
    if (auto entry = changePasswordView()) {
        entry->title()->setTextColor(hoverStyle::kTextDark);
        entry->type = UserInfoButonTypes::selfServer;
        entry->chooseBlock = [self] {
            if (auto profile = self()) profile->openChangePassword();
        };
    }
    if (auto entry = logOutView()) {
        entry->title()->setTextColor(kSignOutRed);
        if (auto arrow = entry->rightImg()) arrow->setHidden(true);
        entry->chooseBlock = [self] {
            if (auto profile = self()) profile->askToSignOut();
        };
    }
}

// Must run once per window: a second call would add a second set of subscriptions to the bag, and
// one Enter would then send the rename twice.
void UserInfoWC::allRxActions() {
    auto weak = pf::weakSelf(this);
    kpsdk::shared()
        .rx()
        .uploadUserImageComplete()
        .subscribe([weak](const std::string& path) {
            if (auto self = weak.lock()) self->showAvatar(path);
        })
        .disposed(m_disposeBag);
    pf::rx::onTap(changeNameBtn(), weak, m_disposeBag, &UserInfoWC::startRename);
    pf::rx::onTap(changeHeadImgBtn(), m_disposeBag, [] {
        // The avatar window comes from the window registry, which can fail; the failure is logged
        // and the click has no other effect.
        auto head = windowCenter::shared().get(windowCenter::Window::headWindow);
        if (!head) return DDlogWrapper::info("changeHeadImgBtn: no avatar window: " + head.error().message);
        if (auto shown = head.value()->window()) shown->makeKeyAndOrderFront();
    });
    if (auto name = disPlayNameTF()) {
        // The current text comes first; only a person's edits are filtered.
        pf::rx::text(*name)
            .skip(1)
            .subscribe([weak](const std::string& typed) {
                if (auto self = weak.lock()) self->filterName(typed);
            })
            .disposed(m_disposeBag);
        // Enter is one of two ways to commit a rename; the other is mouseDown.
        pf::rx::enter(*name)
            .subscribe([weak](pf::rx::Unit) {
                if (auto self = weak.lock()) self->changeNameAction();
            })
            .disposed(m_disposeBag);
    }
}

// Touches captions and entry titles only, so a language change during a rename leaves the typed
// name alone.
void UserInfoWC::changeLanguage() {
    setValue(cellPhoneLb(), homeTexts::text("cellphone"));
    setValue(telePhoneLb(), homeTexts::text("telephone"));
    setValue(mailLb(), homeTexts::text("mail"));
    setValue(departmentLb(), homeTexts::text("department"));
    setValue(companyLb(), homeTexts::text("company"));
    setValue(titleLb(), homeTexts::text("title"));
    if (auto entry = selfServerView()) setValue(entry->title(), homeTexts::text("selfService"));
    if (auto entry = changePasswordView()) setValue(entry->title(), homeTexts::text("changepassword"));
    if (auto entry = logOutView()) setValue(entry->title(), homeTexts::text("loginout"));
}

// Shows the saved parameters afresh. Text typed but not yet committed is overwritten by the stored
// name, and the field goes back to read-only.
void UserInfoWC::setUserInfo() {
    (void)window(); // the outlets exist once the window is loaded
    setValue(disPlayNameTF(), Parameter::getParameterWithString(Parameter::userDisplayName));
    setValue(accoutLb(), Parameter::getParameterWithString(Parameter::username));
    setValue(cellPhoneValue(), Parameter::getParameterWithString(Parameter::userCellphone));
    setValue(telePhoneValue(), Parameter::getParameterWithString(Parameter::userTelephone));
    setValue(mailValue(), Parameter::getParameterWithString(Parameter::userEmail));
    setValue(departmentValue(), Parameter::getParameterWithString(Parameter::dept));
    setValue(companyValue(), Parameter::getParameterWithString(Parameter::org));
    if (auto name = disPlayNameTF()) {
        name->setEditable(false);
        // An editor exists only while the field is being edited; the empty range at the start
        // removes a selection left from that.
        if (auto editor = name->currentEditor()) editor->setSelectedRange({0, 0});
    }
    // Three saved permissions decide what is offered: the self-service entry, the password entry
    // and the rename button are each hidden when theirs is false.
    if (auto entry = selfServerView())
        entry->setHidden(!Parameter::getParameterWithBool(Parameter::visitSelfServicePortal));
    if (auto entry = changePasswordView())
        entry->setHidden(!Parameter::getParameterWithBool(Parameter::passwordChangeEnabled));
    if (auto rename = changeNameBtn())
        rename->setHidden(!Parameter::getParameterWithBool(Parameter::sitenameIsChangeable));
    showAvatar(toolsFile::getDocumentsFailePath() + "/" + kAvatarFile);
}

// Serves both the saved avatar file and the path reported after an upload. A missing or empty file
// gives the default avatar, while a non-empty file that does not load as an image clears the view.
void UserInfoWC::showAvatar(const std::string& path) {
    auto avatar = headImg();
    if (!avatar) return;
    if (!holdsPicture(path)) return avatar->setImage(pf::ui::Image::named(kDefaultAvatar));
    auto picture = pf::ui::Image::fromFile(path);
    avatar->setImage(picture.ok() ? picture.value() : nullptr);
}

void UserInfoWC::startRename() {
    auto name = disPlayNameTF();
    if (!name) return;
    // Editing is enabled before the focus moves, because a read-only field would not open an
    // editor for typing. mouseDown later reads this flag to know that a rename is under way.
    name->setEditable(true);
    if (auto own = window()) own->makeFirstResponder(name);
}

void UserInfoWC::filterName(const std::string& typed) {
    auto name = disPlayNameTF();
    if (!name) return;
    const std::string kept = cleanDisplayName(typed);
    // Written back only when cleaning changed something, so acceptable typing is not replaced
    // under the person's hands, and a change event caused by the write finds nothing left to do.
    if (kept != name->stringValue()) name->setStringValue(kept);
}

void UserInfoWC::changeNameAction() {
    auto name = disPlayNameTF();
    if (!name) return;
    const std::string wanted = name->stringValue();
    // all_of is true for an empty range, so both "" and "   " stop here: nothing is sent and the
    // field stays editable. Only the space character counts, and a name such as " Ann " goes on
    // with its spaces.
    if (std::all_of(wanted.begin(), wanted.end(), [](char c) { return c == ' '; })) return;
    // The service is asked before anything is saved. After a refusal the stored name is still the
    // old one, which is why it can be read back here; the field remains editable for another try.
    if (kpsdk::shared().kp_changeDisplayName(wanted) != KPSdkCode::kSuccess) {
        // The service kept the old name: show it again rather than a name nobody else sees.
        name->setStringValue(Parameter::getParameterWithString(Parameter::userDisplayName));
        ProgressHUD::show(homeTexts::text("changename_failed"), "", ProgressHUDMode::info,
                          ProgressHUDStyle::dark, ProgressHUDMaskType::clear, ProgressHUDPosition::center,
                          true);
        return;
    }
    // Saved only after success, since setUserInfo and the refusal branch above both take the
    // stored name as the valid one.
    Parameter::saveParameterWithString(wanted, Parameter::userDisplayName);
    name->setEditable(false);
}

// Overlay and button are shown together and hidden together in mouseExited; the button is hidden
// otherwise, so the avatar can be clicked only under the pointer.
void UserInfoWC::mouseEntered(const pf::ui::Event&) {
    if (auto overlay = toastBg()) overlay->setHidden(false);
    if (auto changeHead = changeHeadImgBtn()) changeHead->setHidden(false);
}

void UserInfoWC::mouseExited(const pf::ui::Event&) {
    if (auto overlay = toastBg()) overlay->setHidden(true);
    if (auto changeHead = changeHeadImgBtn()) changeHead->setHidden(true);
}

// A click that reaches the controller commits a rename in progress. Without an editable name field
// it does nothing, so ordinary clicks never send a name.
void UserInfoWC::mouseDown(const pf::ui::Event&) {
    auto name = disPlayNameTF();
    auto own = window();
    if (!name || !own || !name->isEditable()) return;
    const auto first = own->firstResponder();
    const auto editor = name->currentEditor();
    // While a field is edited the focus belongs to its editor, not to the field, so the editor is
    // what gets compared. The cast brings both pointers to the same base type before their
    // addresses are compared.
    const bool focused = first && editor && first.get() == static_cast<pf::ui::Responder*>(editor.get());
    // Commits when the name's editor has the focus, or when there is neither a focus nor an editor
    // left. If another control has the focus, the click leaves the rename open.
    if (focused || (!first && !editor)) changeNameAction();
}
