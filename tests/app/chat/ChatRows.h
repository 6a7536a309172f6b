// Reading the chat window's rows in tests: waiting for a row to show, and the cell drawn for it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "app/chat/ChatPageViewController.h"
#include "app/chat/MessageCells.h"
#include "platform/foundation/RunLoop.h"
#include "tests/main/Patience.h"

namespace chattest {

// Lets the main run loop turn until `page` shows a row with `text`; that row (the last such), or
// -1 when none shows within the common ceiling.
inline int waitForRow(ChatPageViewController& page, const std::string& text) {
    int row = -1;
    (void)pf::RunLoop::main().runUntil(
        [&] {
            const auto& rows = page.messages();
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (rows[i]->content == text) row = static_cast<int>(i);
            return row >= 0;
        },
        qvtest::kPatienceMs);
    return row;
}

// The cell the window's table draws for `row`, or null.
inline std::shared_ptr<MessageCell> cellAt(ChatPageViewController& page, int row) {
    return std::dynamic_pointer_cast<MessageCell>(page.mainTab()->view(0, row));
}

} // namespace chattest
