// VideoHomeViewController: the tile geometry (the placement pass of a new layout and of a layout
// pass of the view, the caption strip) and the content, layout, speaker, site and page
// indications. The frames come from TileGeometry; this file only applies them. The four
// indications that re-queue their work on the main queue take effect after the work already
// queued, in delivery order.
#include <cstdio>

#include "app/bridge/ChatServicesSeam.h"
#include "app/bridge/kpsdk.h"
#include "app/call/ShareWindowsSeam.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/LanguageTool.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/windowCenter.h"
#include "app/video/LocalVideoWC.h"
#include "app/video/TileGeometry.h"
#include "app/video/VideoHomeShareWindows.h"
#include "app/video/VideoHomeViewController.h"
#include "hssdk/HSEngineObj.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/kpsdk/KPEngineObj.h"
#include "platform/kpsdk/KPMediaObjects.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

using VC = VideoHomeViewController;

std::string localized(std::string_view key) {
    return LanguageTool::localizedString(key, "localization");
}

// A null view is skipped, so callers can pass a getter's result straight in without testing it
// first.
template <class V> void setHidden(const std::shared_ptr<V>& view, bool hidden) {
    if (view) view->setHidden(hidden);
}

// Either flag is enough: a site that muted itself and one muted from the other side show the same
// mark and enter the same mute list.
bool muted(const KPSite& site) {
    return site.mic_muted || site.remote_muted;
}

// A failed lookup becomes null, so each caller has to test the result before using it.
std::shared_ptr<LocalVideoWC> smallWindow() {
    auto found = windowCenter::shared().getLocalWC<LocalVideoWC>();
    return found.ok() ? found.value() : nullptr;
}

// The video area is in video mode while the audio background is hidden.
bool inVideoMode(const VC& view) {
    // A missing audio background counts as video mode, the same as a hidden one.
    auto audio = view.audioViewBg();
    return !audio || audio->isHidden();
}

// The tile views handed to the engine again, straight to the engine object as the load does.
void handOverTiles(VC& view) {
    // The engine receives a raw pointer and the fixed count 9, so remoteArr has to hold at least
    // nine entries when this runs.
    if (auto engine = kpsdk::shared().getKPEngine()) engine->setRemoteVideoWindow(view.remoteArr.data(), 9);
}

// The request always starts from page 0. Callers here use two pairs: 1 and 401 when a share starts
// or remote content arrives, 0 and 502 once received content has closed.
void requestLayout(std::int32_t mode, std::int32_t maxType) {
    auto request = std::make_shared<KPLayoutRequest>();
    request->page = 0;
    request->mode = mode;
    request->max_type = maxType;
    request->max_resolution = 0;
    kpsdk::shared().kp_setLayout(request);
}

// One placement pass: the small-window call and the frames of every tile.
void placementPass(VC& view, tilegeometry::SmallWindowCall call, bool fromNewLayout) {
    // Without a video area there is no size to place into, so the whole pass is dropped, including
    // the small-window call and the isSetRemote reset.
    auto video = view.videoBg();
    if (!video) return;
    const pf::ui::Rect area = video->bounds();
    // The result depends on the received-content flag, ui_layoutMode and siteInfoArr as they stand
    // now, so callers must update all three before starting a pass.
    const tilegeometry::Placement placed =
        tilegeometry::place({BoolClass::getIsReceivedContent(), view.ui_layoutMode, view.siteInfoArr.size(),
                             area.width(), area.height()});
    // The window is looked up only when there is a call to make; a null result skips the call and
    // leaves the tile placement unaffected.
    auto small = call == tilegeometry::SmallWindowCall::none ? nullptr : smallWindow();
    // The small-window call and the content frame sit inside the tile loop, so they are repeated
    // for each tile with the same values, and an empty remoteList applies neither.
    for (std::size_t i = 0; i < view.remoteList.size(); ++i) {
        view.remotVideoController = view.remoteList[i];
        if (small) {
            if (call == tilegeometry::SmallWindowCall::gallery)
                small->setGalleryMode();
            else
                small->setVideo(view.remoteList, call == tilegeometry::SmallWindowCall::bindContent,
                                view.layoutIndication);
        }
        // Clearing the flag in lecture mode makes the next gallery or speaker indication hand the
        // tiles to the engine again. A pass caused by a resize leaves the flag alone.
        if (fromNewLayout && view.ui_layoutMode == tilegeometry::kLectureMode) view.isSetRemote = false;
        if (placed.content && view.contentWindow) view.contentWindow->view()->setFrame(*placed.content);
        // A tile for which the geometry gives no frame keeps the one it had.
        if (i < placed.tiles.size() && placed.tiles[i])
            view.remoteList[i]->view()->setFrame(*placed.tiles[i]);
    }
}

