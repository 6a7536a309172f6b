// FeedBackImg: its nib and its drawing.
#include "app/home/FeedBackImg.h"

#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace {

// Builds one feedback thumbnail from a nib block: create makes the view, loadContent runs the
// block, and the block hands picture and delete button to the owner's weak outlets. The button's
// origin is the view's size less this constant, so in a view of 64 points it sits at 48, 48.
constexpr double kDeleteSize = 16;

} // namespace

std::shared_ptr<FeedBackImg> FeedBackImg::create(pf::ui::Rect frame) {
    std::shared_ptr<FeedBackImg> thumbnail(new FeedBackImg(frame));
    // Loaded after the constructor has finished: inside the base constructor the dynamic_cast in
    // the nib block would not yet find a FeedBackImg.
    thumbnail->loadContent();
    return thumbnail;
}

void FeedBackImg::registerNib() {
    pf::ui::Nib::registerNib("FeedBackImg", [](pf::ui::Responder& owner) {
        auto* thumbnail = dynamic_cast<FeedBackImg*>(&owner);
        const pf::ui::Rect bounds = thumbnail ? thumbnail->bounds() : pf::ui::Rect{0, 0, kSize, kSize};
        auto content = pf::ui::View::create(bounds);
        auto picture = pf::ui::ImageView::create(bounds);
        picture->setIdentifier("img");
        picture->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeHeight);
        content->addSubview(picture);
        auto remove = QNSTAnswerButton::create(
            {bounds.width() - kDeleteSize, bounds.height() - kDeleteSize, kDeleteSize, kDeleteSize});
        remove->setIdentifier("delBtn");
        remove->setImage(pf::ui::Image::named("delete"));
        // The flexible left and bottom margins keep the button in the top right corner when the
        // view is resized.
        remove->setAutoresizingMask(pf::ui::autoresizeMinXMargin | pf::ui::autoresizeMinYMargin);
        content->addSubview(remove);
        if (thumbnail) {
            thumbnail->m_img = picture;
            thumbnail->m_delBtn = remove;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

void FeedBackImg::draw(pf::ui::Rect dirtyRect) {
    NibView::draw(dirtyRect);
    if (auto own = window())
        if (auto content = own->contentView())
            content->ensureLayer().setBackgroundColor(pf::ui::Color::whiteColor());
}
