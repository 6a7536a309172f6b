// InCallTiles: the in-call view's nine remote tiles and its content tile, the local layout mode,
// the current layout with its sites and muted names, and the gallery's paging. It makes the
// tiles while the view loads and hands their video views to the media SDK, places them through
// TileGeometry, applies the layout, speaker, site and page indications (the indications take
// effect on the main queue after work already queued, in delivery order), and runs the layout,
// selection and page commands. It draws into its own views and asks its delegate (the in-call
// view) for the hold, the mode, notices and the transfer banner. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/video/TileGeometry.h"
#include "app/video/VideoController.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/kpsdk/KPLayoutObjects.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

// What the tiles ask of the other parts of the in-call view.
class InCallTilesDelegate {
public:
    virtual ~InCallTilesDelegate() = default;
    virtual bool isOnHold() const = 0;
    virtual bool isAudioOnly() const = 0;
    // The in-view notice of `key` for `seconds`.
    virtual void showNotice(std::string_view key, std::int64_t seconds) = 0;
    // A layout came: the transfer banner, when it shows, goes.
    virtual void hideTransferBanner() = 0;
};

class InCallTiles : public std::enable_shared_from_this<InCallTiles> {
public:
    // The views the tiles draw into (the window owns them).
    struct Views {
        std::weak_ptr<pf::ui::View> videoBg; // the video area, which holds the tiles
        std::weak_ptr<pf::ui::TextField> waterMarkLb;
        std::weak_ptr<pf::ui::View> speakerView; // the speaker caption and its text
        std::weak_ptr<pf::ui::TextField> speakerNameLb;
        std::weak_ptr<QNSTAnswerButton> videoLayoutBtn;
        std::weak_ptr<pf::ui::Button> cancelVideo;
        std::weak_ptr<pf::ui::Button> leftPageBtn; // the gallery's paging
        std::weak_ptr<pf::ui::Button> rightPageBtn;
        std::weak_ptr<pf::ui::View> pageNumberView;
        std::weak_ptr<pf::ui::TextField> pageNumberValue;
    };

    static std::shared_ptr<InCallTiles> create();
    // The views to draw into and the delegate, once the scene has made the views.
    void connect(Views views, std::weak_ptr<InCallTilesDelegate> delegate);

    // ---- Loading ----
    // The state between calls at set-up: no tiles or muted names yet, the main venue, and a new
    // hidden content tile of `frame`.
    void setUp(const pf::ui::Rect& frame);
    // The nine remote tiles, in creation order, in the video area with the content tile above.
    void addVideoWindow();
    // Hands the nine tile views and the content tile's view to the SDK (setVideo).
    void setVideo();
    // The tiles' views appear with the in-call view: each applies the stored name size.
    void viewWillAppear();

    // ---- Placement ----
    // The sites of a new layout: tile i takes site i, then every tile is placed (setLayoutMode:).
    void setLayoutMode(const std::vector<std::shared_ptr<KPSite>>& sites);
    // The tiles placed again for the current sites, as a new layout would place them.
    void relayout() { setLayoutMode(m_siteInfoArr); }
    // The placement of a layout pass of the view (viewDidLayout).
    void layoutPass();
    // The nine tile views handed to the engine again.
    void handOverTiles();
    // Every tile of zero size, as between calls.
    void clearTileFrames();
    // Nothing of the call that ended stays for the next: no tile names anyone or shows a mark,
    // the small-video window's tiles neither, and the engine renders into the nine tiles again.
    void forgetCall();
    // The SDK asked for the layout beside content (mode 1), or for the speaker layout (mode 0).
    void requestContentLayout();
    void requestSpeakerLayout();

    // ---- The content tile ----
    // Remote content shown in the content tile, named after its sender.
    void showContent(const std::string& senderName);
    void hideContent();

