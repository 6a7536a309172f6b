// Streams of what a person does with the headless display's controls, and binders for their
// properties: the reactive face of pf::ui's control events. Each stream delivers on the
// main run loop's turn where the control's own slot fires, only for a person's actions
// (never for values the program sets, never while the control is hidden or disabled), to
// any number of subscribers beside the control's slot. A stream holds its control weakly:
// subscribing to a control that is gone delivers nothing, and no stream completes. The
// subscription ends when its Disposable or the DisposeBag holding it goes.
//
//   pf::rx::tap(*m_saveBtn).subscribe([weak] (pf::rx::Unit) { ... }).disposed(m_disposeBag);
//   pf::rx::onTap(saveBtn(), pf::weakSelf(this), m_disposeBag, &Window::save);   // the same, short
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/rx/Binder.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/Observable.h"
#include "platform/ui/Forward.h"

namespace pf::rx {

// A button's action: one Unit per click a person makes.
Observable<Unit> tap(ui::Button& button);
// A field's or text view's text: the current text at subscription, then the text after each
// edit a person makes (typing, deleting, pasting); text the program sets is not delivered.
Observable<std::string> text(ui::TextField& field);
Observable<std::string> text(ui::TextView& textView);
// The end of a typing session in which the person edited the field, with the final text.
Observable<std::string> endEditing(ui::TextField& field);
// Return pressed in the field (its action).
Observable<Unit> enter(ui::TextField& field);
// The row, item or segment a person chose (from 0); the program's selection is not delivered.
Observable<int> selection(ui::TableView& table);
Observable<int> selection(ui::PopUpButton& popUp);
Observable<int> selection(ui::SegmentedControl& segments);
Observable<int> selection(ui::ComboBox& comboBox);
// A slider's value: the current value at subscription, then where each drag of a person left it.
Observable<double> value(ui::Slider& slider);

// Runs `action(*owner)` (a callable taking the owner, or one of its member functions) each time
// `stream` delivers, while `owner` lives; the stream's values are not passed on. The
// subscription is kept in `bag`, usually the owner's own, so a binding never keeps its owner.
template <class Stream, class Owner, class Action>
void onEach(const Stream& stream, std::weak_ptr<Owner> owner, DisposeBag& bag, Action action) {
    stream
        .subscribe([owner = std::move(owner), action = std::move(action)](const auto&) {
            if (auto strong = owner.lock()) std::invoke(action, *strong);
        })
        .disposed(bag);
}
// Runs `action()` on each click a person makes on `button`, for as long as `bag` keeps the
// subscription. A null button (an outlet that is gone) binds nothing.
void onTap(const std::shared_ptr<ui::Button>& button, DisposeBag& bag, std::function<void()> action);
// The same with `action(*owner)` while `owner` lives, as onEach.
template <class Owner, class Action>
void onTap(const std::shared_ptr<ui::Button>& button, std::weak_ptr<Owner> owner, DisposeBag& bag,
           Action action) {
    onTap(button, bag, [owner = std::move(owner), action = std::move(action)] {
        if (auto strong = owner.lock()) std::invoke(action, *strong);
    });
}

// Binders for common view properties.
Binder<bool> enabled(ui::Control& control);
Binder<bool> hidden(ui::View& view);

} // namespace pf::rx
