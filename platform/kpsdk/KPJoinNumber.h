// KPJoinNumber: a join number that carries the meeting password after a '*' ("1002*4321"), as
// the conference service reads it; the application's named join splits typed numbers the same
// way. Header only: a value and its two conversions, no state. Any thread.
#pragma once

#include <string>
#include <string_view>

struct KPJoinNumber {
    std::string number;
    std::string password; // empty: none

    // Splits `text` at every '*': the first piece is the meeting number, the last the password,
    // pieces in between are dropped ("1*2*3": meeting 1, password 3). Without a '*' the whole
    // text is the number. Blanks are kept: dropping them is the caller's rule.
    static KPJoinNumber split(std::string_view text) {
        const std::size_t first = text.find('*');
        if (first == std::string_view::npos) return {std::string(text), {}};
        return {std::string(text.substr(0, first)), std::string(text.substr(text.rfind('*') + 1))};
    }

    // The number, followed by '*' and the password when there is one.
    std::string text() const { return password.empty() ? number : number + "*" + password; }

    // For log lines: the number, and "*" and "***" in place of a password.
    std::string maskedText() const { return password.empty() ? number : number + "****"; }
};
