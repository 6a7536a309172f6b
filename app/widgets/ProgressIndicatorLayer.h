// ProgressIndicatorLayer: the status overlay's spinner: twelve fins around the centre, lit one
// after the other every 0.05 s, each fading over 0.7 s. The layer's bounds are centred on its
// origin, so added at the origin of a host view's layer of the same side it turns about that
// view's centre. It draws its fins (at the opacity each shows now) through the layer drawing
// hook. Used only by ProgressHUD. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/Timer.h"
#include "platform/ui/Color.h"
#include "platform/ui/Layer.h"

class ProgressIndicatorLayer : public pf::ui::Layer {
public:
    // A spinner of `size` by `size` in `color`; the timer starts only with setupAnimTimer().
    static std::shared_ptr<ProgressIndicatorLayer> create(double size, pf::ui::Color color);
    ~ProgressIndicatorLayer() override;

    bool isRunning() const { return m_isRunning; }
    void setRunning(bool running) { m_isRunning = running; }
    pf::ui::Color color() const { return m_color; }
    int fposition() const { return m_fposition; }
    void setFposition(int position) { m_fposition = position; }
    double fadeDownOpacity() const { return m_fadeDownOpacity; }
    int numFins() const { return m_numFins; }
    const std::vector<std::shared_ptr<pf::ui::Layer>>& finLayers() const { return m_finLayers; }
    bool hasAnimationTimer() const { return m_animationTimer != nullptr; }

    // The timer's step: the next fin lights up (wrapping after the last) and starts to fade.
    void advancePosition();
    // Replaces the fins by numFins() new ones sized for the bounds.
    void createFinLayers();
    // (Re)starts the repeating 0.05 s step, whose first step comes on the next run-loop turn.
    void setupAnimTimer();
    // Stops stepping: not running, the timer invalidated and dropped, a redraw requested.
    void stopAnimating();

    // Resizes and re-places the fins for the new bounds without animation; rotations stay.
    void setBounds(pf::ui::Rect bounds) override;
    void drawInContext(pf::ui::GraphicsContext& context) override;

    static constexpr pf::Millis kStepMs = 50;
    static constexpr double kFadeSeconds = 0.7;

private:
    explicit ProgressIndicatorLayer(pf::ui::Color color) : m_color(color) {}
    void placeFin(pf::ui::Layer& fin) const;

    bool m_isRunning = false;
    pf::ui::Color m_color;
    std::shared_ptr<pf::Timer> m_animationTimer;
    int m_fposition = 0;
    double m_fadeDownOpacity = 0;
    int m_numFins = 12;
    std::vector<std::shared_ptr<pf::ui::Layer>> m_finLayers;
};
