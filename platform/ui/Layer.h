// A layer's state: the colours, border, corner radius, shadow, opacity and geometry that a view
// would be drawn with, sublayers, and the animations added to it. Nothing is composited.
// Main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace pf::ui {

// A property animation: from and to values of one key path over a duration, repeated.
// When it ends (duration x repeat count on the run-loop clock) it is removed from its layer
// unless `removedOnCompletion` is false; an infinite or huge repeat count never ends.
struct BasicAnimation {
    std::string keyPath;          // "opacity", "transform.rotation.z", ...
    double fromValue = 0;
    double toValue = 0;
    double duration = 0.25;       // seconds
    double repeatCount = 1;       // 0 counts as 1
    bool autoreverses = false;
    bool removedOnCompletion = true;
};

class Layer : public std::enable_shared_from_this<Layer> {
public:
    static std::shared_ptr<Layer> create();
    virtual ~Layer();

    std::optional<Color> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<Color> c);
    Color borderColor() const { return m_borderColor; }
    void setBorderColor(Color c);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double w);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double r);
    bool masksToBounds() const { return m_masksToBounds; }
    void setMasksToBounds(bool m);
    double opacity() const { return m_opacity; }
    void setOpacity(double o);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool h);

    std::optional<Color> shadowColor() const { return m_shadowColor; }
    void setShadowColor(std::optional<Color> c);
    double shadowOpacity() const { return m_shadowOpacity; }
    void setShadowOpacity(double o);
    double shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(double r);
    Size shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(Size s);

    Rect bounds() const { return m_bounds; }
    virtual void setBounds(Rect b);
    Point position() const { return m_position; }
    void setPosition(Point p);
    Point anchorPoint() const { return m_anchorPoint; }
    void setAnchorPoint(Point p);
    double rotationZ() const { return m_rotationZ; } // radians
    void setRotationZ(double radians);

    bool needsDisplay() const { return m_needsDisplay; }
    void setNeedsDisplay();
    void clearNeedsDisplay() { m_needsDisplay = false; }

    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return m_sublayers; }
    std::shared_ptr<Layer> superlayer() const { return m_superlayer.lock(); }
    void addSublayer(std::shared_ptr<Layer> layer);
    void removeFromSuperlayer();

    // An empty key gets a generated unique one, so unnamed animations accumulate.
    void addAnimation(const BasicAnimation& animation, std::string key = {});
    void removeAnimation(const std::string& key);
    void removeAllAnimations();
    const BasicAnimation* animation(const std::string& key) const;
    std::vector<std::string> animationKeys() const;

protected:
    Layer() = default;

private:
    void scheduleEnd(const std::string& key, const BasicAnimation& animation);

    std::optional<Color> m_backgroundColor;
    Color m_borderColor = Color::black();
    double m_borderWidth = 0;
    double m_cornerRadius = 0;
    bool m_masksToBounds = false;
    double m_opacity = 1;
    bool m_hidden = false;
    std::optional<Color> m_shadowColor;
    double m_shadowOpacity = 0;
    double m_shadowRadius = 3;
    Size m_shadowOffset{0, -3};
    Rect m_bounds;
    Point m_position;
    Point m_anchorPoint{0.5, 0.5};
    double m_rotationZ = 0;
    bool m_needsDisplay = false;
    std::vector<std::shared_ptr<Layer>> m_sublayers;
    std::weak_ptr<Layer> m_superlayer;
    std::map<std::string, BasicAnimation> m_animations;
    std::map<std::string, std::uint64_t> m_animationTimers; // key -> run-loop timer id
    unsigned m_nextAnimationKey = 1;
};

} // namespace pf::ui
