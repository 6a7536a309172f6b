// Display-layer extensions.
#include "app/core/UiExtensions.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "platform/ui/Application.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace {

// Derives a view's nib name from its runtime class, measures text through the font, and turns four
// editing keys into responder actions. loadNib asks nibName for the name and reports failures on
// standard error. performTextFieldKeyEquivalent looks the key up in actionForKey and falls back to
// the base text field when there is no match.
constexpr double kMeasureBoxWidth = 20000;

std::string demangledName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates with malloc, hence std::free as deleter; on failure the mangled
    // name is returned.
    std::unique_ptr<char, decltype(&std::free)> readable(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && readable ? readable.get() : type.name();
}

const char* actionForKey(const std::string& key) {
    if (key == "a") return "selectAll:";
    if (key == "c") return "copy:";
    if (key == "v") return "paste:";
    if (key == "x") return "cut:";
    return nullptr;
}

} // namespace

double textWidth(std::string_view text, const pf::ui::Font& font) {
    return font.boundingSize(text, kMeasureBoxWidth).width;
}

std::string nibName(const pf::ui::View& view) {
    std::string name = demangledName(typeid(view));
    // For "ui::LoginView" rfind gives 2, so four characters go and "LoginView" remains.
    if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
    return name;
}

std::shared_ptr<pf::ui::View> loadNib(pf::ui::View& view) {
    std::string name = nibName(view);
    auto objects = pf::ui::Nib::load(name, view);
    if (!objects) {
        std::fprintf(stderr, "loadNib: %s\n", objects.error().message.c_str());
        return nullptr;
    }
    for (const auto& object : *objects)
        if (auto loaded = std::dynamic_pointer_cast<pf::ui::View>(object)) return loaded;
    std::fprintf(stderr, "loadNib: the nib \"%s\" holds no view\n", name.c_str());
    return nullptr;
}

bool performTextFieldKeyEquivalent(pf::ui::TextField& field, const pf::ui::Event& event) {
    if (event.charactersIgnoringModifiers.empty())
        return field.pf::ui::TextField::performKeyEquivalent(event);
    const char* action = actionForKey(event.charactersIgnoringModifiers);
    if (!action) return field.pf::ui::TextField::performKeyEquivalent(event);
    // Holds the responder alive until sendAction returns; stays null without a window.
    std::shared_ptr<pf::ui::Responder> target;
    if (auto window = field.window()) target = window->firstResponder();
    return pf::ui::Application::shared().sendAction(action, target.get(), &field);
}
