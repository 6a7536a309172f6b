// Pages, layouts and sites of a conference call.
#include "platform/kpsdk/KPMeetingGallery.h"

#include <algorithm>

using Batch = KPEngineCore::Batch;

namespace {
// Used when neither the page setting nor the number of remote videos asked for is positive.
constexpr std::int32_t kDefaultTiles = 9;
} // namespace

KPMeetingGallery::KPMeetingGallery(KPEngineCore& core) : m_core(core) {}

// The result is at least 1 in each of the three cases, which layoutLocked relies on when it
// divides by it.
std::int32_t KPMeetingGallery::pageSizeLocked() const {
    if (m_core.local.pageSetting.pageSize > 0) return m_core.local.pageSetting.pageSize;
    return m_core.local.maxRecvVideo > 0 ? m_core.local.maxRecvVideo : kDefaultTiles;
}

// Cuts the current page out of one numbered row of tiles, in which the local tile, when shown, is
// number 0 and shifts the others by one. With 20 others, the local tile and 9 per page, page 3
// starts at tile 18 and holds others[17] to others[19]. The tiles point into call.others, so they
// must not outlive the lock or a change to that vector.
std::vector<KPMeetingGallery::Tile> KPMeetingGallery::currentPageLocked() const {
    const auto& others = m_core.call.others;
    const bool localTile = m_core.local.pageSetting.showLocalSite;
    const std::size_t tiles = others.size() + (localTile ? 1 : 0);
    const auto size = static_cast<std::size_t>(pageSizeLocked());
    const auto first = static_cast<std::size_t>(std::max(m_core.call.page.currentPage, 1) - 1) * size;
    std::vector<Tile> page;
    for (std::size_t g = first; g < tiles && g < first + size; ++g) {
        if (localTile && g == 0)
            page.push_back(Tile{});
        else
            page.push_back(Tile{&others[g - (localTile ? 1 : 0)]});
    }
    return page;
}

// Copies the participant into an object of its own, so an indication delivered after unlocking
// does not depend on call.others.
std::shared_ptr<KPSite> KPMeetingGallery::makeSiteLocked(const KPRemoteSite& other, void* window) const {
    auto site = std::make_shared<KPSite>();
    site->name = other.who.name;
    site->window = window;
    site->mic_muted = other.who.micMuted;
    site->remote_muted = other.who.remoteMuted;
    site->device_id = other.deviceId;
    return site;
}

std::shared_ptr<KPSite> KPMeetingGallery::localSiteLocked() const {
    auto site = std::make_shared<KPSite>();
    site->name = m_core.call.displayName;
    site->is_local = true;
    site->window = m_core.local.localVideoWindow;
    site->mic_muted = !m_core.local.micEnabled;
    site->remote_muted = m_core.call.remoteMuted;
    site->device_id = m_core.config.deviceId;
    return site;
}

// Searches the current page first, because a site's window is the one at its tile's position
// there. Someone found only in the second loop is in the call but on another page, hence the null
// window.
std::shared_ptr<KPSite> KPMeetingGallery::siteLocked(const std::string& name) const {
    const auto& windows = m_core.local.remoteVideoWindows;
    const auto page = currentPageLocked();
    for (std::size_t i = 0; i < page.size(); ++i)
        if (page[i].other && page[i].other->who.name == name)
            return makeSiteLocked(*page[i].other, i < windows.size() ? windows[i] : nullptr);
    for (const auto& other : m_core.call.others)
        if (other.who.name == name) return makeSiteLocked(other, nullptr);
    return nullptr;
}

