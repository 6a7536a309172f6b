// Constraint values.
#include "platform/ui/LayoutConstraint.h"

#include "platform/ui/MainThread.h"

namespace pf::ui {

// Builds constraints as plain records of values, with a bare constant or with two items and their
// attributes; the second form builds on the first.
std::shared_ptr<LayoutConstraint> LayoutConstraint::create(double constant, std::string identifier) {
    auto c = std::shared_ptr<LayoutConstraint>(new LayoutConstraint());
    c->m_constant = constant;
    c->m_identifier = std::move(identifier);
    return c;
}

std::shared_ptr<LayoutConstraint> LayoutConstraint::create(std::weak_ptr<View> first, Attribute firstAttribute,
                                                           std::weak_ptr<View> second, Attribute secondAttribute,
                                                           double constant, double multiplier) {
    // Leaves the identifier empty.
    auto c = create(constant);
    // The items are held weakly, so a constraint does not keep its views alive; firstItem() and
    // secondItem() return null once a view is gone.
    c->m_first = std::move(first);
    c->m_second = std::move(second);
    c->m_firstAttribute = firstAttribute;
    c->m_secondAttribute = secondAttribute;
    c->m_multiplier = multiplier;
    return c;
}

void LayoutConstraint::setConstant(double constant) {
    PF_UI_MAIN_THREAD();
    m_constant = constant;
}

} // namespace pf::ui
