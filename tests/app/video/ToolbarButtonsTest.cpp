// Which tool-bar buttons show, from the call's mode, the settings and the joined chat: the one
// place that decides them, tested without a view.
#include "app/video/ToolbarButtons.h"

#include <gtest/gtest.h>

namespace {

// One table drives toolbarButtons(), and its seven answers are compared one by one. An answer is
// optional: true shows the button, false hides it, and an empty one leaves it alone. The
// permission sets feed the mode rows, and the scope then says whether the mode's buttons or the
// chat alone are decided. kAll relies on the default member values, so those must stay permissive
// or the "all permitted" rows fail.
constexpr CallPermissions kAll{};
constexpr CallPermissions kNone{false, false, false, false, false};
// Only the camera refused, and only the share refused.
constexpr CallPermissions kNoCamera{true, true, true, false, true};
constexpr CallPermissions kNoShare{true, true, true, true, false};

} // namespace

TEST(ToolbarButtons, TheModeThePermissionsAndTheChatDecideEachButton) {
    // Empty is not the same as false: an optional holding false compares unequal to it, so hiding
    // a button that should be left alone fails a row.
    const std::optional<bool> left; // the button is left as it is
    struct Case {
        const char* name;
        ToolbarState state;
        ToolbarScope scope;
        ToolbarButtons shown;
    };
    // At call start the last three answers stay empty; during a call the first three do. Audio
    // only hides camera, share and layout even with kAll, while the chat still follows the joined
    // flag. With chatOnly just the last answer is set, whatever the mode and permissions.
    const Case cases[] = {
        {"call start, all permitted",
         {CallMode::starting, true, kAll},
         ToolbarScope::state,
         {true, true, true, true, left, left, left}},
        {"call start, nothing permitted",
         {CallMode::starting, false, kNone},
         ToolbarScope::state,
         {false, false, false, false, left, left, left}},
        {"video, chat joined",
         {CallMode::video, true, kAll},
         ToolbarScope::state,
         {left, left, left, true, true, true, true}},
        {"video, chat not joined",
         {CallMode::video, false, kAll},
         ToolbarScope::state,
         {left, left, left, true, true, true, false}},
        {"video without the camera",
         {CallMode::video, false, kNoCamera},
         ToolbarScope::state,
         {left, left, left, false, true, true, false}},
        {"video without the share",
         {CallMode::video, true, kNoShare},
         ToolbarScope::state,
         {left, left, left, true, false, true, true}},
        {"audio only, chat joined",
         {CallMode::audioOnly, true, kAll},
         ToolbarScope::state,
         {left, left, left, false, false, false, true}},
        {"audio only, chat not joined",
         {CallMode::audioOnly, false, kAll},
         ToolbarScope::state,
         {left, left, left, false, false, false, false}},
        {"chat left in video",
         {CallMode::video, false, kAll},
         ToolbarScope::chatOnly,
         {left, left, left, left, left, left, false}},
        {"chat left in audio only",
         {CallMode::audioOnly, false, kNone},
         ToolbarScope::chatOnly,
         {left, left, left, left, left, left, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolbarButtons shown = toolbarButtons(c.state, c.scope);
        EXPECT_EQ(shown.audioSwitch, c.shown.audioSwitch);
        EXPECT_EQ(shown.rename, c.shown.rename);
        EXPECT_EQ(shown.management, c.shown.management);
        EXPECT_EQ(shown.camera, c.shown.camera);
        EXPECT_EQ(shown.share, c.shown.share);
        EXPECT_EQ(shown.layout, c.shown.layout);
        EXPECT_EQ(shown.chat, c.shown.chat);
    }
}
