// InCallTiles: the tiles made and handed over, the placement passes whose frames come from
// TileGeometry (this file only applies them), the layout, speaker, site and page indications,
// and the layout, selection and page commands.
#include "app/video/InCallTiles.h"

#include <algorithm>
#include <cstdio>

#include "app/bridge/ChatServicesSeam.h"
#include "app/bridge/kpsdk.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/StringExtensions.h"
#include "app/core/windowCenter.h"
#include "app/video/InCallViews.h"
#include "app/video/LocalVideoWC.h"
#include "app/widgets/OutletHelpers.h"
#include "platform/kpsdk/KPEngineObj.h"
#include "platform/ui/Image.h"

namespace {

using outlet::setHidden;

constexpr std::int64_t kNoticeSeconds = 2;

// Either kind of mute is enough, so the mark goes only when both fields are false.
bool muted(const KPSite& site) {
    return site.mic_muted || site.remote_muted;
}

// Null when the registry lookup fails, so callers test the result and skip the small window's
// part.
std::shared_ptr<LocalVideoWC> smallWindow() {
    auto found = windowCenter::shared().getLocalWC<LocalVideoWC>();
    return found.ok() ? found.value() : nullptr;
}

// Only asks the engine, starting at page 0 each time; m_layoutMode is left alone here and changes
// when the layout indication comes back.
void requestLayout(std::int32_t mode, std::int32_t maxType) {
    auto request = std::make_shared<KPLayoutRequest>();
    request->page = 0;
    request->mode = mode;
    request->max_type = maxType;
    request->max_resolution = 0;
    kpsdk::shared().kp_setLayout(request);
}

// The name strip of a tile that shows `site`.
void showSite(VideoController& tile, const KPSite& site, bool writeEmptyName) {
    const bool isMuted = muted(site);
    setHidden(tile.userBg(), false);
    setHidden(tile.userName(), false);
    setHidden(tile.muteBg(), !isMuted);
    // The name moves from 5 to 20 to leave room for the muted mark, and back when the mark is
    // hidden.
    if (auto constraint = tile.nameConstraint()) constraint->setConstant(isMuted ? 20 : 5);
    const std::string name = site.name.value_or(std::string());
    // A layout indication passes true, so an empty name wipes the former one. A site indication
    // passes false, so an event without a name keeps the name already shown.
    if (auto field = tile.userName(); field && (writeEmptyName || !name.empty())) field->setStringValue(name);
}

// A site is matched to a tile by the address of the view the engine renders into, not by name or
// index. A tile without a video view belongs to no site.
bool belongs(const VideoController& tile, const KPSite& site) {
    auto video = tile.videoView();
    return video && video.get() == site.window;
}

bool belongsToAny(const VideoController& tile, const std::vector<std::shared_ptr<KPSite>>& sites) {
    return std::any_of(sites.begin(), sites.end(),
                       [&](const std::shared_ptr<KPSite>& site) { return site && belongs(tile, *site); });
}

// A tile that shows no one: no name strip and no muted mark.
void showNoOne(VideoController& tile) {
    setHidden(tile.userBg(), true);
    setHidden(tile.userName(), true);
    setHidden(tile.muteBg(), true);
    if (auto field = tile.userName()) field->setStringValue("");
    // The same value showSite uses without a muted mark.
    if (auto constraint = tile.nameConstraint()) constraint->setConstant(5);
}

} // namespace

std::shared_ptr<InCallTiles> InCallTiles::create() {
    return std::shared_ptr<InCallTiles>(new InCallTiles());
}

void InCallTiles::connect(Views views, std::weak_ptr<InCallTilesDelegate> delegate) {
    m_views = std::move(views);
    m_delegate = std::move(delegate);
}

// ---- Loading ----

void InCallTiles::setUp(const pf::ui::Rect& frame) {
    // Paging and switching are allowed until a layout indication says otherwise.
    m_isMainVenue = true;
    m_muteArr.clear();
    // addVideoWindow appends, so the list has to be empty before it runs; otherwise a second load
    // would leave tiles of the first in it.
    m_remoteList.clear();
    // Made here because addVideoWindow and setVideo use the content tile without a test, so setUp
    // must come before both. It stays hidden until showContent.
    m_contentWindow = VideoController::create(VideoTileType::content, frame);
    m_contentWindow->view()->setHidden(true);
}

