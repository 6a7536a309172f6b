// Typed reads and writes of the settings, and the meeting-number history.
#include "app/core/Parameter.h"

#include <algorithm>
#include <cstdio>

#include "app/core/toolsFile.h"

namespace {

// Each read takes one value from toolsFile and narrows it to the wanted type, with a fallback when
// it is absent or of another type; each write wraps its value and hands it to toolsFile under the
// key. The history methods join the two: they read the whole list, change that copy and write it
// all back.
constexpr std::size_t kHistoryLimit = 5;

// The history as texts; absent or of another type gives an empty list.
std::vector<std::string> historyOrEmpty() {
    auto list = Parameter::getHistoryCallNumberList();
    return list ? std::move(*list) : std::vector<std::string>();
}

void saveHistory(const std::vector<std::string>& numbers) {
    pf::Array array(numbers.begin(), numbers.end());
    toolsFile::savePlistFile(pf::Value(std::move(array)), Parameter::historyCallNumber);
}

} // namespace

bool Parameter::getParameterWithBool(std::string_view key) {
    auto value = toolsFile::getPlistParameter(key);
    if (!value) return true;
    // A key never written counts as on, so a setting that has to start off needs an explicit false
    // stored first.
    return value->asBool().value_or(true);
}

void Parameter::saveParameterWithBool(bool value, std::string_view key) {
    toolsFile::savePlistFile(pf::Value(value), key);
}

std::string Parameter::getParameterWithString(std::string_view key) {
    auto value = toolsFile::getPlistParameter(key);
    if (!value) return {};
    const std::string* text = value->asString();
    return text ? *text : std::string();
}

void Parameter::saveParameterWithString(std::string value, std::string_view key) {
    toolsFile::savePlistFile(pf::Value(std::move(value)), key);
}

std::optional<pf::Dictionary> Parameter::getParameterWithDictionary(std::string_view key) {
    auto value = toolsFile::getPlistParameter(key);
    if (!value || !value->isDictionary()) return std::nullopt;
    return *value->asDictionary();
}

void Parameter::saveParameterWithDictionary(pf::Dictionary value, std::string_view key) {
    toolsFile::savePlistFile(pf::Value(std::move(value)), key);
}

void Parameter::saveParameters(pf::Dictionary values) {
    auto written = toolsFile::writePlistParameters(std::move(values));
    if (!written) std::fprintf(stderr, "saveParameters: %s\n", written.error().message.c_str());
}

std::optional<std::vector<std::string>> Parameter::getHistoryCallNumberList() {
    auto value = toolsFile::getPlistParameter(historyCallNumber);
    if (!value || !value->isArray()) return std::nullopt;
    std::vector<std::string> numbers;
    for (const pf::Value& entry : *value->asArray()) {
        const std::string* text = entry.asString();
        // One entry that is no text voids the whole list, and the next saveHistoryCallNumber then
        // starts from an empty one.
        if (!text) return std::nullopt;
        numbers.push_back(*text);
    }
    return numbers;
}

void Parameter::saveHistoryCallNumber(const std::string& number) {
    std::vector<std::string> numbers = historyOrEmpty();
    // Erased before the length check, so a repeat costs no other entry: A B C D E with C saved
    // again becomes C A B D E, while a new F gives F A B C D.
    std::erase(numbers, number);
    // Drops one entry only, so a longer list written by another program keeps its length.
    if (numbers.size() > kHistoryLimit - 1) numbers.pop_back();
    numbers.insert(numbers.begin(), number);
    saveHistory(numbers);
}

void Parameter::removeHistoryCallNumberWithIndex(std::int64_t index) {
    std::vector<std::string> numbers = historyOrEmpty();
    if (index >= 0 && static_cast<std::uint64_t>(index) < numbers.size())
        numbers.erase(numbers.begin() + static_cast<std::ptrdiff_t>(index));
    // A stored value that could not be read as a list of texts is replaced by an empty list here,
    // whatever the index.
    saveHistory(numbers);
}
