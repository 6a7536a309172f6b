// A reader of our C++ sources that finds every variable of static storage duration: statics in
// function bodies, static data members, and variables at namespace scope. It knows as much C++
// as our sources need: comments and literals are blanked, braces are told apart as namespace,
// class, block (a body) or initialiser by what precedes them, and each statement of a namespace,
// class or block is read for a variable's head. thread_local variables are per thread and not
// reported. What it finds is checked by ProcessWideStateTest.cpp.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex.h>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

namespace processwide {

// A POSIX extended regular expression (std::regex trips g++ 12's maybe-uninitialized warning).
class Pattern {
public:
    explicit Pattern(const std::string& expression) {
        if (regcomp(&m_compiled, expression.c_str(), REG_EXTENDED) != 0) throw std::invalid_argument(expression);
    }
    ~Pattern() { regfree(&m_compiled); }
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // The first match at or after `from`: its groups (0: the whole) and where it ends; none
    // when there is no match. A group that took part in nothing is "".
    std::optional<std::vector<std::string>> search(const std::string& text, std::size_t from = 0,
                                                   std::size_t* end = nullptr) const {
        regmatch_t groups[10];
        if (from > text.size() || regexec(&m_compiled, text.c_str() + from, 10, groups, from ? REG_NOTBOL : 0) != 0)
            return std::nullopt;
        std::vector<std::string> found;
        for (const regmatch_t& group : groups)
            found.push_back(group.rm_so < 0 ? std::string()
                                            : text.substr(from + group.rm_so, group.rm_eo - group.rm_so));
        if (end) *end = from + static_cast<std::size_t>(groups[0].rm_eo);
        return found;
    }
    bool found(const std::string& text) const { return search(text).has_value(); }
    // `text` with each match replaced by `with`, until none is left.
    std::string replaced(std::string text, const std::string& with) const {
        regmatch_t whole[1];
        for (int guard = 0; guard < 100 && regexec(&m_compiled, text.c_str(), 1, whole, 0) == 0; ++guard) {
            if (whole[0].rm_eo == whole[0].rm_so) break; // an empty match would repeat forever
            text.replace(whole[0].rm_so, whole[0].rm_eo - whole[0].rm_so, with);
        }
        return text;
    }

private:
    regex_t m_compiled{};
};

enum class Scope { namespaceScope, classScope, block, initialiser };

struct Found {
    std::string file; // relative to the source root
    int line = 0;
    std::string name;
    std::string statement; // the declaration, spaces collapsed
    Scope scope = Scope::namespaceScope;
    bool hookBeside = false; // a reset hook is added in the same body
};

// `text` with comments, string and character literals blanked (newlines kept).
inline std::string blanked(const std::string& text) {
    std::string out = text;
    enum { code, line, block, string, character, raw } state = code;
    std::string rawEnd;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        const char next = i + 1 < out.size() ? out[i + 1] : '\0';
        auto blank = [&](std::size_t at) {
            if (out[at] != '\n') out[at] = ' ';
        };
        switch (state) {
        case code:
            if (c == '/' && next == '/')
                state = line, blank(i);
            else if (c == '/' && next == '*')
                state = block, blank(i), blank(++i);
            else if (c == 'R' && next == '"' &&
                     (i == 0 || !std::isalnum(static_cast<unsigned char>(out[i - 1])))) {
                const std::size_t open = out.find('(', i);
                rawEnd = ")" + out.substr(i + 2, open - i - 2) + "\"";
                state = raw;
                i = open;
            } else if (c == '"')
                state = string;
            else if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(out[i - 1]))))
                state = character;
            break;
        case line:
            if (c == '\n')
                state = code;
            else
                blank(i);
            break;
        case block:
            if (c == '*' && next == '/')
                state = code, blank(i), blank(++i);
            else
                blank(i);
            break;
        case string:
        case character:
            if (c == '\\')
                blank(i), blank(++i);
            else if (c == (state == string ? '"' : '\''))
                state = code;
            else
                blank(i);
            break;
        case raw:
            if (out.compare(i, rawEnd.size(), rawEnd) == 0) {
                i += rawEnd.size() - 1;
                state = code;
            } else
                blank(i);
            break;
        }
    }
    return out;
}