void InCallTiles::addVideoWindow() {
    auto video = m_views.videoBg.lock();
    for (std::size_t i = 0; i < tilegeometry::kTileCount; ++i) {
        // The frame is only a start value, tile 3 at x 300 with no size; placementPass gives the
        // real ones.
        m_remotVideoController =
            VideoController::create(VideoTileType::remote, {100.0 * static_cast<double>(i), 100, 0, 0});
        if (video) video->addSubview(m_remotVideoController->view());
        // These are raw pointers to views whose controllers m_remoteList holds. The array keeps
        // the order of creation while setLayoutMode reorders the list, so the engine's windows
        // stay the same when tiles change places.
        m_remoteArr[i] = m_remotVideoController->videoView().get();
        m_remoteList.push_back(m_remotVideoController);
    }
    // Added after the remote tiles, so it comes later in the order of subviews.
    if (video) video->addSubview(m_contentWindow->view());
}

// Needs the array filled by addVideoWindow. m_isSetRemote records that the engine has the nine
// tiles, which lets applyLayoutMode skip handing them over again.
void InCallTiles::setVideo() {
    m_isSetRemote = true;
    DDlogWrapper::info("[Info] 10031 Set Remot Video Window");
    auto& sdk = kpsdk::shared();
    sdk.kp_setRemoteVideoWindows(m_remoteArr.data(), tilegeometry::kTileCount);
    sdk.kp_setRemoteContentWindow(m_contentWindow->videoView().get());
}

void InCallTiles::viewWillAppear() {
    for (const auto& tile : m_remoteList)
        tile->viewWillAppear();
    if (m_contentWindow) m_contentWindow->viewWillAppear();
}

// ---- Placement ----

// Straight to the engine object, as the load does.
void InCallTiles::handOverTiles() {
    // Without an engine object nothing happens. m_isSetRemote is not touched here, so the callers
    // in this class that rely on it set it themselves.
    if (auto engine = kpsdk::shared().getKPEngine())
        engine->setRemoteVideoWindow(m_remoteArr.data(), tilegeometry::kTileCount);
}

// One placement pass: the small-window call and the frames of every tile.
void InCallTiles::placementPass(tilegeometry::SmallWindowCall call, bool fromNewLayout) {
    // Without the video area there are no bounds to place into, and the pass is dropped, the
    // small-window call included.
    auto video = m_views.videoBg.lock();
    if (!video) return;
    const pf::ui::Rect area = video->bounds();
    const tilegeometry::Placement placed = tilegeometry::place(
        {BoolClass::getIsReceivedContent(), m_layoutMode, m_siteInfoArr.size(), area.width(), area.height()});
    // The small window is looked up only when the call needs it.
    auto small = call == tilegeometry::SmallWindowCall::none ? nullptr : smallWindow();
    for (std::size_t i = 0; i < m_remoteList.size(); ++i) {
        m_remotVideoController = m_remoteList[i];
        // This sits inside the loop, so the call is repeated for each tile and is not made at all
        // while the list is empty.
        if (small) {
            if (call == tilegeometry::SmallWindowCall::gallery)
                small->setGalleryMode();
            else
                small->setVideo(m_remoteList, call == tilegeometry::SmallWindowCall::bindContent,
                                m_layoutIndication);
        }
        // Only a new lecture layout clears the mark, so that the next gallery or speaker layout
        // hands the tiles over again. A mere resize leaves it alone.
        if (fromNewLayout && m_layoutMode == tilegeometry::kLectureMode) m_isSetRemote = false;
        if (placed.content && m_contentWindow) m_contentWindow->view()->setFrame(*placed.content);
        // A tile for which the geometry gives no frame keeps the frame it had.
        if (i < placed.tiles.size() && placed.tiles[i]) m_remoteList[i]->view()->setFrame(*placed.tiles[i]);
    }
}

// The pass for a resize: it reuses the sites and mode of the last layout and does not count as a
// new one, so m_isSetRemote stays as it is.
void InCallTiles::layoutPass() {
    placementPass(tilegeometry::smallWindowCallForResize(BoolClass::getIsReceivedContent(), m_layoutMode,
                                                         BoolClass::getIsShareScreene()),
                  false);
}

