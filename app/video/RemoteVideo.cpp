// RemoteVideo: its nib.
#include "app/video/RemoteVideo.h"

#include "app/widgets/AppKitCategories.h"
#include "platform/ui/Storyboard.h"

namespace {

// Builds a tile's views in code and reports what they show. create makes the tile, then calls
// loadContent as a second step; the builder in registerNib makes the view tree and points the
// owner's fields at it. Those fields are weak and don't keep the views alive, so
// automationProperties tests each one before reading it.
constexpr double kInfoHeight = 20;

} // namespace

std::shared_ptr<RemoteVideo> RemoteVideo::create(pf::ui::Rect frame) {
    std::shared_ptr<RemoteVideo> tile(new RemoteVideo(frame));
    tile->loadContent();
    return tile;
}

void RemoteVideo::registerNib() {
    pf::ui::Nib::registerNib(kNibName, [](pf::ui::Responder& owner) {
        auto* tile = dynamic_cast<RemoteVideo*>(&owner);
        // An owner of another class makes the cast null: the tree is then built at 160 by 90 and
        // no fields are set.
        const pf::ui::Rect bounds = tile ? tile->bounds() : pf::ui::Rect{0, 0, 160, 90};
        auto root = pf::ui::View::create(bounds);
        root->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeHeight);
        auto video = pf::ui::View::create(bounds);
        video->setIdentifier("videoV");
        video->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeHeight);
        setBackgroundColor(*video, pf::ui::Color::black());
        auto info = pf::ui::View::create({0, 0, bounds.width(), kInfoHeight});
        info->setIdentifier("infoView");
        info->setAutoresizingMask(pf::ui::autoresizeWidth);
        auto mic = pf::ui::ImageView::create({4, 3, 14, 14});
        mic->setIdentifier("micImg");
        // In a tile 160 wide the label is 134 wide, from 22 to 156, leaving 4 points free at the
        // right edge.
        auto name = pf::ui::TextField::label("", {22, 1, bounds.width() - 26, kInfoHeight - 2});
        name->setIdentifier("userName");
        name->setTextColor(pf::ui::Color::whiteColor());
        name->setFont(pf::ui::Font::systemFont(11));
        info->addSubview(mic);
        info->addSubview(name);
        // The video fills the whole tile, so the strip is added after it to lie on top.
        root->addSubview(video);
        root->addSubview(info);
        if (tile) {
            tile->m_videoV = video;
            tile->m_infoView = info;
            tile->m_micImg = mic;
            tile->m_userName = name;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{root};
    });
}

pf::ui::AutomationProperties RemoteVideo::automationProperties() const {
    auto properties = NibView::automationProperties();
    if (auto name = userName()) properties.add("name", name->stringValue());
    if (auto mark = micImg()) properties.addImage("microphone", mark->image().get());
    return properties;
}
