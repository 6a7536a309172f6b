// The console commands of the join dialog and the meeting-password prompt.
#include "app/home/JoinConsoleCommands.h"

#include "app/bridge/MeetingPasswordSeam.h"
#include "app/core/JoinDialogSeam.h"
#include "app/core/windowCenter.h"
#include "platform/ui/ConsoleCommands.h"
#include "platform/ui/Window.h"

namespace {

// The window made when needed, key and in front; its controller as `Interface`.
template <class Interface> pf::Result<std::shared_ptr<Interface>> bringForward(windowCenter::Window which) {
    // The error is handed back unchanged, so the command can return it to the console.
    auto controller = windowCenter::shared().getAs<Interface>(which);
    if (!controller) return controller.error();
    // The interface itself has no window, so the cast goes across to the controller's other base.
    // A window asked for here must therefore have a controller that is also a WindowController.
    auto window = std::dynamic_pointer_cast<pf::ui::WindowController>(controller.value())->window();
    if (window) window->makeKeyAndOrderFront();
    return controller.value();
}

pf::Result<std::string> joinDialog(const pf::ui::ConsoleArguments& arguments) {
    // words[0] is the command itself. "joindialog join 123" counts three words, with the mode in
    // words[1] and the number in words[2]; a fourth word brings the usage text, as does a missing
    // mode.
    const std::string mode = arguments.count() > 1 ? arguments.words[1] : std::string();
    if ((mode != "join" && mode != "start") || arguments.count() > 3)
        return pf::Error{EINVAL, "usage: joindialog join|start [NUMBER]"};
    auto dialog = bringForward<JoinDialogSeam>(windowCenter::Window::joinMeetingWindow);
    if (!dialog) return dialog.error();
    // The mode is set after the window came forward. Without a number an empty text is passed,
    // which in join mode leaves the number field open for typing.
    dialog.value()->setJoinMeetingMode(mode == "join" ? joinMeetingTypes::join : joinMeetingTypes::initiate,
                                       arguments.count() > 2 ? arguments.words[2] : std::string());
    return std::string("joinMeetingWindow shown");
}

pf::Result<std::string> meetingPassword(const pf::ui::ConsoleArguments& arguments) {
    if (arguments.count() < 2) return pf::Error{EINVAL, "usage: meetingpassword NUMBER [NAME]"};
    auto prompt = bringForward<MeetingPasswordSeam>(windowCenter::Window::needPasswordWindow);
    if (!prompt) return prompt.error();
    // The name is optional and may have several words: it is taken from everything after the
    // number.
    prompt.value()->setConfInfo(arguments.words[1], arguments.rest(2));
    return std::string("needPasswordWindow shown");
}

} // namespace

void registerJoinConsoleCommands() {
    pf::ui::ConsoleCommands::add({"joindialog", "joindialog join|start [NUMBER]",
                                  "show the join dialog to join a meeting or start one", joinDialog});
    pf::ui::ConsoleCommands::add({"meetingpassword", "meetingpassword NUMBER [NAME]",
                                  "show the meeting-password prompt for meeting NUMBER", meetingPassword});
}