void InCallTiles::setLayoutMode(const std::vector<std::shared_ptr<KPSite>>& sites) {
    // Kept because placementPass takes the number of sites from here, also on later resizes.
    m_siteInfoArr = sites;
    // Tile i shows site i: the tile that renders a site moves to the site's place. A site past
    // the ninth has no place to move a tile to.
    for (std::size_t i = 0; i < m_siteInfoArr.size(); ++i) {
        // Say the sites are A, B and the tiles render B, A. For i = 0 the second tile renders A
        // and is swapped to the front; for i = 1 tile B is already in place and swaps with itself.
        // Only the list changes, not what each view renders.
        for (std::size_t j = 0; j < m_remoteList.size(); ++j) {
            m_remotVideoController = m_remoteList[j];
            // An empty site entry is skipped, and the bound on i keeps the swap inside the list.
            if (!m_siteInfoArr[i] || i >= m_remoteList.size()) continue;
            if (belongs(*m_remotVideoController, *m_siteInfoArr[i]))
                std::swap(m_remoteList[j], m_remoteList[i]);
        }
    }
    // Comes after the swaps, because frames are given out by position in the list.
    placementPass(tilegeometry::smallWindowCallForLayout(BoolClass::getIsReceivedContent(), m_layoutMode,
                                                         BoolClass::getIsShareScreene()),
                  true);
    // The page controls depend on the layout mode, so they are refreshed with every layout.
    changePageInfo();
}

void InCallTiles::requestContentLayout() {
    requestLayout(1, KPLayoutRequest::kContentType);
}

void InCallTiles::requestSpeakerLayout() {
    requestLayout(0, KPLayoutRequest::kSpeakerType);
}

// Takes the tiles out of sight without hiding or removing them, so the views given to the engine
// stay valid. The next placementPass sizes those that have a place.
void InCallTiles::clearTileFrames() {
    for (const auto& tile : m_remoteList)
        tile->view()->setFrame({0, 0, 0, 0});
}

// Clears what the last call left in the tiles, the mute list and the stored indications. The tile
// views themselves are kept for the next call.
void InCallTiles::forgetCall() {
    for (const auto& tile : m_remoteList) {
        showNoOne(*tile);
        tile->setNormolSpeaker();
    }
    if (m_contentWindow) showNoOne(*m_contentWindow);
    m_siteInfoArr.clear();
    m_muteArr.clear();
    m_layoutIndication.reset();
    // Without page information changePageInfo hides the page controls and turnPage does nothing,
    // until the next page event.
    m_pageInfo.reset();
    // The small-video window or a lecture layout may have taken the engine's remote videos; the
    // next call starts from the nine tiles, as the view did when it loaded.
    if (windowCenter::shared().isCreated(windowCenter::Window::localWC))
        if (auto small = smallWindow()) small->forgetCall();
    handOverTiles();
    // Set together with the hand-over, so that the next call's first gallery or speaker layout
    // does not repeat it.
    m_isSetRemote = true;
}

// ---- The content tile ----

void InCallTiles::showContent(const std::string& senderName) {
    if (!m_contentWindow) return;
    m_contentWindow->view()->setHidden(false);
    setHidden(m_contentWindow->userBg(), false);
    setHidden(m_contentWindow->userName(), false);
    // The content tile has no muted state: its mark is always shown and carries the content icon
    // instead.
    setHidden(m_contentWindow->muteBg(), false);
    // Wider than the 20 of a muted tile, to clear the content icon.
    if (auto constraint = m_contentWindow->nameConstraint()) constraint->setConstant(28);
    if (auto mark = m_contentWindow->muteBg()) mark->setImage(pf::ui::Image::named("contentIcon"));
    if (auto name = m_contentWindow->userName()) name->setStringValue(senderName + localized("share.name"));
}

// Hides the view only. The received-content flag belongs to the caller, who must clear it before
// the tiles are placed again.
void InCallTiles::hideContent() {
    if (m_contentWindow) m_contentWindow->view()->setHidden(true);
}

// ---- Indications ----

