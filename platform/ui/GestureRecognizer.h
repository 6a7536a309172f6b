// Gesture recognizers attached to a view: a pan (drag) reports its location as it begins,
// changes and ends; a click reports once. `onAction` is the recognizer's target-action and runs
// for a person's gesture only (the automation layer's drag and click deliver them).
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Geometry.h"

namespace pf::ui {

class View;

enum class GestureState { possible, began, changed, ended, cancelled };

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    enum class Kind { pan, click };
    static std::shared_ptr<GestureRecognizer> create(Kind kind);

    Kind kind() const { return m_kind; }
    GestureState state() const { return m_state; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool e) { m_enabled = e; }
    std::shared_ptr<View> view() const { return m_view.lock(); }
    // The current location in the view's coordinates.
    Point location() const { return m_location; }

    std::function<void(GestureRecognizer&)> onAction;

    // Delivery by the automation layer: one call per step of the gesture.
    void deliver(GestureState state, Point location);

private:
    friend class View;
    explicit GestureRecognizer(Kind kind) : m_kind(kind) {}
    Kind m_kind;
    GestureState m_state = GestureState::possible;
    bool m_enabled = true;
    Point m_location;
    std::weak_ptr<View> m_view;
};

} // namespace pf::ui
