// UndoManager: the undo and redo stacks through which a window's edits are taken back and done
// again (the Edit menu's Undo and Redo). A window asks its delegate for one first
// (WindowDelegate::windowWillReturnUndoManager) and otherwise keeps its own. An action
// registered while undoing goes on the redo stack, one registered while redoing (or by a new
// edit) on the undo stack; a new edit empties the redo stack. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pf::ui {

class UndoManager {
public:
    static std::shared_ptr<UndoManager> create();

    // Records how to take back the edit just made; `name` is what Undo's menu title names.
    void registerUndo(std::function<void()> action, std::string name = {});
    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    // The name of the action Undo (Redo) would run; empty when there is none.
    std::string undoActionName() const { return canUndo() ? m_undo.back().name : std::string(); }
    std::string redoActionName() const { return canRedo() ? m_redo.back().name : std::string(); }
    // Runs the last recorded action; nothing when there is none.
    void undo();
    void redo();
    void removeAllActions();

private:
    UndoManager() = default;
    struct Action {
        std::function<void()> run;
        std::string name;
    };
    enum class Running { edit, undo, redo };

    std::vector<Action> m_undo;
    std::vector<Action> m_redo;
    Running m_running = Running::edit;
};

} // namespace pf::ui