void InCallTiles::onLayoutIndication(std::shared_ptr<KPLayoutIndication> indication) {
    // Null is dropped before queueing, and the captured pointer keeps the indication alive until
    // it is applied.
    if (!indication) return;
    incall::later(*this, [indication](InCallTiles& tiles) { tiles.applyLayoutIndication(indication); });
}

void InCallTiles::onLayoutSpeakerIndication(std::shared_ptr<KPLayoutSpeakerIndication> indication) {
    if (!indication) return;
    incall::later(*this, [indication](InCallTiles& tiles) {
        tiles.showSpeakerCaption(indication->speaker_name);
        // The index counts positions in m_remoteList, which setLayoutMode keeps in the order of
        // the layout's sites.
        tiles.markSpeaker(indication->speaker_index);
    });
}

void InCallTiles::onLayoutSiteIndication(std::shared_ptr<KPSite> site) {
    if (!site) return;
    incall::later(*this, [site](InCallTiles& tiles) { tiles.applySiteIndication(*site); });
}

void InCallTiles::showSpeakerCaption(const std::optional<std::string>& speaker) {
    if (speaker && !speaker->empty()) {
        if (auto label = m_views.speakerNameLb.lock())
            label->setStringValue(*speaker + localized("video.isspeaking"));
    } else {
        setHidden(m_views.speakerView.lock(), true);
    }
}

void InCallTiles::markSpeaker(std::uint32_t speakerIndex) {
    for (std::size_t i = 0; i < m_remoteList.size(); ++i) {
        // An index beyond the list, such as 12 with nine tiles, matches none, and all tiles become
        // normal.
        if (i == speakerIndex)
            m_remoteList[i]->setActiveSpeaker();
        else
            m_remoteList[i]->setNormolSpeaker();
    }
}

// The muted names of the layout's sites, each named once, with a log line a site.
void InCallTiles::recordMutes(const KPLayoutIndication& indication) {
    auto small = smallWindow();
    for (const auto& site : indication.sites) {
        if (!site) continue;
        const std::string name = site->name.value_or(std::string());
        // The small window gets the display name the SDK holds, not the one in the site; the
        // site's name only has to be non-empty.
        if (!name.empty() && site->is_local && small)
            small->setLocalName(kpsdk::shared().kp_getDisplayName());
        // Removing the name first keeps it from being listed twice and also serves as the unmute.
        // Names are the key, so of two sites with the same name the later one decides.
        std::erase(m_muteArr, name);
        char line[512];
        if (muted(*site)) {
            m_muteArr.push_back(name);
            // snprintf cuts a long name to fit the 512 bytes and still ends the line with a null.
            std::snprintf(line, sizeof line, "[Info] user mute from device_id:%llu userName:%s",
                          static_cast<unsigned long long>(site->device_id), name.c_str());
        } else {
            std::snprintf(line, sizeof line, "[Info] user unmute from device_id:%llu userName:%s",
                          static_cast<unsigned long long>(site->device_id), name.c_str());
        }
        DDlogWrapper::info(line);
    }
}

void InCallTiles::applyLayoutIndication(const std::shared_ptr<KPLayoutIndication>& indication) {
    // Kept beyond this call because placementPass passes it to the small window, also on a resize.
    m_layoutIndication = indication;
    if (auto others = delegate()) others->hideTransferBanner();
    showSpeakerCaption(indication->speaker_name);
    // When the mode cannot be set, switchLayout only shows a notice, onPageInfo ignores events,
    // and the paging is hidden at once.
    m_isMainVenue = indication->mode_settable;
    if (m_isMainVenue) {
        DDlogWrapper::info("[Info] 10036 User receives a message to close the main venue");
    } else {
        DDlogWrapper::info("[Info] 10035 User receives the message to open the main venue");
        hidePaging();
    }
    recordMutes(*indication);
    for (const auto& site : indication->sites) {
        if (!site) continue;
        for (std::size_t i = 0; i < m_remoteList.size(); ++i) {
            auto& tile = *m_remoteList[i];
            // Passing true lets a site without a name clear the name left by whoever used the tile
            // before.
            if (belongs(tile, *site)) showSite(tile, *site, true);
            if (i == indication->speaker_index)
                tile.setActiveSpeaker();
            else
                tile.setNormolSpeaker();
        }
    }
    // A tile that no site of the layout renders into shows no one, not whom it showed before.
    if (!indication->sites.empty())
        for (const auto& tile : m_remoteList)
            if (!belongsToAny(*tile, indication->sites)) showNoOne(*tile);
    // Must come before setLayoutMode, whose placement and page controls read the m_layoutMode set
    // here.
    applyLayoutMode(*indication);
    if (auto small = smallWindow()) small->muteList(m_muteArr);
    setLayoutMode(indication->sites);
}

