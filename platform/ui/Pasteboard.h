// The general pasteboard: one text, shared by copy, cut and paste in the process.
// Main thread only.
#pragma once

#include <string>

namespace pf::ui {

class Pasteboard {
public:
    static Pasteboard& general();
    const std::string& string() const { return m_text; }
    void setString(std::string text) { m_text = std::move(text); }
    void clearContents() { m_text.clear(); }

private:
    Pasteboard() = default;
    std::string m_text;
};

} // namespace pf::ui
