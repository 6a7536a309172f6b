// The gallery of a conference call (internal): everyone else, and this participant when the page
// setting shows the local site, laid out in pages of tiles; the layout, participant and page
// indications that describe the current page, and the layout again when the engine renders into
// other windows; the sites of single participants. The page size is the page setting's, else
// the number of remote videos asked for (setMaxRecvVideo). Methods named ...Locked run with
// core.mutex held; the others take it themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/kpsdk/KPEngineCore.h"

class KPMeetingGallery {
public:
    explicit KPMeetingGallery(KPEngineCore& core);

    // onParticipant (everyone, this participant included), onLayoutIndication (the current
    // page's sites in tile order, then this participant unless on the page) and onPageInfo.
    // The current page is kept within the page count.
    void addLayoutLocked(KPEngineCore::Batch& batch);
    // The engine renders into other windows now (setRemoteVideoWindow:andSize:). During a
    // conference call the current page's layout follows after the callback delay, alone, naming
    // the windows its sites render into then; it is not sent when a layout has named those
    // windows meanwhile, so changes that end where they began report nothing.
    void windowsChangedLocked();
    std::int32_t pageSizeLocked() const;
    // The site of the other named `name` (its window is null when it is not on the current
    // page); null when nobody of that name is in the call.
    std::shared_ptr<KPSite> siteLocked(const std::string& name) const;
    std::shared_ptr<KPSite> localSiteLocked() const;
    // The active speaker: its name, and its index among the current page's sites (an index past
    // every site when it is not on the page).
    std::shared_ptr<KPLayoutSpeakerIndication> speakerLocked() const;
    void addOtherLocked(KPServiceParticipant who);
    bool removeOtherLocked(const std::string& name);

    // Worker: the layout of the current page again, in `mode` (setLayout).
    void layoutStep(std::int32_t mode);
    // Caller's thread: changes the page; its layout and onPageInfo follow after the callback delay.
    std::int32_t setPage(std::int32_t page);
    // Caller's thread: a new page size; during a conference call its layout follows.
    void setPageSetting(const KPPageSetting& setting);

private:
    struct Tile {
        const KPRemoteSite* other = nullptr; // null: this participant's own tile
    };
    std::vector<Tile> currentPageLocked() const;
    std::shared_ptr<KPSite> makeSiteLocked(const KPRemoteSite& other, void* window) const;
    // The current page's layout, its page kept within the page count.
    std::shared_ptr<KPLayoutIndication> layoutLocked();
    void windowsLayoutStep(std::uint64_t generation);
    void raiseLayoutLocked(const std::string& why);

    KPEngineCore& m_core; // owns this gallery
};
