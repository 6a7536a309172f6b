// The transaction stack, with an implicit transaction that ends with the run-loop turn.
#include "platform/ui/Transaction.h"

#include <vector>

#include "platform/foundation/ResetHooks.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/MainThread.h"

namespace pf::ui {

namespace {

struct Settings {
    bool disableActions = false;
    double animationDuration = 0;
    bool implicit = false;
};

std::vector<Settings>& stack() {
    static std::vector<Settings> s;
    static const ResetHook hook(ResetStage::registries, "transactions", [] { s.clear(); });
    return s;
}

// The innermost transaction, opening an implicit one that the next turn ends.
Settings& innermost() {
    PF_UI_MAIN_THREAD();
    auto& s = stack();
    if (s.empty()) {
        s.push_back({false, 0, true});
        RunLoop::main().post([] {
            auto& open = stack();
            if (!open.empty() && open.front().implicit) open.erase(open.begin());
        });
    }
    return s.back();
}

} // namespace

void Transaction::begin() {
    PF_UI_MAIN_THREAD();
    auto& s = stack();
    Settings inherited = s.empty() ? Settings{} : s.back(); // nested transactions start from their parent's
    inherited.implicit = false;
    s.push_back(inherited);
}

void Transaction::commit() {
    PF_UI_MAIN_THREAD();
    auto& s = stack();
    if (!s.empty() && !s.back().implicit) s.pop_back();
}

bool Transaction::disableActions() {
    return !stack().empty() && stack().back().disableActions;
}
void Transaction::setDisableActions(bool disable) {
    innermost().disableActions = disable;
}
double Transaction::animationDuration() {
    return stack().empty() ? 0 : stack().back().animationDuration;
}
void Transaction::setAnimationDuration(double seconds) {
    innermost().animationDuration = seconds < 0 ? 0 : seconds;
}
void Transaction::reset() {
    stack().clear();
}

} // namespace pf::ui