std::shared_ptr<KPLayoutSpeakerIndication> KPMeetingGallery::speakerLocked() const {
    auto speaker = std::make_shared<KPLayoutSpeakerIndication>();
    const auto& call = m_core.call;
    std::string name = call.speaker;
    // With no active speaker set, the first of the others stands in; alone in the call, the name
    // stays absent.
    if (name.empty() && !call.others.empty()) name = call.others.front().who.name;
    if (!name.empty()) speaker->speaker_name = name;
    const auto page = currentPageLocked();
    // The extra 1 makes room for the local site, which layoutLocked appends at index page.size()
    // when it is not on the page. With four others shown, the sites are 0 to 4 and a speaker
    // elsewhere gets 5.
    speaker->speaker_index = static_cast<std::uint32_t>(page.size() + 1); // past every site of the layout
    for (std::size_t i = 0; i < page.size(); ++i)
        if (page[i].other && page[i].other->who.name == name)
            speaker->speaker_index = static_cast<std::uint32_t>(i);
    return speaker;
}

std::shared_ptr<KPLayoutIndication> KPMeetingGallery::layoutLocked() {
    auto& call = m_core.call;
    const auto size = pageSizeLocked();
    const auto tiles =
        static_cast<std::int32_t>(call.others.size()) + (m_core.local.pageSetting.showLocalSite ? 1 : 0);
    // Rounds up: 21 tiles at 9 per page give (21 + 8) / 9 = 3 pages, and no tiles still give one.
    // This and the clamp must come before currentPageLocked and speakerLocked, which read
    // call.page; when people leave and page 3 disappears, the user lands on page 2.
    call.page.pagesNumber = std::max(1, (tiles + size - 1) / size);
    call.page.currentPage = std::clamp(call.page.currentPage, 1, call.page.pagesNumber);

    auto layout = std::make_shared<KPLayoutIndication>();
    layout->mode = call.layoutMode;
    layout->setting_mode = call.layoutMode;
    layout->mode_settable = true;
    const auto& windows = m_core.local.remoteVideoWindows;
    const auto page = currentPageLocked();
    bool localShown = false;
    for (std::size_t i = 0; i < page.size(); ++i) {
        void* window = i < windows.size() ? windows[i] : nullptr;
        if (page[i].other) {
            layout->sites.push_back(makeSiteLocked(*page[i].other, window));
        } else {
            auto local = localSiteLocked();
            // On the page, the local site renders into its tile's window instead of the local
            // video window that localSiteLocked filled in.
            local->window = window;
            layout->sites.push_back(local);
            localShown = true;
        }
    }
    if (!localShown) layout->sites.push_back(localSiteLocked());
    auto speaker = speakerLocked();
    layout->speaker_name = speaker->speaker_name;
    layout->speaker_index = speaker->speaker_index;
    // Remembers the windows this layout named, so windowsChangedLocked and windowsLayoutStep can
    // tell whether a new layout is needed.
    call.layoutWindows = windows;
    return layout;
}

void KPMeetingGallery::addLayoutLocked(Batch& batch) {
    // Must run first: it corrects call.page, which the page info below copies.
    auto layout = layoutLocked();
    const auto& call = m_core.call;
    const auto people = static_cast<std::int32_t>(call.others.size()) + 1;
    auto pageInfo = std::make_shared<KPPageInfo>(call.page);
    batch.add("onParticipant: " + std::to_string(people),
              [people](KPEngineDelegate& d) { d.onParticipant(people); });
    batch.add("onLayoutIndication", [layout](KPEngineDelegate& d) { d.onLayoutIndication(layout); });
    batch.add("onPageInfo: " + std::to_string(pageInfo->currentPage) + "/" +
                  std::to_string(pageInfo->pagesNumber),
              [pageInfo](KPEngineDelegate& d) { d.onPageInfo(pageInfo); });
}

void KPMeetingGallery::windowsChangedLocked() {
    auto& call = m_core.call;
    // One pending step is enough for a burst of changes, since windowsLayoutStep reads the windows
    // when it runs.
    if (!call.active || call.type != KPSvcCallType::conference || call.windowsLayoutPending) return;
    if (m_core.local.remoteVideoWindows == call.layoutWindows) return;
    call.windowsLayoutPending = true;
    const auto generation = call.generation;
    m_core.post(m_core.callbackDelay(),
                [generation](KPEngineCore& core) { core.gallery().windowsLayoutStep(generation); });
}