// The name strip of a tile that shows `site`.
void showSite(VideoController& tile, const KPSite& site, bool writeEmptyName) {
    // The name's constraint follows the mute mark: 20 while the mark is shown, 5 while it is
    // hidden.
    const bool isMuted = muted(site);
    setHidden(tile.userBg(), false);
    setHidden(tile.userName(), false);
    setHidden(tile.muteBg(), !isMuted);
    if (auto constraint = tile.nameConstraint()) constraint->setConstant(isMuted ? 20 : 5);
    const std::string name = site.name.value_or(std::string());
    // A layout indication writes even an empty name, clearing the old text; a single-site
    // indication passes false, so an empty name leaves the shown one in place.
    if (auto field = tile.userName(); field && (writeEmptyName || !name.empty())) field->setStringValue(name);
}

// The match is by address: the site's window must be the very video view of this tile. Names and
// positions play no part, and a tile without a video view matches no site.
bool belongs(const VideoController& tile, const KPSite& site) {
    auto video = tile.videoView();
    return video && video.get() == site.window;
}

// The index is a position in remoteList. One past the end, such as 9 with nine tiles, matches none
// and leaves every tile in the normal state.
void markSpeaker(VC& view, std::uint32_t speakerIndex) {
    for (std::size_t i = 0; i < view.remoteList.size(); ++i) {
        if (i == speakerIndex)
            view.remoteList[i]->setActiveSpeaker();
        else
            view.remoteList[i]->setNormolSpeaker();
    }
}

// An absent and an empty name are treated alike: the speaker view is hidden and the label keeps
// its last text.
void showSpeakerCaption(VC& view, const std::optional<std::string>& speaker) {
    if (speaker && !speaker->empty()) {
        if (auto label = view.speakerNameLb())
            label->setStringValue(*speaker + localized("video.isspeaking"));
    } else {
        setHidden(view.speakerView(), true);
    }
}

// This changes only the button's look. The share flag in BoolClass is separate, and callers have
// to set it themselves.
void setShareButton(VC& view, bool sharing) {
    if (auto button = view.shareBtn()) {
        button->setTitle(localized(sharing ? "video.stopshare" : "video.share"));
        button->setImage(pf::ui::Image::named(sharing ? "stop" : "share_content"));
    }
}

void frontInCallWindow(VC& view) {
    if (auto window = view.view()->window()) window->makeKeyAndOrderFront();
}

// The share control window over `screen`, then told of the share: the conference, whether a
// whole screen is shared, the meeting button's title and the hold count ("0" while the hold
// badge is hidden).
void placeShareControl(VC& view, const pf::ui::Screen& screen) {
    auto found = windowCenter::shared().getShareContentWindow();
    if (!found.ok() || !found.value()) return;
    // The window is brought forward and sized to the screen before the controller is looked up, so
    // it appears even when the controller lookup below finds nothing.
    if (auto own = found.value()->window()) {
        own->makeKeyAndOrderFront();
        own->setFrame(screen.frame());
    }
    auto control = seam::controller<ShareContentWindowSeam>(windowCenter::Window::shareContentWindow, "onContent:");
    if (!control) return;
    auto meeting = view.meetingBtn();
    auto hold = view.holdBg();
    auto waiting = view.numberTitle();
    // Three outcomes: "0" when the hold badge is missing or hidden, the number field's text when
    // the badge is shown, and an empty string when the badge is shown but the field is missing.
    const std::string holdCount = !hold || hold->isHidden() ? "0" : waiting ? waiting->stringValue() : "";
    control->setConfID(view.confId, view.isShareContent(), meeting ? meeting->title() : std::string(), holdCount);
}

