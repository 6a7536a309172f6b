// UndoManager: two stacks, and which one a registration lands on while an action runs.
#include "platform/ui/UndoManager.h"

#include "platform/ui/MainThread.h"

namespace pf::ui {

std::shared_ptr<UndoManager> UndoManager::create() {
    return std::shared_ptr<UndoManager>(new UndoManager());
}

void UndoManager::registerUndo(std::function<void()> action, std::string name) {
    PF_UI_MAIN_THREAD();
    if (!action) return;
    Action recorded{std::move(action), std::move(name)};
    if (m_running == Running::undo) {
        m_redo.push_back(std::move(recorded));
        return;
    }
    if (m_running == Running::edit) m_redo.clear(); // a new edit: what was undone cannot come back
    m_undo.push_back(std::move(recorded));
}

void UndoManager::undo() {
    PF_UI_MAIN_THREAD();
    if (m_undo.empty() || m_running != Running::edit) return;
    Action action = std::move(m_undo.back());
    m_undo.pop_back();
    m_running = Running::undo;
    action.run(); // registers its own reversal, which lands on the redo stack
    m_running = Running::edit;
}

void UndoManager::redo() {
    PF_UI_MAIN_THREAD();
    if (m_redo.empty() || m_running != Running::edit) return;
    Action action = std::move(m_redo.back());
    m_redo.pop_back();
    m_running = Running::redo;
    action.run();
    m_running = Running::edit;
}

void UndoManager::removeAllActions() {
    PF_UI_MAIN_THREAD();
    m_undo.clear();
    m_redo.clear();
}

} // namespace pf::ui
