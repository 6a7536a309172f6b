// UserInfoButton: the profile entry's nib, hover colours and click.
#include "app/widgets/UserInfoButton.h"

#include <algorithm>

#include "app/widgets/AppKitCategories.h"
#include "app/widgets/DialogParts.h"
#include "app/widgets/HoverStyle.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"

// Builds a profile entry from its nib and reacts to the pointer itself. Creation constructs the
// object and then loads the content; the builder passed to registerNib makes the title and picture
// and stores them in the entry's weak members, while the view tree holds them. The pointer
// handlers recolour the entry's layer and, for one type, the title; a release runs the owner's
// callback.
std::shared_ptr<UserInfoButton> UserInfoButton::create(pf::ui::Rect frame) {
    std::shared_ptr<UserInfoButton> entry(new UserInfoButton(frame));
    entry->loadContent();
    return entry;
}

void UserInfoButton::registerNib() {
    pf::ui::Nib::registerNib("UserInfoButton", [](pf::ui::Responder& owner) {
        auto* entry = dynamic_cast<UserInfoButton*>(&owner);
        // An owner of another class gets content of 240 by 40, and its members are left alone.
        const pf::ui::Rect bounds = entry ? entry->bounds() : pf::ui::Rect{0, 0, 240, 40};
        auto content = pf::ui::View::create(bounds);
        // At width 240 the title runs from 16 to 200, 8 points short of the picture at 208. The
        // lower bound of 0 covers entries narrower than 56, such as one created with the default
        // frame.
        auto title = dialogParts::label(
            "title", {16, (bounds.height() - 20) / 2, std::max(0.0, bounds.width() - 56), 20});
        title->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeMinYMargin |
                                   pf::ui::autoresizeMaxYMargin);
        auto picture = pf::ui::ImageView::create({bounds.width() - 32, (bounds.height() - 16) / 2, 16, 16});
        picture->setIdentifier("rightImg");
        // The flexible left margin keeps the picture 16 points from the right edge when the entry
        // is resized.
        picture->setAutoresizingMask(pf::ui::autoresizeMinXMargin | pf::ui::autoresizeMinYMargin |
                                     pf::ui::autoresizeMaxYMargin);
        content->addSubview(title);
        content->addSubview(picture);
        if (entry) {
            entry->m_title = title;
            entry->m_rightImg = picture;
            setBackgroundColor(*entry, hoverStyle::kWhite);
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

void UserInfoButton::setTitleColour(pf::ui::Color colour) {
    // The title is held weakly, so nothing is coloured once the label is gone.
    if (auto label = title()) label->setTextColor(colour);
}

void UserInfoButton::draw(pf::ui::Rect dirtyRect) {
    NibView::draw(dirtyRect);
    ensureLayer();
}

void UserInfoButton::mouseEntered(const pf::ui::Event&) {
    ensureLayer().setBackgroundColor(hoverStyle::kHighlight);
    // An entry without a type compares unequal here, so its title keeps its colour.
    if (type == UserInfoButonTypes::selfServer) setTitleColour(hoverStyle::kLinkBlue);
}

void UserInfoButton::mouseExited(const pf::ui::Event&) {
    ensureLayer().setBackgroundColor(hoverStyle::kWhite);
    if (type == UserInfoButonTypes::selfServer) setTitleColour(hoverStyle::kTextDark);
}

void UserInfoButton::mouseUp(const pf::ui::Event&) {
    // The highlight goes even though the pointer may still be inside; it returns with the next
    // entry.
    ensureLayer().setBackgroundColor(hoverStyle::kWhite);
    if (auto choose = chooseBlock) choose(); // a copy: the owner may replace it
}

void UserInfoButton::updateTrackingAreas() {
    hoverStyle::replaceTrackingArea(*this, m_area, bounds());
}

std::shared_ptr<pf::ui::View> UserInfoButton::hitTest(pf::ui::Point point) {
    return hoverStyle::hitWhole(*this, point);
}

pf::ui::AutomationProperties UserInfoButton::automationProperties() const {
    auto properties = NibView::automationProperties();
    // Indexed by the numeric value of the type, so the names must follow the enum's order and a
    // new type needs a name here.
    const char* const names[] = {"selfServer", "changePassword", "logOut"};
    properties.add("type", type ? names[static_cast<int>(*type)] : "none");
    return properties;
}
