// VideoController: the tile's nib, name size and speaker look.
#include "app/video/VideoController.h"

#include <cstdio>
#include <cstdlib>

#include "app/core/Parameter.h"
#include "app/widgets/AppKitCategories.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"

namespace {

const pf::ui::Color kTileBackground = pf::ui::Color::rgb255(49, 49, 49);
const pf::ui::Color kNameBackground = pf::ui::Color::rgb255(28, 30, 32);
const pf::ui::Color kSpeakerBorder = pf::ui::Color::rgb(1, 174.0 / 255, 0);
constexpr double kNameHeight = 20;
constexpr double kNibWidth = 320;
constexpr double kNibHeight = 180;

// The text a notice's object reads as: a text itself; a number in its shortest decimal form; a
// Boolean as 1 or 0; nothing as the empty text; anything else by its kind.
std::string describe(const pf::Value& object) {
    if (const auto* text = object.asString()) return *text;
    // A Boolean false reads as "0" and so gives a 10 pt name; true reads as "1", which matches no
    // listed size and gives 18 pt.
    if (object.isBool()) return *object.asBool() ? "1" : "0";
    if (object.isInteger()) return std::to_string(*object.asInteger());
    if (object.isReal()) {
        char buffer[32] = "";
        // Tries 1 to 17 significant digits and stops at the first text that parses back to the
        // same number; 17 are enough for any finite double. 0.5 stops at one digit as "0.5", which
        // nameFontSize matches, while a fixed format such as "0.500000" would fall through to 18
        // pt.
        for (int digits = 1; digits <= 17; ++digits) {
            std::snprintf(buffer, sizeof buffer, "%.*g", digits, *object.asReal());
            if (std::strtod(buffer, nullptr) == *object.asReal()) break;
        }
        return buffer;
    }
    if (object.isNull()) return {};
    return pf::typeName(object.type());
}

} // namespace

std::shared_ptr<VideoController> VideoController::create(VideoTileType type, pf::ui::Rect frame) {
    // The constructor is protected, so std::make_shared cannot reach it.
    std::shared_ptr<VideoController> tile(new VideoController(type));
    // Asking for the view loads the nib, which sets the outlets; this has to come before userBg()
    // is read below.
    auto view = tile->view();
    view->setFrame(frame);
    setBackgroundColor(*view, kTileBackground);
    if (auto background = tile->userBg()) {
        setBackgroundColor(*background, kNameBackground, 1);
        background->layer()->setCornerRadius(2);
    }
    return tile;
}

void VideoController::registerNib() {
    pf::ui::Nib::registerNib(kNibName, [](pf::ui::Responder& owner) {
        // Null when the owner is of another class; the views are then still built and returned,
        // but no outlets are set.
        auto* tile = dynamic_cast<VideoController*>(&owner);
        auto root = pf::ui::View::create({0, 0, kNibWidth, kNibHeight});
        root->setIdentifier("videoTile");
        // The video fills the tile and follows its size; the name stays at the bottom left.
        auto video = pf::ui::View::create(root->bounds());
        video->setIdentifier("videoView");
        video->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeHeight);
        auto mute = pf::ui::ImageView::create({5, 4, 14, 14});
        mute->setIdentifier("muteBg");
        mute->setHidden(true);
        // Two points taller than the label, which starts at y = 1, so one point stays free above
        // and below the name.
        auto background = pf::ui::View::create({0, 0, 160, kNameHeight + 2});
        background->setIdentifier("userBg");
        auto name = pf::ui::TextField::label("", {5, 1, 150, kNameHeight});
        name->setIdentifier("userName");
        name->setTextColor(pf::ui::Color::whiteColor());
        name->setFont(pf::ui::Font::systemFont(12));
        auto position = pf::ui::LayoutConstraint::create(5, "nameConstraint");
        background->addSubview(mute);
        background->addSubview(name);
        // The video goes in first so that the name's background, added after it, lies over the
        // picture.
        root->addSubview(video);
        root->addSubview(background);
        root->addConstraint(position);
        // The tile holds its outlets weakly: the view tree under root keeps them alive, so a view
        // left out of the tree would be gone once this builder returns.
        if (tile) {
            tile->setVideoView(video);
            tile->setMuteBg(mute);
            tile->setUserName(name);
            tile->setUserBg(background);
            tile->setNameConstraint(position);
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{root};
    });
}

void VideoController::viewDidLoad() {
    pf::ui::ViewController::viewDidLoad();
    // The tile owns the observer's token, so the block holds the tile weakly; a strong hold would
    // keep the tile alive through its own observer.
    auto weak = pf::weakSelf(this);
    m_fontObserver = pf::NotificationCenter::defaultCenter().addObserver(
        kChangeNameFontSizeNotification, nullptr, [weak](const pf::Notification& notification) {
            if (auto self = weak.lock()) self->changeNameFont(notification);
        });
}

void VideoController::viewWillAppear() {
    pf::ui::ViewController::viewWillAppear();
    const std::string setting = Parameter::getParameterWithString(Parameter::nameFontSize);
    if (setting.empty()) return;
    if (auto name = userName()) name->setFont(pf::ui::Font::systemFont(nameFontSize(setting)));
}

// The object may be a text or a number: the real 0.5 and the text "0.5" both give 14 pt, the
// integer 0 gives 10 pt.
void VideoController::changeNameFont(const pf::Notification& notification) {
    const std::string text = describe(notification.userInfo[kChangeNameFontSizeObjectKey]);
    if (auto name = userName()) name->setFont(pf::ui::Font::systemFont(nameFontSize(text)));
}

// Compares the text exactly, not its numeric value: "0.50" or "0.0" as a text gives 18 pt.
double VideoController::nameFontSize(const std::string& setting) {
    if (setting == "0") return 10;
    if (setting == "0.5") return 14;
    return 18;
}

void VideoController::setActiveSpeaker() {
    applySpeakerLook(kSpeakerBorder);
}

// Keeps the border one point wide but paints it black on the black background, so it can't be seen
// and only the colour differs from the active speaker's look.
void VideoController::setNormolSpeaker() {
    applySpeakerLook(pf::ui::Color::black());
}

void VideoController::applySpeakerLook(pf::ui::Color border) {
    auto video = videoView();
    if (!video) return;
    setBackgroundColor(*video, pf::ui::Color::black());
    video->layer()->setBorderWidth(1);
    video->layer()->setBorderColor(border);
}

void VideoController::hiddenViewAction() {
    if (m_hiddenLocaVideoBlock) m_hiddenLocaVideoBlock();
    view()->setHidden(true);
}