// Runs when the engine reports this user's own share as open. The in-call window gives way to the
// share control, and received content is dropped first because the two are not shown together.
void ownShareStarted(VC& view) {
    if (auto hud = view.hud()) {
        const std::string text = localized("alert.sharesuccess");
        if (auto title = view.hudTitle()) title->setStringValue(text);
        view.getAlertViewWidth(text);
        hud->setHidden(false);
        // Queues hiding the notice after one second.
        view.persendMethod(1);
    }
    auto window = view.view()->window();
    // The call toggles, so it is made only while the view is full screen; otherwise it would enter
    // full screen just before the window is ordered out.
    if (view.isFullScreen && window) window->toggleFullScreen();
    if (window) window->orderOut();
    if (BoolClass::getIsReceivedContent()) {
        if (view.contentWindow) view.contentWindow->view()->setHidden(true);
        // The flag goes down before setLayoutMode, whose placement pass reads it; in the other
        // order the tiles would still be placed as if content were shown.
        BoolClass::setIsReceivedContent(false);
        requestLayout(1, 401);
        view.setLayoutMode(view.siteInfoArr);
    } else {
        requestLayout(1, 401);
    }
    const auto screens = pf::ui::Screen::screens();
    if (screens.size() == 1) {
        placeShareControl(view, *screens.front());
        setShareButton(view, true);
        // Both flags are set before the layout pass because it picks the small-window call from
        // them.
        BoolClass::setIsShareScreene(true);
        BoolClass::setIsReceivedContent(false);
        view.setLayoutMode(view.siteInfoArr);
        return;
    }
    // With several screens the control goes only to the one whose displayId equals
    // Parameter::screenID. Hiding the content and the layout pass are repeated for each screen,
    // matching or not.
    for (const auto& screen : screens) {
        if (screen->displayId() == Parameter::screenID) {
            placeShareControl(view, *screen);
            BoolClass::setIsShareScreene(true);
            setShareButton(view, true);
        }
        if (view.contentWindow) view.contentWindow->view()->setHidden(true);
        BoolClass::setIsReceivedContent(false);
        view.setLayoutMode(view.siteInfoArr);
    }
}

void remoteContentArrived(VC& view, const KPContentInfo& info) {
    // Incoming content ends the user's own share first: flag, button, engine and share windows are
    // all reset before the content tile is shown.
    if (BoolClass::getIsShareScreene()) {
        BoolClass::setIsShareScreene(false);
        setShareButton(view, false);
        kpsdk::shared().kp_stopContent();
        hideShareWindows("onContent:");
    }
    DDlogWrapper::info("[Info] 10047 user receive open contentWindow");
    if (auto& content = view.contentWindow) {
        content->view()->setHidden(false);
        setHidden(content->userBg(), false);
        setHidden(content->userName(), false);
        setHidden(content->muteBg(), false);
        if (auto constraint = content->nameConstraint()) constraint->setConstant(28);
        // The content tile reuses the mute mark's place for the content icon, which is why the
        // mark is unhidden here whatever the sender's microphone state.
        if (auto mark = content->muteBg()) mark->setImage(pf::ui::Image::named("contentIcon"));
        if (auto name = content->userName())
            name->setStringValue(info.senderName.value_or(std::string()) + localized("share.name"));
    }
    BoolClass::setIsReceivedContent(true);
    requestLayout(1, 401);
    view.setLayoutMode(view.siteInfoArr);
}

void contentClosedTail(VC& view) {
    BoolClass::setIsReceivedContent(false);
    requestLayout(0, 502);
    view.setLayoutMode(view.siteInfoArr);
}

