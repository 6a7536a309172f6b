// Control events as streams: each subscription listens to the control's event publisher and
// cancels that listening when disposed.
#include "platform/rx/ControlBindings.h"

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace pf::rx {

namespace {

// Needs a control already owned by a shared_ptr, as shared_from_this() has nothing to share
// otherwise. The cast brings the returned pointer back to the concrete control type.
template <class C> std::weak_ptr<C> weakOf(C& control) {
    return std::static_pointer_cast<C>(control.shared_from_this());
}

// A Disposable that cancels an event subscription (move-only, so it lives behind a shared_ptr).
Disposable cancelling(ui::EventSubscription subscription) {
    auto held = std::make_shared<ui::EventSubscription>(std::move(subscription));
    return Disposable([held] { held->cancel(); });
}

// The stream of one event of a control. `source(C&)` picks the event; `initial`, when given,
// is delivered first at each subscription (the property's current value).
template <class T, class C, class Source, class Map>
Observable<T> eventStream(C& control, Source source, Map map, std::function<T(C&)> initial = {}) {
    // The weak pointer is taken when the stream is made, but this body runs once per subscription,
    // so each subscriber gets its own listening and its own initial value. The strong pointer
    // lasts only for this call.
    return Observable<T>::create([weak = weakOf(control), source, map, initial](const Observer<T>& observer) {
        auto held = weak.lock();
        // The observer gets no element, error or completion here, and the empty Disposable has
        // nothing to cancel.
        if (!held) return Disposable();
        // Sent before listening starts, so the current value always precedes the events. An event
        // fired while the observer handles this value is not heard by this subscription.
        if (initial) observer.onNext(initial(*held));
        // The listener owns copies of the observer and the map but no pointer to the control, so
        // the control's publisher does not end up keeping its own control alive.
        return cancelling(
            source(*held).subscribe([observer, map](const auto&... args) { observer.onNext(map(args...)); }));
    });
}

// The map must accept exactly what the event passes: `same` takes one argument and hands on a
// copy, `unit` takes none and supplies the Unit element.
const auto same = [](const auto& value) { return value; };
const auto unit = [] { return Unit{}; };

} // namespace

Observable<Unit> tap(ui::Button& button) {
    // The `auto&` return type matters: a plain `auto` would return the publisher by value instead
    // of the control's own.
    return eventStream<Unit>(
        button, [](ui::Button & b) -> auto& { return b.clickEvents(); }, unit);
}

void onTap(const std::shared_ptr<ui::Button>& button, DisposeBag& bag, std::function<void()> action) {
    if (!button) return;
    // The stream itself is a temporary; the bag's Disposable is what keeps the listening under
    // control.
    tap(*button).subscribe([action = std::move(action)](Unit) { action(); }).disposed(bag);
}

Observable<std::string> text(ui::TextField& field) {
    // The std::function is spelled out because C cannot be deduced from a bare lambda for the
    // `initial` parameter.
    return eventStream<std::string>(
        field, [](ui::TextField & f) -> auto& { return f.textChangeEvents(); }, same,
        std::function<std::string(ui::TextField&)>([](ui::TextField& f) { return f.stringValue(); }));
}

Observable<std::string> text(ui::TextView& textView) {
    return eventStream<std::string>(
        textView, [](ui::TextView & v) -> auto& { return v.textChangeEvents(); }, same,
        std::function<std::string(ui::TextView&)>([](ui::TextView& v) { return v.string(); }));
}

Observable<std::string> endEditing(ui::TextField& field) {
    // Without an `initial`, subscribing delivers nothing until the next session ends.
    return eventStream<std::string>(
        field, [](ui::TextField & f) -> auto& { return f.endEditingEvents(); }, same);
}

Observable<Unit> enter(ui::TextField& field) {
    return eventStream<Unit>(
        field, [](ui::TextField & f) -> auto& { return f.enterEvents(); }, unit);
}

Observable<int> selection(ui::TableView& table) {
    // Unlike a button's click event, this one carries an argument, the row, so it goes through
    // `same`.
    return eventStream<int>(
        table, [](ui::TableView & t) -> auto& { return t.clickEvents(); }, same);
}

Observable<int> selection(ui::PopUpButton& popUp) {
    return eventStream<int>(
        popUp, [](ui::PopUpButton & p) -> auto& { return p.selectEvents(); }, same);
}

Observable<int> selection(ui::SegmentedControl& segments) {
    return eventStream<int>(
        segments, [](ui::SegmentedControl & s) -> auto& { return s.selectEvents(); }, same);
}

Observable<int> selection(ui::ComboBox& comboBox) {
    return eventStream<int>(
        comboBox, [](ui::ComboBox & c) -> auto& { return c.selectEvents(); }, same);
}

Observable<double> value(ui::Slider& slider) {
    return eventStream<double>(
        slider, [](ui::Slider & s) -> auto& { return s.valueChangeEvents(); }, same,
        std::function<double(ui::Slider&)>([](ui::Slider& s) { return s.doubleValue(); }));
}

Binder<bool> enabled(ui::Control& control) {
    // Typed as the base Control, so one setter serves every kind of control.
    return Binder<bool>(std::static_pointer_cast<ui::Control>(control.shared_from_this()),
                        [](ui::Control& c, bool on) { c.setEnabled(on); });
}

Binder<bool> hidden(ui::View& view) {
    // Here true hides the view, the opposite sense to enabled().
    return Binder<bool>(std::static_pointer_cast<ui::View>(view.shared_from_this()),
                        [](ui::View& v, bool on) { v.setHidden(on); });
}

} // namespace pf::rx