// The local layout mode and the layout button as the indication's mode and setting mode say;
// while content shows, mode and button stay. The gallery and speaker layouts take the tiles back.
void InCallTiles::applyLayoutMode(const KPLayoutIndication& indication) {
    // Read once, so that all branches below decide on the same value.
    const bool content = BoolClass::getIsReceivedContent();
    auto layoutButton = [&](std::uint64_t mode, const char* image) {
        if (content) return;
        m_layoutMode = mode;
        if (auto button = m_views.videoLayoutBtn.lock()) button->setImage(pf::ui::Image::named(image));
    };
    auto handOverOnce = [&] {
        // Indications can repeat the same layout; the mark keeps the windows from being handed
        // over each time.
        if (m_isSetRemote) return;
        handOverTiles();
        m_isSetRemote = true;
    };
    // Mode 1 wins over the setting mode: mode 1 with setting_mode 2 is gallery, mode 0 with
    // setting_mode 2 is lecture. Any other setting mode changes nothing.
    if (indication.mode == 1) {
        handOverOnce();
        layoutButton(tilegeometry::kGalleryMode, "icon_toolbar_gallery");
    } else if (indication.setting_mode == 0) {
        handOverOnce();
        layoutButton(tilegeometry::kSpeakerMode, "icon_toolbar_newlecture");
    } else if (indication.setting_mode == 2) {
        // Cleared even while content shows, so the next gallery or speaker layout takes the tiles
        // back.
        m_isSetRemote = false;
        layoutButton(tilegeometry::kLectureMode, "icon_toolbar_lecture");
    }
}

void InCallTiles::applySiteIndication(const KPSite& site) {
    const std::string name = site.name.value_or(std::string());
    if (site.is_local) {
        // The watermark takes the name even when it is empty, while the small window and the chat
        // below are told only of a non-empty one.
        if (auto watermark = m_views.waterMarkLb.lock()) watermark->setStringValue(name);
        auto small = smallWindow();
        if (small) small->localMute(muted(site));
        if (!name.empty()) {
            if (small) small->setLocalName(name);
            if (auto chat = seam::handler<ChatServicesSeam>("onLayoutSiteIndication:"))
                chat->changeUserDisplayName(name);
        }
    }
    // Passing false keeps the tile's present name when a mute change comes without one.
    for (const auto& tile : m_remoteList)
        if (belongs(*tile, site)) showSite(*tile, site, false);
}

// Without a delegate the call counts as video, and isOnHold as not held, so a missing delegate
// does not block paging.
bool InCallTiles::inVideoMode() const {
    auto others = delegate();
    return !others || !others->isAudioOnly();
}

bool InCallTiles::isOnHold() const {
    auto others = delegate();
    return others && others->isOnHold();
}

void InCallTiles::onPageInfo(std::shared_ptr<KPPageInfo> info) {
    // An event that is turned away here leaves the stored page information as it was, and turnPage
    // goes on using that.
    if (!info || !inVideoMode() || !m_isMainVenue || isOnHold()) return;
    m_pageInfo = info;
    changePageInfo();
    auto value = m_views.pageNumberValue.lock();
    // A single page needs neither buttons nor number; with more, the number reads like "2/5".
    if (info->pagesNumber == 1) {
        hidePaging();
        setHidden(value, true);
    } else {
        setHidden(value, false);
    }
    if (value)
        value->setStringValue(std::to_string(info->currentPage) + "/" + std::to_string(info->pagesNumber));
}

