// AnimationButton: a button whose face can give way to a spinner while a request runs (the
// login and feedback windows). Idle: face shown, spinner hidden, clear background; loading:
// face hidden, spinner shown, blue background. Either call may come in either state and sets
// the state again; a redraw keeps the state it finds. Main thread only.
#pragma once

#include <memory>

#include "app/core/NibView.h"

class LoadingCircle;
class QNSTAnswerButton;

class AnimationButton : public NibView {
public:
    static std::shared_ptr<AnimationButton> create(pf::ui::Rect frame = {});
    // Registers the nib "AnimationButton": a content view holding the face `customButton`,
    // which fills it, and the 20 x 20 spinner `loadingIndicator` at its centre, hidden.
    static void registerNib();

    // The nib's outlets; null before the nib is loaded or once the views are gone.
    std::shared_ptr<QNSTAnswerButton> customButton() const { return m_customButton.lock(); }
    std::shared_ptr<LoadingCircle> loadingIndicator() const { return m_loadingIndicator.lock(); }

    void startLoading();
    void stopLoading();
    bool isLoading() const { return m_loading; }

    // Rounds the content view's corners (radius 2) and, while idle, hides the spinner.
    void draw(pf::ui::Rect dirtyRect) override;

protected:
    explicit AnimationButton(pf::ui::Rect frame) : NibView(frame) {}

private:
    std::weak_ptr<QNSTAnswerButton> m_customButton; // the nib's content view owns both
    std::weak_ptr<LoadingCircle> m_loadingIndicator;
    bool m_loading = false;
};
