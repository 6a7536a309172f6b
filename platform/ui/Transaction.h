// Transactions of layer changes: whether a change starts its implicit animation (the layer's
// action for the key, or the open animation context's) and how long such animations last.
// begin()/commit() nest; settings made outside any begin() hold until the end of the current
// run-loop turn, as the platform's implicit transaction does. Main thread only.
#pragma once

namespace pf::ui {

class Transaction {
public:
    static void begin();
    static void commit(); // a commit without a begin is ignored
    static bool disableActions();
    static void setDisableActions(bool disable);
    // Seconds for implicit animations started in the transaction; 0: theirs (the action's or
    // the animation context's duration).
    static double animationDuration();
    static void setAnimationDuration(double seconds);
    // Tests: forgets every open transaction (Application::reset calls it).
    static void reset();
};

} // namespace pf::ui
