// A layer's state: the colours, border, corner radius, shadow, opacity, geometry and transform
// that a view would be drawn with, sublayers, the animations added to it, and what it drew.
// Nothing is composited. Main thread only.
//
// Animations run on the run-loop clock: presentationValue() is what the layer shows now, and
// an animation's delegate hears animationDidStop when its time is over (then it is removed,
// unless removedOnCompletion is false) or when it is removed earlier. A change of an animatable
// property starts an implicit animation from the old to the new value when the layer has an
// action for the key, or when an AnimationContext that allows implicit animation is open;
// Transaction::setDisableActions(true) makes changes without one.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Animation.h"
#include "platform/ui/Color.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/Forward.h"
#include "platform/ui/Geometry.h"

namespace pf::ui {

class GraphicsContext;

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
    // The frame in the superlayer: bounds' size placed so that the anchor point sits at the
    // position (the transform is left out).
    Rect frame() const;
    void setFrame(Rect frame);
    double rotationZ() const { return m_rotationZ; } // radians: "transform.rotation.z"
    void setRotationZ(double radians);
    double transformScale() const { return m_scale; } // "transform.scale"
    void setTransformScale(double scale);

    // Any animatable property by key path (see Animation.h); none for other key paths. A value
    // of the wrong kind is ignored (false).
    std::optional<AnimationValue> value(const std::string& keyPath) const;
    bool setValue(const std::string& keyPath, const AnimationValue& value);
    // What the layer shows now: the value with its animations applied at the clock's time.
    std::optional<AnimationValue> presentationValue(const std::string& keyPath) const;

    // Drawing. A layer marked with setNeedsDisplay() draws on the next run-loop turn, or in the
    // draw pass of the view whose layer tree holds it, through that view's context:
    // drawInContext() runs, whose default calls `onDraw`. drawing() is what it drew last.
    bool needsDisplay() const { return m_needsDisplay; }
    void setNeedsDisplay();
    void clearNeedsDisplay() { m_needsDisplay = false; }
    virtual void drawInContext(GraphicsContext& context);
    std::function<void(Layer&, GraphicsContext&)> onDraw;
    void display();            // draws now into a recording of its own
    void displayIfNeeded();
    // The view's draw pass: this layer and its visible sublayers, in tree order, into `context`;
    // those that need display draw now, the others add what they drew last.
    void drawTree(GraphicsContext& context);
    const Drawing& drawing() const { return m_drawing; }

    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return m_sublayers; }
    std::shared_ptr<Layer> superlayer() const { return m_superlayer.lock(); }
    void addSublayer(std::shared_ptr<Layer> layer);
    void removeFromSuperlayer();

    // Animations. The layer adds a copy; an empty key gets a generated unique one, so unnamed
    // animations accumulate; a key in use replaces (and so removes) the animation it held.
    void addAnimation(const Animation& animation, std::string key = {});
    void removeAnimation(const std::string& key);
    void removeAllAnimations();
    std::shared_ptr<const Animation> animation(const std::string& key) const;
    std::vector<std::string> animationKeys() const; // in the order added

    // Implicit animations: the template a change of `key` (a key path) starts, with from and to
    // filled in; null removes it.
    void setAction(const std::string& key, std::shared_ptr<const Animation> action);

protected:
    Layer() = default;

private:
    struct Running {
        std::string key;
        std::shared_ptr<Animation> animation;
        double start = 0;        // media time
        std::uint64_t timer = 0; // the end's run-loop timer; 0: none (runs for ever, or over)
        bool over = false;       // its active time has passed (it stays when not removed on completion)
    };
    void ended(const std::string& key, const Animation* animation);
    void changed(const std::string& keyPath, const AnimationValue& from, const AnimationValue& to);
    static void notifyStopped(const std::shared_ptr<Animation>& animation, bool finished);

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
    double m_scale = 1;
    bool m_needsDisplay = false;
    bool m_displayPosted = false;
    Drawing m_drawing;
    std::vector<std::shared_ptr<Layer>> m_sublayers;
    std::weak_ptr<Layer> m_superlayer;
    std::vector<Running> m_running;
    std::map<std::string, std::shared_ptr<const Animation>> m_actions;
    unsigned m_nextAnimationKey = 1;
};

} // namespace pf::ui
