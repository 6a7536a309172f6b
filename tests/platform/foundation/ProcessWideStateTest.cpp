// Every process-wide instance of app/ and platform/ has a reset, so the test scope gives each
// test a fresh process's state: the sources are read for every variable of static storage
// duration, and each must be a pf::ProcessGlobal, sit beside a pf::ResetHook in its body, be
// immutable once made, or be listed in ProcessWideExempt.txt with the hook that resets it or the
// reason it holds nothing a test could see. A new singleton without a reset fails here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/ProcessGlobal.h"
#include "tests/platform/foundation/ProcessStateScope.h"
#include "tests/platform/foundation/ProcessWideScan.h"

namespace processwide {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = QV_SOURCE_DIR;
const fs::path kExemptList = kRoot / "tests/platform/foundation/ProcessWideExempt.txt";

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::vector<fs::path> sources() {
    std::vector<fs::path> files;
    for (const char* area : {"app", "platform"})
        for (const auto& entry : fs::recursive_directory_iterator(kRoot / area))
            if (entry.is_regular_file() &&
                (entry.path().extension() == ".h" || entry.path().extension() == ".cpp"))
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The names of the reset hooks the sources add: `ResetStage::x, "name"`.
std::set<std::string> hookNames(const std::vector<fs::path>& files) {
    std::set<std::string> names;
    const Pattern hook(R"#(ResetStage::[A-Za-z_]+[[:space:]]*,[[:space:]]*"([^"]+)")#");
    for (const auto& file : files) {
        const std::string text = readAll(file);
        std::size_t at = 0;
        while (auto found = hook.search(text, at, &at)) names.insert((*found)[1]);
    }
    return names;
}

// Immutable once made: const or constexpr, with nothing mutable behind a pointer it holds.
bool immutable(const std::string& statement) {
    if (!hasWord(statement, "const") && !hasWord(statement, "constexpr")) return false;
    static const Pattern text(R"(const char[[:space:]]*\*( const)?)");
    const std::string s = text.replaced(statement, "text");
    const std::size_t assign = s.find('=');
    const std::string type = s.substr(0, std::min(s.find_first_of("={("), s.size()));
    if (type.find('*') != std::string::npos || type.find('&') != std::string::npos ||
        type.find("_ptr") != std::string::npos)
        return false;
    return assign == std::string::npos || s.find("new ", assign) == std::string::npos;
}

// Synchronisation alone: nothing a test could see.
bool lockOnly(const std::string& statement) {
    static const Pattern lock(R"(^static (std::mutex|std::recursive_mutex|std::once_flag) )");
    return lock.found(statement);
}

struct Exemption {
    std::string reason;
    bool used = false;
};

// "path name: reason" lines; # starts a comment.
std::map<std::string, Exemption> exemptions() {
    std::map<std::string, Exemption> list;
    std::istringstream in(readAll(kExemptList));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        list[line.substr(0, colon)] = {line.substr(colon + 2)};
    }
    return list;
}

TEST(ProcessWideState, EveryProcessWideInstanceHasAResetHookOrAReasonItNeedsNone) {
    ASSERT_TRUE(fs::exists(kExemptList)) << kExemptList;
    const auto files = sources();
    ASSERT_GT(files.size(), 100u) << "the sources were not found under " << kRoot;
    const auto hooks = hookNames(files);
    auto exempt = exemptions();
    std::size_t instances = 0;
    for (const auto& file : files)
        for (const Found& found : scanFile(kRoot, file)) {
            ++instances;
            const std::string key = found.file + " " + found.name;
            if (auto listed = exempt.find(key); listed != exempt.end()) {
                listed->second.used = true;
                static const Pattern byHook(R"#(^hook "([^"]+)")#");
                if (auto hook = byHook.search(listed->second.reason)) {
                    EXPECT_TRUE(hooks.count((*hook)[1]))
                        << key << ": listed as reset by hook \"" << (*hook)[1] << "\", which no source adds";
                }
                continue;
            }
            if (found.statement.find("ProcessGlobal<") != std::string::npos ||
                found.statement.find("ResetHook ") != std::string::npos || found.hookBeside ||
                immutable(found.statement) || lockOnly(found.statement))
                continue;
            ADD_FAILURE()
                << found.file << ":" << found.line << ": `" << found.statement
                << "` is process-wide state without a reset hook. Make it a pf::ProcessGlobal "
                   "(platform/foundation/ProcessGlobal.h), add a pf::ResetHook beside it, or list \""
                << key << ": <the hook that resets it, or why it needs none>\" in "
                << "tests/platform/foundation/ProcessWideExempt.txt.";
        }
    for (const auto& [key, exemption] : exempt)
        EXPECT_TRUE(exemption.used) << "ProcessWideExempt.txt lists " << key
                                    << ", which the sources no longer declare";
    EXPECT_GT(instances, 50u) << "the reader found too few instances to be reading the sources";
}

// The reader itself, on the kinds of declaration the sources use.
TEST(ProcessWideState, TheReaderFindsStaticsOfBodiesClassesAndNamespacesAndNothingElse) {
    const std::string source = R"cpp(
// static int s_commented;
namespace outer {
int g_counter = 0;
const int kLimit = 3;
static std::vector<int> s_list;
std::atomic<int> s_interrupts{0};
void declared(int);
class Holder {
public:
    static Holder& shared();
    static inline bool s_flag = false;
    static constexpr int kSize = 4;
    int m_member = 0;
};
Holder& Holder::shared() {
    static Holder* made = new Holder; // "static int s_inString;"
    return *made;
}
std::vector<int>& kept() {
    static std::vector<int> list;
    static const pf::ResetHook hook(pf::ResetStage::values, "kept", [] { list.clear(); });
    return list;
}
int counted() {
    static int calls(0);
    thread_local int perThread = 0;
    auto f = [](int a) { static int inLambda = 0; return a + inLambda; };
    static const std::map<std::string, int> table = {{"a", 1}, {"b", f(2)}};
    for (int i = 0; i < 3; ++i) { if (i == kLimit) break; }
    return ++calls + static_cast<int>(table.size()) + perThread;
}
} // namespace outer
)cpp";
    const fs::path folder = fs::temp_directory_path() / ("process-wide-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    {
        std::ofstream out(folder / "Sample.cpp", std::ios::binary);
        out << source;
    }
    struct Expected {
        const char* name;
        bool hookBeside;
    };
    const Expected expected[] = {{"g_counter", false},    {"kLimit", false}, {"s_list", false},
                                 {"s_interrupts", false}, {"s_flag", false}, {"kSize", false},
                                 {"made", false},         {"list", true},    {"calls", false},
                                 {"inLambda", false},     {"table", false}};
    const auto found = scanFile(folder, folder / "Sample.cpp");
    fs::remove_all(folder);
    ASSERT_EQ(found.size(), std::size(expected));
    for (std::size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(found[i].statement);
        EXPECT_EQ(found[i].name, expected[i].name);
        EXPECT_EQ(found[i].hookBeside, expected[i].hookBeside);
    }
    EXPECT_TRUE(immutable("static const std::map<std::string, int> table = {{a, 1}}"));
    EXPECT_TRUE(immutable("static const char* const names[] = {a, b}"));
    EXPECT_FALSE(immutable("static const auto* owner = new std::shared_ptr<X>(make())"));
    EXPECT_FALSE(immutable("static const std::shared_ptr<X> x = std::make_shared<X>()"));
    EXPECT_FALSE(immutable("static std::vector<int> list"));
}

// A ProcessGlobal is made once, at first use, and the test scope resets it.
std::vector<int>& sampleGlobal() {
    static const pf::ProcessGlobal<std::vector<int>> list(
        pf::ResetStage::values, "process-wide sample", [](std::vector<int>& made) { made.clear(); }, 2, 7);
    return *list;
}

TEST(ProcessWideState, AProcessGlobalIsMadeOnceAndResetByTheTestScope) {
    {
        pftest::ProcessStateScope scope;
        sampleGlobal().push_back(1);
        EXPECT_EQ(&sampleGlobal(), &sampleGlobal());
    }
    EXPECT_TRUE(sampleGlobal().empty());
    const auto names = pf::resetHookNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "process-wide sample"), 1);
}

} // namespace
} // namespace processwide
