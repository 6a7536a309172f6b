// toolsFile's sign-in prompts: sentences with numbers and names from the service, built in
// code in English (UI language exactly "en") or Simplified Chinese (any other language, or none).
#include "app/core/LanguageTool.h"
#include "app/core/toolsFile.h"

namespace {

// Builds the sign-in sentences by joining fixed wording with numbers and names the caller passes
// as text. The two password-rule prompts share policySentence and differ only in their opening
// words; the other three hold both languages inline. Each call asks LanguageTool again, so a
// sentence follows the language set at that moment and nothing is cached here.
bool isEnglish() {
    return LanguageTool::userLanguage() == "en";
}

// The wording around the variable parts of a password rule, one set per language. Later clauses
// carry their own leading separators, which lets policySentence append them without tracking what
// came before.
struct PolicyWords {
    const char* joint;
    const char* lowercase;
    const char* uppercase;
    const char* numerals;
    const char* special;
    const char* close;
};

// Filled by position: both tables must list the words in the order of the fields, as a swapped
// pair of strings would still compile.
constexpr PolicyWords kEnglish{
    " bits, must contain ", "lowercase letter", ", uppercase letter", ", digit", ", special character:", "."};
constexpr PolicyWords kChinese{"位，必须包含", "小写字母", "、大写字母", "、数字", "、特殊字符：", "。"};

// Only the lower-case clause has no leading separator, so a list without it starts with the
// separator of the next clause present.
std::string policySentence(std::string opening, const std::string& minLength, const std::string& maxLength,
                           const std::string& specialCharacters, bool lowercase, bool uppercase,
                           bool numerals, bool specialRequired) {
    // With limits 8 and 16, characters #$ and every clause but upper case, the English text after
    // the opening reads "8-16 bits, must contain lowercase letter, digit, special character:#$."
    const PolicyWords& words = isEnglish() ? kEnglish : kChinese;
    std::string text = std::move(opening) + minLength + "-" + maxLength + words.joint;
    if (lowercase) text += words.lowercase;
    if (uppercase) text += words.uppercase;
    if (numerals) text += words.numerals;
    // The character list counts only when a special character is required; otherwise it is ignored
    // even if not empty.
    if (specialRequired) text += words.special + specialCharacters;
    return text + words.close;
}

} // namespace

std::string toolsFile::translationPasswordRequired(const std::string& minLength, const std::string& maxLength,
                                                   const std::string& specialCharacters, bool lowercase,
                                                   bool uppercase, bool numerals, bool specialRequired) {
    // The English opening ends in a space because the minimum length is appended directly to it.
    return policySentence(isEnglish() ? "Password length " : "密码长度", minLength, maxLength,
                          specialCharacters, lowercase, uppercase, numerals, specialRequired);
}

std::string toolsFile::passwordErr(const std::string& minLength, const std::string& maxLength,
                                   const std::string& specialCharacters, bool lowercase, bool uppercase,
                                   bool numerals, bool specialRequired) {
    return policySentence(isEnglish() ? "Incorrect password. Password length " : "密码错误，密码长度为",
                          minLength, maxLength, specialCharacters, lowercase, uppercase, numerals,
                          specialRequired);
}

std::string toolsFile::translationPasswordExpiration(const std::string& days) {
    if (isEnglish())
        return "Your password has " + days +
               " days to expire. Please consider changing it as soon as possible.";
    return "您的密码还有 " + days + " 天失效，为了不影响您的登录，请尽快更改。";
}

std::string toolsFile::loginPasswordErr(const std::string& attempts) {
    if (isEnglish())
        return "If login fails 5 times, the account will be locked, you have " + attempts +
               " more opportunities. Or to confirm if have company domain name.";
    return "登录失败超过5次，账号会被锁定，您还有" + attempts + "次机会。或请确认是否有企业域名。";
}

std::string toolsFile::twoFactorPrompt(const std::string& target) {
    if (isEnglish())
        return "For your account security, two-factor authentication is required. Authentication Code will "
               "be sent to " +
               target + ".";
    return "为了您的账号安全，将进行安全验证。验证码将发送至 +86 " + target + "。";
}