void InCallTiles::changePageInfo() {
    const bool offered =
        !isOnHold() && m_isMainVenue && inVideoMode() && m_layoutMode != tilegeometry::kLectureMode;
    // Also guards the pointer: when there is no page information the conditions below are decided
    // before m_pageInfo is read.
    const bool several = m_pageInfo && m_pageInfo->pagesNumber != 1;
    // On page 1 of 3 the left button is hidden and the right one shown; on page 2 both show; on
    // page 3 only the left. In lecture mode, on hold or in an audio call none of them shows.
    setHidden(m_views.leftPageBtn.lock(), !offered || !several || m_pageInfo->currentPage == 1);
    setHidden(m_views.rightPageBtn.lock(),
              !offered || !several || m_pageInfo->currentPage == m_pageInfo->pagesNumber);
    setHidden(m_views.pageNumberView.lock(), !offered || !several);
}

void InCallTiles::hidePaging() {
    setHidden(m_views.leftPageBtn.lock(), true);
    setHidden(m_views.rightPageBtn.lock(), true);
    setHidden(m_views.pageNumberView.lock(), true);
}

void InCallTiles::hideCallControls() {
    setHidden(m_views.leftPageBtn.lock(), true);
    setHidden(m_views.rightPageBtn.lock(), true);
    setHidden(m_views.speakerView.lock(), true);
}

// ---- Commands ----

void InCallTiles::switchLayout() {
    // While the venue does not let the mode be set, the user gets a notice and no request goes
    // out.
    if (!m_isMainVenue) {
        if (auto others = delegate()) others->showNotice("alert.openmainvenuemodel", kNoticeSeconds);
        return;
    }
    if (BoolClass::getIsReceivedContent()) { // content shown: switched here, not by the SDK
        // Only lecture and gallery alternate here: from speaker mode a press leads to lecture, and
        // the next one to gallery.
        if (m_layoutMode == tilegeometry::kLectureMode) {
            m_layoutMode = tilegeometry::kGalleryMode;
            m_isSetRemote = true;
            // Gallery needs the engine to draw into the nine tiles again, so they are handed over
            // before relayout places them.
            handOverTiles();
            if (auto button = m_views.videoLayoutBtn.lock())
                button->setImage(pf::ui::Image::named("icon_toolbar_newlecture"));
        } else {
            m_layoutMode = tilegeometry::kLectureMode;
            if (auto button = m_views.videoLayoutBtn.lock())
                button->setImage(pf::ui::Image::named("icon_toolbar_lecture"));
        }
        relayout();
        return;
    }
    // The answering layout indication sets the local mode.
    switch (m_layoutMode) {
    case tilegeometry::kLectureMode:
        requestLayout(0, KPLayoutRequest::kSpeakerType);
        break;
    case tilegeometry::kGalleryMode:
        requestLayout(2, KPLayoutRequest::kSpeakerType);
        break;
    case tilegeometry::kSpeakerMode:
        requestLayout(1, KPLayoutRequest::kGalleryType);
        setHidden(m_views.cancelVideo.lock(), true);
        break;
    default:
        break;
    }
}

// Asks for the present mode again, with the speaker type. The cast is needed because the request
// takes a 32-bit signed mode.
void InCallTiles::cancelSelection() {
    requestLayout(static_cast<std::int32_t>(m_layoutMode), KPLayoutRequest::kSpeakerType);
    setHidden(m_views.cancelVideo.lock(), true);
}

// Only the sign of step counts; a turn is one page whatever its size.
void InCallTiles::turnPage(int step) {
    const char* caller = step < 0 ? "leftPageBtn" : "rightBtn";
    auto fresh = kpsdk::shared().kp_getPageInfo();
    DDlogWrapper::info(std::string(caller) + " kp_getPageInfo");
    // The stored page information decides; before the first page event there is none.
    if (!fresh || !m_pageInfo) return;
    const std::int32_t current = m_pageInfo->currentPage;
    if (step < 0 && current != 0) (void)kpsdk::shared().kp_setPage(current - 1);
    // On the last page nothing is sent; on page 2 of 3 page 3 is asked for. m_pageInfo is not
    // advanced here but by the page event that follows.
    if (step > 0 && current != m_pageInfo->pagesNumber) (void)kpsdk::shared().kp_setPage(current + 1);
}

// The placement loops leave m_remotVideoController at the last tile they visited. In lecture mode
// this sets it back to the first, where setLayoutMode puts the tile of the first site.
void InCallTiles::pointAtLecturer() {
    if (m_layoutMode == tilegeometry::kLectureMode && !m_remoteList.empty())
        m_remotVideoController = m_remoteList[0];
}