void showNoSharePermission(VC& view) {
    auto alert = pf::ui::Alert::create();
    alert->addButton(localized("alert.cancel"));
    alert->setInformativeText(localized("alert.nosharepermission"));
    alert->setAlertStyle(pf::ui::AlertStyle::critical);
    alert->window()->setLevel(pf::ui::levelFloating);
    // The handler's copy of the shared pointer keeps the alert alive for as long as the handler is
    // held, after this function has returned.
    alert->beginSheetModal(view.view()->window(), [alert](int) {});
}

void applyContent(VC& view, const KPContentInfo& info) {
    switch (info.status) {
    case 3:
        showNoSharePermission(view);
        return;
    case 1:
        // Status 1 is acted on only for types 2 and 3. Then enabled with dir 0 is the user's own
        // share, enabled with another dir is remote content, and not enabled closes content
        // whatever dir says.
        if (info.type != 2 && info.type != 3) return;
        if (info.enabled && info.dir == 0) {
            ownShareStarted(view);
        } else if (info.enabled) {
            remoteContentArrived(view, info);
        } else {
            DDlogWrapper::info("[Info] 10048 user receive close contentWindow");
            handOverTiles(view);
            if (view.contentWindow) view.contentWindow->view()->setHidden(true);
            contentClosedTail(view);
        }
        return;
    case 4:
        BoolClass::setIsShareScreene(false);
        frontInCallWindow(view);
        handOverTiles(view);
        setShareButton(view, false);
        kpsdk::shared().kp_stopContent();
        hideShareWindows("onContent:");
        // Brought forward a second time, after the share windows are hidden, so that the in-call
        // window ends up in front.
        frontInCallWindow(view);
        return;
    case 2:
        if (view.contentWindow) view.contentWindow->view()->setHidden(true);
        handOverTiles(view);
        contentClosedTail(view);
        return;
    default:
        return;
    }
}

void applyLayoutIndication(VC& view, const std::shared_ptr<KPLayoutIndication>& indication) {
    // Stored first because the placement pass at the end hands this same object to the small
    // window.
    view.layoutIndication = indication;
    if (auto hold = view.holdView(); hold && !hold->isHidden() && hold->holdType() == HoldTypes::transfer)
        hold->setHidden(true);
    showSpeakerCaption(view, indication->speaker_name);
    // While mode_settable is false the page controls are hidden here, changePageInfo keeps them
    // hidden, and onPageInfo drops new page data.
    view.isMainVenue = indication->mode_settable;
    if (view.isMainVenue) {
        DDlogWrapper::info("[Info] 10036 User receives a message to close the main venue");
    } else {
        DDlogWrapper::info("[Info] 10035 User receives the message to open the main venue");
        setHidden(view.leftPageBtn(), true);
        setHidden(view.rightPageBtn(), true);
        setHidden(view.pageNumberView(), true);
    }
    auto small = smallWindow();
    for (const auto& site : indication->sites) {
        if (!site) continue;
        const std::string name = site->name.value_or(std::string());
        if (!name.empty() && site->is_local && small)
            small->setLocalName(kpsdk::shared().kp_getDisplayName());
        // The name is removed before it may be added again, so repeated indications cannot pile up
        // duplicates and an unmuted site leaves the list. Entries are keyed by name, so sites with
        // equal names share one.
        std::erase(view.muteArr, name);
        char line[512];
        if (muted(*site)) {
            view.muteArr.push_back(name);
            // A long name is cut to fit: at most 511 characters and the terminator are written.
            std::snprintf(line, sizeof line, "[Info] user mute from device_id:%llu userName:%s",
                          static_cast<unsigned long long>(site->device_id), name.c_str());
        } else {
            std::snprintf(line, sizeof line, "[Info] user unmute from device_id:%llu userName:%s",
                          static_cast<unsigned long long>(site->device_id), name.c_str());
        }
        DDlogWrapper::info(line);
    }
    for (const auto& site : indication->sites) {
        if (!site) continue;
        for (std::size_t i = 0; i < view.remoteList.size(); ++i) {
            auto& tile = *view.remoteList[i];
            // The strip is matched by video view, while the speaker mark below goes by position.
            // Both happen inside the site loop, so an indication without sites changes neither.
            if (belongs(tile, *site)) showSite(tile, *site, true);
            if (i == indication->speaker_index)
                tile.setActiveSpeaker();
            else
                tile.setNormolSpeaker();
        }
    }
    const bool content = BoolClass::getIsReceivedContent();
    auto layoutButton = [&](std::uint64_t mode, const char* image) {
        // While content is received, the stored mode and the button's picture stay as they were,
        // whatever mode the indication carries.
        if (content) return;
        view.ui_layoutMode = mode;
        if (auto button = view.videoLayoutBtn()) button->setImage(pf::ui::Image::named(image));
    };
    // The tiles are handed over once and not again until lecture mode clears isSetRemote. Gallery
    // to speaker therefore makes no new hand-over, but gallery to lecture to gallery does.
    auto handOverOnce = [&] {
        if (view.isSetRemote) return;
        handOverTiles(view);
        view.isSetRemote = true;
    };
    // Mode 1 wins over setting_mode. For example, mode 0 with setting_mode 2 selects lecture,
    // while mode 1 with setting_mode 2 selects gallery. Any other setting_mode leaves the mode and
    // the hand-over flag unchanged.
    if (indication->mode == 1) {
        handOverOnce();
        layoutButton(tilegeometry::kGalleryMode, "icon_toolbar_gallery");
    } else if (indication->setting_mode == 0) {
        handOverOnce();
        layoutButton(tilegeometry::kSpeakerMode, "icon_toolbar_newlecture");
    } else if (indication->setting_mode == 2) {
        view.isSetRemote = false;
        layoutButton(tilegeometry::kLectureMode, "icon_toolbar_lecture");
    }
    if (small) small->muteList(view.muteArr);
    // Comes last because the pass reads ui_layoutMode, which was chosen just above.
    view.setLayoutMode(indication->sites);
}

