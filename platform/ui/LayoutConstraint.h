// A layout constraint whose constant the application changes (a warning label's height, a
// field's offset). There is no layout engine: the constraint only keeps its values for the
// code and the tests that read them.
#pragma once

#include <memory>
#include <string>

namespace pf::ui {

class View;

class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
public:
    enum class Attribute { none, left, right, top, bottom, leading, trailing, width, height, centerX, centerY };

    static std::shared_ptr<LayoutConstraint> create(double constant = 0, std::string identifier = {});
    static std::shared_ptr<LayoutConstraint> create(std::weak_ptr<View> first, Attribute firstAttribute,
                                                    std::weak_ptr<View> second, Attribute secondAttribute,
                                                    double constant, double multiplier = 1);

    double constant() const { return m_constant; }
    void setConstant(double constant);
    double multiplier() const { return m_multiplier; }
    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    double priority() const { return m_priority; }
    void setPriority(double p) { m_priority = p; }
    const std::string& identifier() const { return m_identifier; }
    void setIdentifier(std::string id) { m_identifier = std::move(id); }
    std::shared_ptr<View> firstItem() const { return m_first.lock(); }
    std::shared_ptr<View> secondItem() const { return m_second.lock(); }
    Attribute firstAttribute() const { return m_firstAttribute; }
    Attribute secondAttribute() const { return m_secondAttribute; }

private:
    LayoutConstraint() = default;
    std::weak_ptr<View> m_first;
    std::weak_ptr<View> m_second;
    Attribute m_firstAttribute = Attribute::none;
    Attribute m_secondAttribute = Attribute::none;
    double m_constant = 0;
    double m_multiplier = 1;
    double m_priority = 1000;
    bool m_active = true;
    std::string m_identifier;
};

} // namespace pf::ui
