// KPJoinNumber: a join number that carries the meeting password after a '*' ("1002*4321"), as
// the conference service reads it; the application's named join splits typed numbers the same
// way. Header only: a value, its conversions and the log form of a number as given, no state.
// Any thread.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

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

    // For log lines: `text`, a join number as given, with every password it may carry shown as
    // "***": all after its first '*' (also written "%2A"), the service's form, and the value of
    // each ";key=value" part whose key reads as "password" (percent-decoded, in any case, with
    // what is no letter or digit left out: "PASS_WORD", "pass%77ord"), the form a link's
    // "confid" may bring. The rest stays as written. The application masks a link's "confid"
    // by the same rules; the SDK cannot use its code, so they are kept alike here.
    static std::string maskedLogText(std::string_view text) {
        const std::size_t star = firstDecodedStar(text);
        if (star == std::string_view::npos) return maskedParts(text);
        const std::size_t rest = star + (text[star] == '*' ? 1 : 3);
        if (rest >= text.size()) return maskedParts(text); // "123*": no password after it
        return maskedParts(std::string(text.substr(0, rest)) + "***");
    }

private:
    static int escapeDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // `raw` decoded byte by byte (an escape that does not decode stays as written), with the
    // offset in `raw` of each decoded byte.
    static std::string decoded(std::string_view raw, std::vector<std::size_t>* offsets = nullptr) {
        std::string out;
        for (std::size_t i = 0; i < raw.size();) {
            if (offsets) offsets->push_back(i);
            const int high = raw[i] == '%' && i + 2 < raw.size() ? escapeDigit(raw[i + 1]) : -1;
            const int low = high < 0 ? -1 : escapeDigit(raw[i + 2]);
            if (low < 0) {
                out += raw[i++];
                continue;
            }
            out += static_cast<char>(high * 16 + low);
            i += 3;
        }
        return out;
    }
    static bool readsAsPasswordKey(std::string_view key) {
        std::string letters;
        for (char c : decoded(key)) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x80 || std::isalnum(byte)) letters += static_cast<char>(std::tolower(byte));
        }
        return letters == "password";
    }
    static std::size_t firstDecodedStar(std::string_view raw) {
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '*') return i;
            if (raw[i] == '%' && i + 2 < raw.size() && raw[i + 1] == '2' &&
                (raw[i + 2] == 'A' || raw[i + 2] == 'a'))
                return i;
        }
        return std::string_view::npos;
    }
    // `raw` with the value of each ";key=value" part (read decoded) whose key reads as the
    // password shown as "***".
    static std::string maskedParts(std::string_view raw) {
        std::vector<std::size_t> offsets;
        const std::string text = decoded(raw, &offsets);
        const auto rawAt = [&](std::size_t index) {
            return index < offsets.size() ? offsets[index] : raw.size();
        };
        std::string out;
        std::size_t copied = 0; // raw bytes already in `out`
        for (std::size_t start = 0; start <= text.size();) {
            const std::size_t end = std::min(text.find(';', start), text.size());
            const std::size_t equals = text.find('=', start);
            if (equals < end && equals + 1 < end && readsAsPasswordKey(text.substr(start, equals - start))) {
                out.append(raw.substr(copied, rawAt(equals + 1) - copied)).append("***");
                copied = rawAt(end);
            }
            start = end + 1;
        }
        return out.append(raw.substr(copied));
    }
};