void KPMeetingGallery::windowsLayoutStep(std::uint64_t generation) {
    Batch batch;
    {
        std::lock_guard lock(m_core.mutex);
        auto& call = m_core.call;
        if (!call.active || call.generation != generation) return;
        // Cleared before the next test, so that a step which reports nothing still lets a later
        // change post a new one.
        call.windowsLayoutPending = false;
        if (!m_core.serviceOn || m_core.local.remoteVideoWindows == call.layoutWindows) return;
        auto layout = layoutLocked();
        batch.add("onLayoutIndication", [layout](KPEngineDelegate& d) { d.onLayoutIndication(layout); });
    }
    m_core.logLine(KPLogLevel::debug, "layout after setRemoteVideoWindow:andSize:");
    m_core.deliver(std::move(batch));
}

void KPMeetingGallery::addOtherLocked(KPServiceParticipant who) {
    // The id counter only moves forward within a call, so someone who leaves and comes back gets a
    // new device id.
    m_core.call.others.push_back(KPRemoteSite{std::move(who), m_core.call.nextDeviceId++});
}

bool KPMeetingGallery::removeOtherLocked(const std::string& name) {
    auto& others = m_core.call.others;
    auto it =
        std::find_if(others.begin(), others.end(), [&](const KPRemoteSite& o) { return o.who.name == name; });
    if (it == others.end()) return false;
    others.erase(it);
    // A speaker who left must not be named any longer; speakerLocked then falls back to the first
    // of the others.
    if (m_core.call.speaker == name) m_core.call.speaker.clear();
    return true;
}

// The layout is built when the posted step runs, not now, so it shows the state of that moment.
// Two quick page changes therefore send two layouts, both of the later page if both steps run
// after the second change.
void KPMeetingGallery::raiseLayoutLocked(const std::string& why) {
    const auto generation = m_core.call.generation;
    m_core.post(m_core.callbackDelay(), [generation, why](KPEngineCore& core) {
        Batch batch;
        {
            std::lock_guard lock(core.mutex);
            const auto& call = core.call;
            if (!core.serviceOn || !call.active || call.generation != generation) return;
            if (call.type != KPSvcCallType::conference) return;
            core.gallery().addLayoutLocked(batch);
        }
        core.logLine(KPLogLevel::debug, "layout after " + why);
        core.deliver(std::move(batch));
    });
}

void KPMeetingGallery::layoutStep(std::int32_t mode) {
    Batch batch;
    {
        std::lock_guard lock(m_core.mutex);
        if (!m_core.call.active || m_core.call.type != KPSvcCallType::conference) return;
        // The mode is kept in the call, so later layouts report it as well.
        m_core.call.layoutMode = mode;
        addLayoutLocked(batch);
    }
    m_core.deliver(std::move(batch));
}

std::int32_t KPMeetingGallery::setPage(std::int32_t page) {
    std::lock_guard lock(m_core.mutex);
    if (!m_core.call.active) return KPSdkCode::kNotInConference;
    // Checked against the page count of the last layout: with 3 pages, 0 and 4 are refused and
    // nothing is raised.
    if (page < 1 || page > m_core.call.page.pagesNumber) return KPSdkCode::kBadParameter;
    m_core.call.page.currentPage = page;
    raiseLayoutLocked("setPage");
    return KPSdkCode::kSuccess;
}

void KPMeetingGallery::setPageSetting(const KPPageSetting& setting) {
    std::lock_guard lock(m_core.mutex);
    // Stored outside a call too, where it applies to the next one. The current page is left alone
    // here and corrected by layoutLocked: going from 9 to 25 tiles a page with 21 tiles turns page
    // 3 into page 1.
    m_core.local.pageSetting = setting;
    if (m_core.call.active && m_core.call.type == KPSvcCallType::conference)
        raiseLayoutLocked("setPageSetting");
}