void applySiteIndication(VC& view, const KPSite& site) {
    const std::string name = site.name.value_or(std::string());
    if (site.is_local) {
        if (auto watermark = view.waterMarkLb()) watermark->setStringValue(name);
        auto small = smallWindow();
        if (small) small->localMute(muted(site));
        // An empty name still clears the watermark, but it is not passed on to the small window or
        // the chat engine.
        if (!name.empty()) {
            if (small) small->setLocalName(name);
            if (auto chat = seam::handler<ChatServicesSeam>("onLayoutSiteIndication:"))
                chat->getHSEngine().changeUserDisplayName(name);
        }
    }
    for (const auto& tile : view.remoteList)
        if (belongs(*tile, site)) showSite(*tile, site, false);
}

// Runs `work` on the main queue later, if the view is still there.
template <class Work> void later(VC& view, Work work) {
    // The queued work holds only a weak reference, so it neither keeps the view alive nor runs
    // after it is gone. The indication travels in the work's own shared pointer and stays valid
    // until then.
    auto weak = pf::weakSelf(&view);
    pf::dispatchMain([weak, work = std::move(work)] {
        if (auto self = weak.lock()) work(*self);
    });
}

} // namespace

// ---- Tile geometry ----

void VideoHomeViewController::viewDidLayout() {
    pf::ui::ViewController::viewDidLayout();
    sourcePoint = {0, 0};
    if (auto watermark = waterMarkLb()) rotateByCenter(*watermark);
    viewSize = view()->bounds().size;
    placementPass(*this,
                  tilegeometry::smallWindowCallForResize(BoolClass::getIsReceivedContent(), ui_layoutMode,
                                                         BoolClass::getIsShareScreene()),
                  false);
    auto video = videoBg();
    if (!video) return;
    const double W = video->bounds().width();
    const double H = video->bounds().height();
    if (m_messageView) m_messageView->setFrame(tilegeometry::captionStripFrame(verticalBorder, W, H));
    if (m_staticField) {
        // The text is measured against twice the strip's width and centred in a height of 40: a
        // measured height of 18 gives y = (40 - 18) / 2 = 11.
        const double h =
            getLabelHeightWithText(m_staticField->stringValue(), 2 * W, static_cast<double>(fontInteger))
                .height();
        m_staticField->setFrame({0, (40 - h) / 2, W, h});
    }
    if (m_messageField) m_messageField->setFrame({0, 0, W, 40});
}

