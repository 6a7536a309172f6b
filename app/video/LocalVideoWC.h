// LocalVideoWC: the floating small-video window. It shows the local camera and, when the in-call
// view hands remote videos to it (while content is shown or the own screen is shared), up to four
// remote participants with their names and microphone marks, and a paging strip for the
// conference's gallery pages; otherwise it is in gallery mode, with the remote tiles and the strip
// hidden. windowCenter makes it once (localWC, nib "LocalVideoWC") and keeps it; the in-call view
// drives it directly, the bridge through SmallVideoWindowSeam. It decides nothing about its own
// visibility except for the minimise button. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/bridge/SmallVideoWindowSeam.h"
#include "app/video/RemoteVideo.h"
#include "app/video/VideoController.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/kpsdk/KPLayoutObjects.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WindowController.h"

class LocalVideoWC : public pf::ui::WindowController, public SmallVideoWindowSeam {
public:
    static constexpr const char* kNibName = "LocalVideoWC";
    // The microphone marks.
    static constexpr const char* kMutedImage = "share_mic_s";
    static constexpr const char* kUnmutedImage = "share_mic_n";

    static std::shared_ptr<LocalVideoWC> create();
    // Registers the nib "LocalVideoWC" and the tiles' nib "RemoteVideo".
    static void registerNib();
    ~LocalVideoWC() override;

    // Floating, movable by its background, white; the remote tiles listed; the three buttons
    // bound; the local tile handed to the engine.
    void windowDidLoad() override;

    // Hands the local tile's view to the engine as the local camera's output. The first time
    // this happens with the window and the in-call window on screen, the window moves to a
    // screen corner clear of the in-call window's controls; after that it stays where it is,
    // or where a person moves it, for the rest of the process.
    void setLocalVideo() override;
    // Leaves gallery mode and binds the engine's remote videos to this window's tiles and the
    // in-call tiles `tiles` (the in-call view's nine): with content the four tiles here then
    // in-call tiles 0-4, without content in-call tile 0 then the four here. The bound array is
    // kept until the next binding.
    void setVideo(const std::vector<std::shared_ptr<VideoController>>& tiles, bool isReceivedContentAndShare,
                  const std::shared_ptr<KPLayoutIndication>& layout);
    // Hides the remote tiles and the paging strip until the next setVideo.
    void setGalleryMode();
    // The call ended: the remote tiles name no one and show no mark, and the bound array is let
    // go (the in-call view hands the engine its own tiles again).
    void forgetCall();
    // Marks the remote tiles whose name is one of `names` muted, every other one not muted.
    void muteList(const std::vector<std::string>& names);
    void localMute(bool muted);
    void setLocalName(const std::string& name) override;
    // true: in front without becoming key; false: ordered out.
    void isVisibleWindow(bool visible);

    void onLayoutIndication(std::shared_ptr<KPLayoutIndication> indication) override;
    void onLayoutSiteIndication(std::shared_ptr<KPSite> site) override;
    void onPageInfo(std::shared_ptr<KPPageInfo> info) override;

    bool isReceivedContentAndShare() const { return m_isReceivedContentAndShare; }
    bool isGalleryMode() const { return m_isGalleryMode; }
    const std::vector<std::shared_ptr<RemoteVideo>>& videoList() const { return m_videoList; }
    // The view handles last bound to the engine (5 or 9), alive until the next binding.
    const std::vector<void*>& boundVideoWindows() const { return m_boundVideoWindows; }

    // Outlets; null before the window is loaded.
    std::shared_ptr<pf::ui::View> topView() const { return m_topView.lock(); }
    std::shared_ptr<RemoteVideo> localVideoView() const { return m_localVideoView.lock(); }
    std::shared_ptr<RemoteVideo> remoteView1() const { return m_remoteViews[0].lock(); }
    std::shared_ptr<RemoteVideo> remoteView2() const { return m_remoteViews[1].lock(); }
    std::shared_ptr<RemoteVideo> remoteView3() const { return m_remoteViews[2].lock(); }
    std::shared_ptr<RemoteVideo> remoteView4() const { return m_remoteViews[3].lock(); }
    std::shared_ptr<pf::ui::View> bottomView() const { return m_bottomView.lock(); }
    std::shared_ptr<QNSTAnswerButton> miniBtn() const { return m_miniBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> lastPageBtn() const { return m_lastPageBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> nextPageBtn() const { return m_nextPageBtn.lock(); }
    std::shared_ptr<pf::ui::TextField> pageNumValue() const { return m_pageNumValue.lock(); }

protected:
    LocalVideoWC() : pf::ui::WindowController(kNibName) {}

private:
    void minimise();
    void placeOnce();
    void turnPage(int step);
    // The paging strip; `galleryTest` only for the page event.
    void showPaging(const KPPageInfo& info, bool galleryTest);
    void hidePaging();
    void setRemoteShown(std::size_t from, bool shown);
    // Whether the sites labelled are a whole layout (a tile of none of them shows no one) or
    // only some sites (every other tile stays as it is).
    enum class Sites { some, wholeLayout };
    // The tiles of `sites`' windows named and marked.
    void labelTiles(const std::vector<std::shared_ptr<KPSite>>& sites, Sites which);
    void labelTile(RemoteVideo& tile, const KPSite& site);

    std::weak_ptr<pf::ui::View> m_topView;
    std::weak_ptr<RemoteVideo> m_localVideoView;
    std::array<std::weak_ptr<RemoteVideo>, 4> m_remoteViews;
    std::weak_ptr<pf::ui::View> m_bottomView;
    std::weak_ptr<QNSTAnswerButton> m_miniBtn;
    std::weak_ptr<QNSTAnswerButton> m_lastPageBtn;
    std::weak_ptr<QNSTAnswerButton> m_nextPageBtn;
    std::weak_ptr<pf::ui::TextField> m_pageNumValue;

    bool m_isReceivedContentAndShare = false;
    bool m_isGalleryMode = false;
    bool m_hasPageInfo = false; // a page event or a binding has brought page information
    bool m_placed = false;      // opened clear of the in-call controls once; kept from then on
    std::vector<std::shared_ptr<RemoteVideo>> m_videoList;
    std::vector<void*> m_boundVideoWindows;
    pf::rx::DisposeBag m_disposeBag;
};
