// LocalVideoWC: its nib, the bindings of the engine's remote videos, the tile labels and marks,
// and the paging strip.
#include "app/video/LocalVideoWC.h"

#include "app/bridge/kpsdk.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/StateHolders.h"
#include "app/core/windowCenter.h"
#include "app/video/SmallVideoPlacement.h"
#include "app/video/VideoHomeViewController.h"
#include "app/widgets/AppKitCategories.h"
#include "app/widgets/DialogParts.h"
#include "app/widgets/OutletHelpers.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/kpsdk/KPEngineObj.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace {

// The window: a top strip, the local tile, the four remote tiles two by two, the paging strip.
constexpr double kWidth = 240;
constexpr double kStripHeight = 30;
constexpr double kTopHeight = 24;
constexpr double kLocalHeight = 135;
// Two remote tiles share a row, so each is 240 / 2 = 120 wide.
constexpr double kRemoteWidth = kWidth / 2;
constexpr double kRemoteHeight = 68;
// Adds the bands up from the bottom: 30 + 2 * 68 + 135 + 24 = 325. The views in registerNib take
// their positions from the same constants, so a changed band height moves everything above it.
constexpr double kHeight = kStripHeight + 2 * kRemoteHeight + kLocalHeight + kTopHeight;

// Either flag alone is enough for the muted mark.
bool muted(const KPSite& site) {
    return site.mic_muted || site.remote_muted;
}

void setMark(RemoteVideo& tile, bool isMuted) {
    if (auto mark = tile.micImg())
        mark->setImage(
            pf::ui::Image::named(isMuted ? LocalVideoWC::kMutedImage : LocalVideoWC::kUnmutedImage));
}

// A remote tile that shows no one: no name and no microphone mark, as when it was made.
void showNoOne(RemoteVideo& tile) {
    if (auto name = tile.userName()) name->setStringValue("");
    if (auto mark = tile.micImg()) mark->setImage(nullptr);
}

} // namespace

using outlet::setHidden;

// The constructor is protected, so std::make_shared cannot reach it and the object is made with
// new here.
std::shared_ptr<LocalVideoWC> LocalVideoWC::create() {
    return std::shared_ptr<LocalVideoWC>(new LocalVideoWC());
}

LocalVideoWC::~LocalVideoWC() {
    // An empty bag ends the button subscriptions.
    m_disposeBag = pf::rx::DisposeBag();
}

