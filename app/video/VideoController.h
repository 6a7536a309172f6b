// VideoController: one video tile of the in-call view: the view the media SDK renders a
// participant (or the received content) into, with the participant's name on a dark label and a
// microphone-muted mark over it. The in-call view makes nine remote tiles and one content tile
// and keeps them for its own life; it hands the tiles' videoView handles to the SDK, places the
// tiles and sets their names and marks. The tile marks itself as the active speaker and sizes
// its name from the setting "nameFontSize". Its nib "VideoController" is built in code.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

// The kind of a tile, fixed when it is made.
enum class VideoTileType : std::uint64_t { remote = 1, content = 2 };

// Observed by every tile; the object goes in the userInfo under kChangeNameFontSizeObjectKey.
inline constexpr const char* kChangeNameFontSizeNotification = "changeNameFontSize";
inline constexpr const char* kChangeNameFontSizeObjectKey = "object";

class VideoController : public pf::ui::ViewController {
public:
    static constexpr const char* kNibName = "VideoController";

    // initWithViewAndType:viewFrame:. The tile's view is loaded at once with `frame`.
    static std::shared_ptr<VideoController> create(VideoTileType type, pf::ui::Rect frame);
    // Registers the nib "VideoController": the video view filling the tile, the name label on
    // its background at the bottom left and the muted mark beside it.
    static void registerNib();

    VideoTileType kpVideoType() const { return m_kpVideoType; }

    // Starts observing "changeNameFontSize".
    void viewDidLoad() override;
    // Applies the stored name size; an empty setting keeps the nib's font.
    void viewWillAppear() override;
    // The notice's object as text; the size rule, with an empty text giving the largest size.
    void changeNameFont(const pf::Notification& notification);

    void setActiveSpeaker();
    void setNormolSpeaker();
    // Runs hiddenLocaVideoBlock when set, then hides the tile's view.
    void hiddenViewAction();

    // The name size of a setting: "0" 10 pt, "0.5" 14 pt, any other text 18 pt.
    static double nameFontSize(const std::string& setting);

    // Outlets, set by the nib.
    std::shared_ptr<pf::ui::View> videoView() const { return m_videoView.lock(); }
    std::shared_ptr<pf::ui::ImageView> muteBg() const { return m_muteBg.lock(); }
    std::shared_ptr<pf::ui::TextField> userName() const { return m_userName.lock(); }
    std::shared_ptr<pf::ui::View> userBg() const { return m_userBg.lock(); }
    std::shared_ptr<pf::ui::LayoutConstraint> nameConstraint() const { return m_nameConstraint.lock(); }
    void setVideoView(std::weak_ptr<pf::ui::View> view) { m_videoView = std::move(view); }
    void setMuteBg(std::weak_ptr<pf::ui::ImageView> view) { m_muteBg = std::move(view); }
    void setUserName(std::weak_ptr<pf::ui::TextField> field) { m_userName = std::move(field); }
    void setUserBg(std::weak_ptr<pf::ui::View> view) { m_userBg = std::move(view); }
    void setNameConstraint(std::weak_ptr<pf::ui::LayoutConstraint> c) { m_nameConstraint = std::move(c); }

    const std::function<void()>& hiddenLocaVideoBlock() const { return m_hiddenLocaVideoBlock; }
    void setHiddenLocaVideoBlock(std::function<void()> block) { m_hiddenLocaVideoBlock = std::move(block); }

    double videoWidth = 0; // kept as declared; nothing uses them
    double videoHeight = 0;

protected:
    explicit VideoController(VideoTileType type) : pf::ui::ViewController(kNibName), m_kpVideoType(type) {}

private:
    void applySpeakerLook(pf::ui::Color border);

    VideoTileType m_kpVideoType = VideoTileType::remote;
    std::weak_ptr<pf::ui::View> m_videoView;
    std::function<void()> m_hiddenLocaVideoBlock;
    std::weak_ptr<pf::ui::ImageView> m_muteBg;
    std::weak_ptr<pf::ui::TextField> m_userName;
    std::weak_ptr<pf::ui::View> m_userBg;
    std::weak_ptr<pf::ui::LayoutConstraint> m_nameConstraint;
    std::unique_ptr<pf::ObserverToken> m_fontObserver;
};
