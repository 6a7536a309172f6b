// WebPageText: what the conference service's web pages send or receive, made safe where it
// leaves the page: the sign-in token hidden in log lines, a text put into a script as a string
// literal, and the only kind of link a page may open with its mail command. Every page host
// (in-call pages, the home window's pages, the WeChat sign-in page) uses these. Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class WebPageText {
public:
    static constexpr const char* kMaskedToken = "***";

    // `text` with every occurrence of `token` replaced by "***"; unchanged for an empty token.
    // Page addresses carry the token unencoded, so the value itself is what is hidden.
    static std::string maskToken(std::string_view text, std::string_view token);

    // `text` (UTF-8) as a JavaScript string literal in single quotes: backslash, both quotes,
    // line terminators (line feed, carriage return, U+2028, U+2029) and the other control
    // characters escaped, and "</" written "<\/" so the text cannot end a script element.
    // Decoding the literal gives back exactly `text`.
    static std::string javaScriptString(std::string_view text);

    // The address a page's mail command may open: every "%0A" of `argument` becomes a line
    // feed, then every byte outside the characters allowed in a URL query is percent-encoded.
    // Nothing unless the result is a "mailto:" link (scheme in any case).
    static std::optional<std::string> mailLink(std::string_view argument);
};