// The builder makes the whole view tree in code and then hands the views to the controller. The
// controller's outlets are weak, so it is the tree under the returned window that keeps the views
// alive; a view left out of the tree would leave its outlet null.
void LocalVideoWC::registerNib() {
    RemoteVideo::registerNib();
    pf::ui::Nib::registerNib(kNibName, [](pf::ui::Responder& owner) {
        using dialogParts::ButtonRole;
        auto window = pf::ui::Window::create({0, 0, kWidth, kHeight}, pf::ui::styleBorderless);
        window->setIdentifier(kNibName);
        auto content = window->contentView();
        auto top = pf::ui::View::create({0, kHeight - kTopHeight, kWidth, kTopHeight});
        top->setIdentifier("topView");
        auto mini = dialogParts::button("miniBtn", {kWidth - 26, 2, 22, 20}, ButtonRole::secondary, "-");
        top->addSubview(mini);
        auto local = RemoteVideo::create({0, kHeight - kTopHeight - kLocalHeight, kWidth, kLocalHeight});
        local->setIdentifier("localVideoView");
        std::array<std::shared_ptr<RemoteVideo>, 4> remotes;
        for (std::size_t i = 0; i < remotes.size(); ++i) {
            // Tiles 0 and 1 form the upper row, 2 and 3 the lower, since y grows upwards. Tile 0
            // sits at (0, 98), tile 1 at (120, 98), tile 2 at (0, 30) and tile 3 at (120, 30). The
            // upper row ends at 98 + 68 = 166, where the local tile begins (325 - 24 - 135).
            const double x = (i % 2) * kRemoteWidth;
            const double y = kStripHeight + (i < 2 ? kRemoteHeight : 0);
            remotes[i] = RemoteVideo::create({x, y, kRemoteWidth, kRemoteHeight});
            remotes[i]->setIdentifier("remoteView" + std::to_string(i + 1));
        }
        auto bottom = pf::ui::View::create({0, 0, kWidth, kStripHeight});
        bottom->setIdentifier("bottomView");
        auto last = dialogParts::button("lastPageBtn", {8, 4, 40, 22}, ButtonRole::secondary, "<");
        auto number = dialogParts::label("pageNumValue", {70, 4, 100, 22});
        number->setAlignment(pf::ui::TextAlignment::center);
        auto next = dialogParts::button("nextPageBtn", {kWidth - 48, 4, 40, 22}, ButtonRole::secondary, ">");
        bottom->addSubview(last);
        bottom->addSubview(number);
        bottom->addSubview(next);
        content->addSubview(top);
        content->addSubview(local);
        for (const auto& remote : remotes)
            content->addSubview(remote);
        content->addSubview(bottom);
        // The outlets are set only when the nib's owner is this controller; for another owner the
        // window is still built and returned.
        if (auto* controller = dynamic_cast<LocalVideoWC*>(&owner)) {
            controller->m_topView = top;
            controller->m_localVideoView = local;
            for (std::size_t i = 0; i < remotes.size(); ++i)
                controller->m_remoteViews[i] = remotes[i];
            controller->m_bottomView = bottom;
            controller->m_miniBtn = mini;
            controller->m_lastPageBtn = last;
            controller->m_nextPageBtn = next;
            controller->m_pageNumValue = number;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{window};
    });
}

// The position given here is provisional: it is worked out with no in-call window and leaves
// m_placed false, so placeOnce can still move the window later.
void LocalVideoWC::windowDidLoad() {
    pf::ui::WindowController::windowDidLoad();
    if (auto own = window()) {
        own->setLevel(pf::ui::levelFloating);
        setBackgroundColor(*own->contentView(), pf::ui::Color::whiteColor());
        own->setMovableByWindowBackground(true);
        // Not at the screen's origin, where the in-call window's bottom bar starts.
        if (auto screen = pf::ui::Screen::mainScreen())
            own->setFrameOrigin(
                smallVideoPlacement::frameFor(own->frame().size, screen->visibleFrame(), nullptr).origin);
    }
    // Kept in the order of the outlets, because setVideo binds and hides the tiles by their index
    // in this list. The local tile is not in it.
    m_videoList.clear();
    for (const auto& remote : m_remoteViews)
        if (auto tile = remote.lock()) m_videoList.push_back(tile);
    // The subscriptions live in this object's own bag, so they are given a weak reference; a
    // strong one would keep the controller alive through itself.
    auto weak = pf::weakSelf(this);
    const std::pair<std::shared_ptr<QNSTAnswerButton>, std::function<void(LocalVideoWC&)>> actions[] = {
        {miniBtn(), [](LocalVideoWC& self) { self.minimise(); }},
        {lastPageBtn(), [](LocalVideoWC& self) { self.turnPage(-1); }},
        {nextPageBtn(), [](LocalVideoWC& self) { self.turnPage(+1); }},
    };
    for (const auto& [button, action] : actions)
        pf::rx::onTap(button, weak, m_disposeBag, action);
    setLocalVideo();
}

void LocalVideoWC::setLocalVideo() {
    // Asked for first, here and in the other entry points, so that the window is loaded and the
    // outlets and the tile list are filled before they are used.
    window();
    auto local = localVideoView();
    kpsdk::shared().kp_setLocalVideoWindow(local ? local->videoV().get() : nullptr);
    placeOnce();
}

// Each condition that fails returns with m_placed still false, so the next setLocalVideo tries
// again. The flag is set only when the in-call window is on screen and a main screen is known, and
// from then on the window is not moved from here.
void LocalVideoWC::placeOnce() {
    auto own = window();
    if (m_placed || !own || !own->isVisible()) return;
    auto& center = windowCenter::shared();
    if (!center.isCreated(windowCenter::Window::videoHomeWindow)) return;
    auto controller = center.get(windowCenter::Window::videoHomeWindow);
    auto inCall = controller.ok() && controller.value() ? controller.value()->window() : nullptr;
    if (!inCall || !inCall->isVisible()) return;
    auto screen = pf::ui::Screen::mainScreen();
    if (!screen) return;
    m_placed = true;
    own->setFrameOrigin(
        smallVideoPlacement::frameFor(own->frame().size, screen->visibleFrame(), inCall.get()).origin);
}

void LocalVideoWC::minimise() {
    if (BoolClass::getIsShareScreene()) return; // the window stays while the own screen is shared
    if (auto view = windowCenter::shared().getVideoViewWindow<VideoHomeViewController>();
        view.ok() && view.value())
        view.value()->hiddenLocal();
    if (auto own = window()) own->orderOut();
}

// The current page is read from the engine at each click, not from the strip's text. The step is
// not checked against the page range here: showPaging keeps to it by hiding the back button on
// page 1 and the forward button on the last page.
void LocalVideoWC::turnPage(int step) {
    // Without page information there is no page to turn to.
    if (!m_hasPageInfo) return;
    auto& sdk = kpsdk::shared();
    auto info = sdk.kp_getPageInfo();
    if (!info) return;
    sdk.kp_setPage(static_cast<std::int64_t>(info->currentPage) + step);
}

void LocalVideoWC::hidePaging() {
    setHidden(lastPageBtn(), true);
    setHidden(nextPageBtn(), true);
    setHidden(pageNumValue(), true);
    setHidden(bottomView(), true);
}

// With `galleryTest` a page event that arrives in gallery mode cannot bring the strip back;
// setVideo passes false, having just left that mode. A single page needs no strip. For page 1 of 3
// the text is "1/3", with the forward button shown and the back button hidden.
void LocalVideoWC::showPaging(const KPPageInfo& info, bool galleryTest) {
    if ((galleryTest && m_isGalleryMode) || info.pagesNumber == 1) {
        hidePaging();
        return;
    }
    if (auto number = pageNumValue())
        number->setStringValue(std::to_string(info.currentPage) + "/" + std::to_string(info.pagesNumber));
    // Everything is shown before the end buttons are hidden, because an earlier call may have
    // hidden any of these views.
    setHidden(pageNumValue(), false);
    setHidden(lastPageBtn(), false);
    setHidden(nextPageBtn(), false);
    setHidden(bottomView(), false);
    if (info.currentPage == 1) setHidden(lastPageBtn(), true);
    if (info.currentPage == info.pagesNumber) setHidden(nextPageBtn(), true);
}

// Touches only the tiles from index `from` on; the ones before it keep their state, and an index
// past the end changes nothing.
void LocalVideoWC::setRemoteShown(std::size_t from, bool shown) {
    for (std::size_t i = from; i < m_videoList.size(); ++i)
        m_videoList[i]->setHidden(!shown);
}

void LocalVideoWC::setVideo(const std::vector<std::shared_ptr<VideoController>>& tiles,
                            bool isReceivedContentAndShare,
                            const std::shared_ptr<KPLayoutIndication>& layout) {
    window();
    m_isGalleryMode = false;
    m_isReceivedContentAndShare = isReceivedContentAndShare;
    auto& sdk = kpsdk::shared();
    if (auto info = sdk.kp_getPageInfo()) {
        m_hasPageInfo = true;
        showPaging(*info, false);
    }
    // Every remote tile shown, then the surplus hidden again by the number of sites.
    setRemoteShown(0, true);
    const std::size_t n = layout ? layout->sites.size() : 0;
    // Without content the first bound video goes to in-call tile 0, so one tile fewer is needed
    // here. With three sites, tiles 0 and 1 stay shown without content, and tiles 0 to 2 with it.
    // No sites, or more than four, leave all the tiles shown.
    if (n >= 1 && n <= 4) setRemoteShown(isReceivedContentAndShare ? n : n - 1, false);
    if (n == 1 && BoolClass::getIsShareScreene() && !m_videoList.empty()) m_videoList[0]->setHidden(true);

    // The previous array stays alive until the engine has the new one.
    std::vector<void*> bound;
    // A missing tile gives a null entry instead of being skipped, so the later entries keep their
    // positions and the array its length of 9 or 5.
    auto remote = [&](std::size_t i) -> void* {
        return i < m_videoList.size() ? m_videoList[i]->videoV().get() : nullptr;
    };
    auto inCall = [&](std::size_t i) -> void* {
        return i < tiles.size() && tiles[i] ? tiles[i]->videoView().get() : nullptr;
    };
    if (isReceivedContentAndShare) {
        for (std::size_t i = 0; i < 4; ++i)
            bound.push_back(remote(i));
        for (std::size_t i = 0; i < 5; ++i)
            bound.push_back(inCall(i));
    } else {
        bound.push_back(inCall(0));
        for (std::size_t i = 0; i < 4; ++i)
            bound.push_back(remote(i));
    }
    if (auto engine = sdk.getKPEngine())
        engine->setRemoteVideoWindow(bound.data(), static_cast<std::int32_t>(bound.size()));
    // Moving the vector keeps its buffer, so the pointer just given to the engine stays valid. The
    // old buffer goes only now, which is why this must follow setRemoteVideoWindow.
    m_boundVideoWindows = std::move(bound);
    if (layout) labelTiles(layout->sites, Sites::wholeLayout);
}

void LocalVideoWC::setGalleryMode() {
    window();
    m_isGalleryMode = true;
    setRemoteShown(0, false);
    hidePaging();
}

void LocalVideoWC::labelTile(RemoteVideo& tile, const KPSite& site) {
    if (auto name = tile.userName()) name->setStringValue(site.name.value_or(std::string()));
    setMark(tile, muted(site));
}

// A site belongs to the tile whose video view is the site's window; sites without a window are
// skipped, so a null handle never matches. If several sites name the same window, the last one
// decides the label. An empty list leaves every tile as it was.
void LocalVideoWC::labelTiles(const std::vector<std::shared_ptr<KPSite>>& sites, Sites which) {
    for (const auto& tile : m_videoList) {
        bool shown = false;
        for (const auto& site : sites) {
            if (!site || !site->window || tile->videoV().get() != site->window) continue;
            labelTile(*tile, *site);
            shown = true;
        }
        // Not whom it showed in an earlier layout.
        if (!shown && which == Sites::wholeLayout && !sites.empty()) showNoOne(*tile);
    }
}

// Does not ask for the window: if it was never loaded, the tile list is empty and there is nothing
// to clear.
void LocalVideoWC::forgetCall() {
    for (const auto& tile : m_videoList)
        showNoOne(*tile);
    m_boundVideoWindows.clear();
}

void LocalVideoWC::onLayoutIndication(std::shared_ptr<KPLayoutIndication> indication) {
    window();
    // In gallery mode a new layout only hides the tiles again; names and marks wait for a later
    // layout or setVideo.
    if (m_isGalleryMode) {
        setRemoteShown(0, false);
        return;
    }
    const std::size_t n = indication ? indication->sites.size() : 0;
    setRemoteShown(0, true);
    if (n == 1) {
        setRemoteShown(1, false);
        // A lone site keeps tile 0 only while content is received and the own screen is not
        // shared. The content flag is the one the last setVideo was given.
        if (!m_isReceivedContentAndShare || BoolClass::getIsShareScreene()) m_videoList[0]->setHidden(true);
    } else if (n == 2 || n == 3) {
        setRemoteShown(n, false);
    }
    if (indication) labelTiles(indication->sites, Sites::wholeLayout);
}

void LocalVideoWC::onLayoutSiteIndication(std::shared_ptr<KPSite> site) {
    window();
    if (!site) return;
    // One site says nothing about the others, so the tiles it does not match keep their names and
    // marks.
    labelTiles({site}, Sites::some);
}

void LocalVideoWC::onPageInfo(std::shared_ptr<KPPageInfo> info) {
    window();
    if (!info) return;
    // Noted in gallery mode too, although the strip stays hidden then; turnPage needs it.
    m_hasPageInfo = true;
    showPaging(*info, true);
}

// Matches by the name each tile shows at this moment, so the tiles must be labelled first, and two
// tiles with the same name are marked alike. Each mark is reset before the search, so a name no
// longer listed loses its muted mark.
void LocalVideoWC::muteList(const std::vector<std::string>& names) {
    window();
    for (const auto& tile : m_videoList) {
        setMark(*tile, false);
        const std::string shown = tile->userName() ? tile->userName()->stringValue() : std::string();
        for (const auto& name : names)
            if (shown == name) setMark(*tile, true);
    }
}

void LocalVideoWC::localMute(bool isMuted) {
    window();
    // The local tile is outside m_videoList, so neither muteList nor a layout changes its mark or
    // name; only localMute and setLocalName do.
    if (auto local = localVideoView()) setMark(*local, isMuted);
}

void LocalVideoWC::setLocalName(const std::string& name) {
    window();
    if (auto local = localVideoView())
        if (auto field = local->userName()) field->setStringValue(name);
}

// Showing the window does not place it. placeOnce needs it visible already, so the move to a clear
// corner comes with the next setLocalVideo after this.
void LocalVideoWC::isVisibleWindow(bool visible) {
    auto own = window();
    if (!own) return;
    if (visible)
        own->orderFront();
    else
        own->orderOut();
}
