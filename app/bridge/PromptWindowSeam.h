// PromptWindowSeam: the one-message prompt windows as the error reporting opens them. The shared
// call-ended prompt (the controller of windowCenter::Window::callendPromptWindow) implements the
// seam and is found with seam::controller; a new prompt of a category (the network-unavailable
// one) comes from the maker that the prompts' area registers with seam::registerHandler. Callers
// bring a prompt's window forward themselves; a made prompt keeps itself while its window is
// open. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "app/core/StateHolders.h"
#include "platform/ui/Forward.h"

class PromptWindowSeam {
public:
    static constexpr const char* kSeamName = "prompt window";
    virtual ~PromptWindowSeam() = default;

    // Re-reads the prompt's texts in the current UI language.
    virtual void changeLanguage() = 0;
};

class PromptWindowMaker {
public:
    static constexpr const char* kSeamName = "prompt window maker";
    virtual ~PromptWindowMaker() = default;

    // A new prompt window of `category`; `extra` is the category's extra text (the attendance
    // id of a roll call), empty for the others.
    virtual std::shared_ptr<pf::ui::WindowController> makePrompt(PromptCategory category,
                                                                 const std::string& extra) = 0;
};