    // ---- Indications ----
    void onLayoutIndication(std::shared_ptr<KPLayoutIndication> indication);
    void onLayoutSpeakerIndication(std::shared_ptr<KPLayoutSpeakerIndication> indication);
    void onLayoutSiteIndication(std::shared_ptr<KPSite> site);
    void onPageInfo(std::shared_ptr<KPPageInfo> info);
    // The page buttons and the page number as the stored page information and the view allow.
    void changePageInfo();
    // The page buttons and the page number hidden (on hold, audio only, outside the main venue).
    void hidePaging();
    // The meeting's speaker caption and page arrows taken down at its end.
    void hideCallControls();

    // ---- Commands ----
    // The layout button: outside the main venue a notice; with content shown the local mode
    // flips between lecture and gallery; otherwise the SDK is asked for the next layout.
    void switchLayout();
    // The selection cancelled: the SDK is asked for the current mode's layout again.
    void cancelSelection();
    // One page back (-1) or forward (1) within the stored page information.
    void turnPage(int step);
    // A click in the lecture layout points the working tile at the first tile.
    void pointAtLecturer();

    // ---- State ----
    const std::vector<std::shared_ptr<VideoController>>& remoteList() const { return m_remoteList; }
    // The tiles' video views in creation order, as handed to the SDK; the tiles keep them alive.
    const std::array<void*, tilegeometry::kTileCount>& remoteArr() const { return m_remoteArr; }
    const std::shared_ptr<VideoController>& remotVideoController() const { return m_remotVideoController; }
    const std::shared_ptr<VideoController>& contentWindow() const { return m_contentWindow; }
    const std::vector<std::shared_ptr<KPSite>>& siteInfoArr() const { return m_siteInfoArr; }
    const std::vector<std::string>& muteArr() const { return m_muteArr; }
    // ui_layoutMode: tilegeometry's kSpeakerMode, kGalleryMode or kLectureMode.
    std::uint64_t layoutMode() const { return m_layoutMode; }
    bool isSetRemote() const { return m_isSetRemote; }
    bool isMainVenue() const { return m_isMainVenue; }
    const std::shared_ptr<KPPageInfo>& pageInfo() const { return m_pageInfo; }
    const std::shared_ptr<KPLayoutIndication>& layoutIndication() const { return m_layoutIndication; }

    // Tests put the layout state where no event of the SDK would.
    void setLayoutModeForTesting(std::uint64_t mode) { m_layoutMode = mode; }
    void setIsSetRemoteForTesting(bool handedOver) { m_isSetRemote = handedOver; }
    void setIsMainVenueForTesting(bool mainVenue) { m_isMainVenue = mainVenue; }
    void setPageInfoForTesting(std::shared_ptr<KPPageInfo> info) { m_pageInfo = std::move(info); }

private:
    InCallTiles() = default;
    std::shared_ptr<InCallTilesDelegate> delegate() const { return m_delegate.lock(); }
    void placementPass(tilegeometry::SmallWindowCall call, bool fromNewLayout);
    void applyLayoutIndication(const std::shared_ptr<KPLayoutIndication>& indication);
    void recordMutes(const KPLayoutIndication& indication);
    void applyLayoutMode(const KPLayoutIndication& indication);
    void applySiteIndication(const KPSite& site);
    void markSpeaker(std::uint32_t speakerIndex);
    void showSpeakerCaption(const std::optional<std::string>& speaker);
    bool inVideoMode() const;
    bool isOnHold() const;

    Views m_views;
    std::weak_ptr<InCallTilesDelegate> m_delegate; // the in-call view, which owns this part
    std::array<void*, tilegeometry::kTileCount> m_remoteArr{};
    std::vector<std::shared_ptr<VideoController>> m_remoteList; // display order
    std::shared_ptr<VideoController> m_remotVideoController;    // the working tile
    std::shared_ptr<VideoController> m_contentWindow;
    std::vector<std::shared_ptr<KPSite>> m_siteInfoArr;
    std::vector<std::string> m_muteArr;
    std::uint64_t m_layoutMode = tilegeometry::kSpeakerMode;
    bool m_isSetRemote = false;
    bool m_isMainVenue = false;
    std::shared_ptr<KPPageInfo> m_pageInfo;
    std::shared_ptr<KPLayoutIndication> m_layoutIndication;
};