inline std::string collapsed(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else
            out += c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

inline bool hasWord(const std::string& text, const char* word) {
    return Pattern(std::string("(^|[^A-Za-z0-9_])") + word + "($|[^A-Za-z0-9_])").found(text);
}

// Whether a `{` opens a lambda's body inside an initialiser (`x = [] {`, `x = f([&] {`): the
// body is read as a block, and the statement around it goes on after it.
inline bool lambdaInInitialiser(const std::string& before) {
    const std::string head = collapsed(before);
    const std::size_t assign = head.find('=');
    if (assign == std::string::npos || assign > head.find_first_of("([")) return false;
    return !head.empty() && (head.back() == ')' || head.back() == ']' || head.ends_with("mutable"));
}

// What a `{` opens, from the statement text before it and the scope it is in.
inline Scope opened(const std::string& before, Scope parent) {
    if (parent == Scope::initialiser) return Scope::initialiser;
    static const Pattern attribute(R"(\[\[[^]]*\]\] ?)");
    const std::string head = attribute.replaced(collapsed(before), "");
    const std::size_t call = head.find_first_of("([");
    if (hasWord(head, "namespace") || (hasWord(head, "extern") && call == std::string::npos))
        return Scope::namespaceScope;
    if (hasWord(head, "enum")) return Scope::initialiser;
    if ((hasWord(head, "class") || hasWord(head, "struct") || hasWord(head, "union")) &&
        call == std::string::npos && head.find('=') == std::string::npos)
        return Scope::classScope;
    if (hasWord(head, "operator")) return Scope::block;
    const std::size_t assign = head.find('=');
    if (assign != std::string::npos && assign < call) return Scope::initialiser; // `x = {`, `x = f({`
    if (head.empty() || call != std::string::npos || hasWord(head, "else") || hasWord(head, "do") ||
        hasWord(head, "try"))
        return Scope::block;
    return Scope::initialiser; // `T name{...}`, `return T{...}`
}

// The variable a statement of `scope` declares with static storage, or "" for none. `text` is
// the statement without its `;`, collapsed.
inline std::string variableName(const std::string& text, Scope scope) {
    std::string s = text;
    // Leading access labels and attributes.
    static const Pattern label(R"(^((public|private|protected) ?: ?)+)");
    static const Pattern attributes(R"(^(\[\[[^]]*\]\] ?)+)");
    s = attributes.replaced(label.replaced(s, ""), "");
    if (s.empty()) return "";
    static const char* kNotVariables[] = {
        "using",         "typedef",  "template", "friend",   "namespace", "return", "extern",  "thread_local",
        "static_assert", "enum",     "public",   "private",  "protected", "case",   "default", "goto",
        "break",         "continue", "operator", "explicit", "virtual",   "delete", "throw",   "co_return"};
    for (const char* word : kNotVariables) {
        const std::size_t length = std::strlen(word);
        const bool wordEnds = s.size() == length ||
                              (!std::isalnum(static_cast<unsigned char>(s[length])) && s[length] != '_');
        if (s.rfind(word, 0) == 0 && wordEnds) return "";
    }
    static const Pattern staticHead(R"(^(inline |constexpr |const )*static )");
    const bool isStatic = staticHead.found(s);
    if (scope != Scope::namespaceScope && !isStatic) return "";
    if (hasWord(s, "thread_local")) return "";
    // The head: up to the first `(`, `=`, `{` or `[` outside template arguments.
    int angles = 0;
    std::size_t end = s.size();
    char delimiter = ';';
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '<')
            ++angles;
        else if (c == '>' && !(i > 0 && s[i - 1] == '-'))
            angles = std::max(0, angles - 1);
        else if (angles == 0 && (c == '(' || c == '=' || c == '{' || c == '[')) {
            end = i;
            delimiter = c;
            break;
        }
    }
    // A function (or a macro's call) unless a body's static is initialised directly: `T x(...)`.
    if (delimiter == '(' && scope != Scope::block) return "";
    std::string head = collapsed(s.substr(0, end));
    if (head.find("operator") != std::string::npos) return "";
    static const Pattern lastName(R"(([A-Za-z_][A-Za-z0-9_]*) *$)");
    const auto name = lastName.search(head);
    if (!name) return "";
    const std::string found = (*name)[1];
    // A bare type (`class X;`) or a keyword alone names nothing.
    if (head == found || found == "const" || found == "static" || found == "inline") return "";
    if (delimiter == '(' && head.find(' ') == std::string::npos) return "";
    static const Pattern typeAlone(R"(^(class|struct|union) [A-Za-z_][A-Za-z0-9_:]*$)");
    if (typeAlone.found(head)) return "";
    return found;
}

