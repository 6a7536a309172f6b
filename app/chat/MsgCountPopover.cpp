// The message preview's nib: the sender and text labels and their two width constraints, loaded
// when the preview is made so the in-call view can fill them before it first shows.
#include "app/chat/MsgCountPopover.h"

#include "platform/ui/Storyboard.h"

namespace {

// The largest preview: 200 points of text and a 25-point margin, 44 high.
const pf::ui::Rect kBounds{0, 0, 225, 44};

std::shared_ptr<pf::ui::TextField> label(const char* id, pf::ui::Rect frame) {
    auto field = pf::ui::TextField::create(frame);
    field->setIdentifier(id);
    field->setEditable(false);
    field->setBordered(false);
    return field;
}

} // namespace

// The view is loaded at once: the in-call view fills the outlets before the popover first shows.
std::shared_ptr<MsgCountPopover> MsgCountPopover::create() {
    auto made = std::shared_ptr<MsgCountPopover>(new MsgCountPopover());
    (void)made->view();
    return made;
}

void MsgCountPopover::registerNib() {
    pf::ui::Nib::registerNib(kNibName, [](pf::ui::Responder& owner) {
        auto root = pf::ui::View::create(kBounds);
        auto name = label("nameTitle", {12, 12, 60, 20});
        auto text = label("msgTitle", {72, 12, 140, 20});
        root->addSubview(name);
        root->addSubview(text);
        if (auto* popover = dynamic_cast<MsgCountPopover*>(&owner)) {
            popover->m_nameTitle = name;
            popover->m_msgTitle = text;
            popover->m_nameConstraint = pf::ui::LayoutConstraint::create(60, "nameConstraint");
            popover->m_msgConstraint = pf::ui::LayoutConstraint::create(140, "msgConstraint");
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{root};
    });
}