void VideoHomeViewController::setLayoutMode(const std::vector<std::shared_ptr<KPSite>>& sites) {
    // Callers often pass siteInfoArr itself to place the same sites again; the self-assignment
    // then leaves it unchanged.
    siteInfoArr = sites;
    // Tile i shows site i: the tile that renders a site moves to the site's place. A site past
    // the ninth has no place to move a tile to.
    for (std::size_t i = 0; i < siteInfoArr.size(); ++i) {
        for (std::size_t j = 0; j < remoteList.size(); ++j) {
            remotVideoController = remoteList[j];
            if (!siteInfoArr[i] || i >= remoteList.size()) continue;
            // With tiles A, B, C and sites shown by C then A, site 0 swaps C to the front (C, B,
            // A) and site 1 swaps A into second place (C, A, B). Tiles without a site drift to the
            // back.
            if (belongs(*remotVideoController, *siteInfoArr[i])) std::swap(remoteList[j], remoteList[i]);
        }
    }
    placementPass(*this,
                  tilegeometry::smallWindowCallForLayout(BoolClass::getIsReceivedContent(), ui_layoutMode,
                                                         BoolClass::getIsShareScreene()),
                  true);
    // A new mode can change whether paging is offered at all, so the page controls are worked out
    // again after each layout.
    changePageInfo();
}

// ---- Content and layout indications ----

void VideoHomeViewController::onContent(std::shared_ptr<KPContentInfo> info) {
    if (!info) return;
    later(*this, [info](VC& view) { applyContent(view, *info); });
}

void VideoHomeViewController::onLayoutIndication(std::shared_ptr<KPLayoutIndication> indication) {
    if (!indication) return;
    later(*this, [indication](VC& view) { applyLayoutIndication(view, indication); });
}

void VideoHomeViewController::onLayoutSpeakerIndication(
    std::shared_ptr<KPLayoutSpeakerIndication> indication) {
    if (!indication) return;
    // Only the caption and the speaker marks change; no tile is moved.
    later(*this, [indication](VC& view) {
        showSpeakerCaption(view, indication->speaker_name);
        markSpeaker(view, indication->speaker_index);
    });
}

void VideoHomeViewController::onLayoutSiteIndication(std::shared_ptr<KPSite> site) {
    if (!site) return;
    later(*this, [site](VC& view) { applySiteIndication(view, *site); });
}

void VideoHomeViewController::onPageInfo(std::shared_ptr<KPPageInfo> info) {
    // Page data that arrives in audio mode, on hold or while isMainVenue is false is dropped, so
    // pageInfo keeps the last accepted value.
    if (!info || !inVideoMode(*this) || !isMainVenue || isOnHold) return;
    pageInfo = info;
    changePageInfo();
    if (info->pagesNumber == 1) {
        setHidden(leftPageBtn(), true);
        setHidden(rightPageBtn(), true);
        setHidden(pageNumberView(), true);
        setHidden(pageNumberValue(), true);
    } else {
        setHidden(pageNumberValue(), false);
    }
    // Reads as current over total, for example "2/5".
    if (auto value = pageNumberValue())
        value->setStringValue(std::to_string(info->currentPage) + "/" + std::to_string(info->pagesNumber));
}

void VideoHomeViewController::changePageInfo() {
    const bool offered =
        !isOnHold && isMainVenue && inVideoMode(*this) && ui_layoutMode != tilegeometry::kLectureMode;
    // Without page data this is false, and the tests below then stop before they reach pageInfo,
    // so the null pointer is not read.
    const bool several = pageInfo && pageInfo->pagesNumber != 1;
    // On page 1 of 3 the left button is hidden while the right one and the number are shown; on
    // page 3 of 3 it is the right button that is hidden.
    setHidden(leftPageBtn(), !offered || !several || pageInfo->currentPage == 1);
    setHidden(rightPageBtn(), !offered || !several || pageInfo->currentPage == pageInfo->pagesNumber);
    setHidden(pageNumberView(), !offered || !several);
}
