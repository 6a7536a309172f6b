// RippleAnimationView: an endless ripple of three rings (ellipses filling the view) that grow
// from the view's size to `multiple` times it while their colour fades, started one second
// apart, each cycle lasting 3 s. Type 0 is a filled blue ripple with a blue rim; any other type
// a thin rim fading from translucent black. The rings start at the first draw and never stop;
// every draw stacks one more set of three. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Animation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

class RippleAnimationView : public pf::ui::View {
public:
    static std::shared_ptr<RippleAnimationView> create(pf::ui::Rect frame, int animationType = 0);

    int animationType() const { return m_animationType; }
    void setAnimationType(int type) { m_animationType = type; }
    // The rings' final scale: 2.0 for type 0, 1.523 for the others; a change counts from the
    // next draw.
    double multiple() const { return m_multiple; }
    void setMultiple(double multiple) { m_multiple = multiple; }

    // Adds a container layer with three rings over `dirtyRect`'s size to the view's layer.
    void draw(pf::ui::Rect dirtyRect) override;

    // The key of each ring's animation group.
    static constexpr const char* kRingAnimationKey = "plulsing";
    static constexpr int kRings = 3;
    static constexpr double kCycleSeconds = 3;

protected:
    RippleAnimationView(pf::ui::Rect frame, int animationType);

private:
    std::vector<std::shared_ptr<pf::ui::Animation>> animationArray() const;
    std::shared_ptr<pf::ui::AnimationGroup>
    animationGroupAnimations(std::vector<std::shared_ptr<pf::ui::Animation>> animations, int index) const;
    std::shared_ptr<pf::ui::Layer> pulsingLayer(pf::ui::Rect rect, const pf::ui::AnimationGroup& group) const;
    std::shared_ptr<pf::ui::Animation> scaleAnimation() const;

    int m_animationType = 0;
    double m_multiple = 2.0;
};