// Every variable of static storage duration in `file` (path relative to `root` in the result).
inline std::vector<Found> scanFile(const std::filesystem::path& root, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = blanked(buffer.str());
    const std::string relative = std::filesystem::relative(file, root).generic_string();

    struct Level {
        Scope scope;
        std::string statement;
        int statementLine = 0;
        std::size_t firstFound = 0; // index into found of this level's first (for hooks in a body)
        bool hook = false;
        bool lambda = false; // a lambda's body within a statement of the enclosing level
    };
    std::vector<Found> found;
    std::vector<Level> levels{{Scope::namespaceScope, "", 1, 0, false, false}};
    int line = 1;
    auto current = [&]() -> Level& {
        for (auto it = levels.rbegin(); it != levels.rend(); ++it)
            if (it->scope != Scope::initialiser) return *it;
        return levels.front();
    };
    auto finish = [&](Level& level) {
        const std::string statement = collapsed(level.statement);
        const std::string name = variableName(statement, level.scope);
        if (!name.empty())
            found.push_back({relative, level.statementLine, name, statement, level.scope, false});
        if (statement.find("ResetHook") != std::string::npos ||
            statement.find("ProcessGlobal") != std::string::npos)
            level.hook = true;
        level.statement.clear();
    };
    bool preprocessor = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            if (preprocessor && !(i > 0 && text[i - 1] == '\\')) preprocessor = false;
        }
        if (preprocessor) continue;
        if (c == '#') {
            bool lineStart = true;
            for (std::size_t j = i; j-- > 0 && text[j] != '\n';)
                if (!std::isspace(static_cast<unsigned char>(text[j]))) lineStart = false;
            if (lineStart) {
                preprocessor = true;
                continue;
            }
        }
        Level& level = current();
        if (levels.back().scope == Scope::initialiser) {
            level.statement += c;
            if (c == '{')
                levels.push_back({Scope::initialiser, "", line, found.size(), false, false});
            else if (c == '}')
                levels.pop_back();
            continue;
        }
        if (c == '{' && level.scope != Scope::initialiser && lambdaInInitialiser(level.statement)) {
            levels.push_back({Scope::block, "", line, found.size(), false, true});
            continue;
        }
        if (c == '{') {
            const Scope scope = opened(level.statement, level.scope);
            if (scope == Scope::initialiser) {
                level.statement += c;
                levels.push_back({Scope::initialiser, "", line, found.size(), false, false});
                continue;
            }
            // A function's body: its head is no variable; a class's or namespace's neither.
            if (level.statement.find("ResetHook") != std::string::npos) level.hook = true;
            level.statement.clear();
            levels.push_back({scope, "", line, found.size(), false, false});
            continue;
        }
        if (c == '}') {
            if (levels.size() > 1) {
                Level closed = levels.back();
                levels.pop_back();
                if (closed.scope == Scope::block) {
                    const bool hook = closed.hook;
                    for (std::size_t k = closed.firstFound; k < found.size(); ++k)
                        if (hook) found[k].hookBeside = true;
                    // A nested block's hook also serves the enclosing body's statics.
                    if (hook && current().scope == Scope::block) current().hook = true;
                }
                if (closed.lambda) {
                    current().statement += "{}";
                    continue;
                }
            }
            current().statement.clear();
            continue;
        }
        if (c == ';') {
            finish(level);
            continue;
        }
        if (level.statement.find_first_not_of(" \t\n") == std::string::npos) {
            level.statement.clear();
            level.statementLine = line;
        }
        level.statement += c;
    }
    return found;
}

} // namespace processwide
