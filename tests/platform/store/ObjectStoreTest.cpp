// The object store's file on disk: its owner's alone, whatever the process's umask, also when
// an earlier version left it readable by all, with its journal alike.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/store/ObjectStore.h"
#include "tests/platform/foundation/TempFolder.h"

namespace {

using pf::store::AttributeType;
using pf::store::ObjectStore;

unsigned modeOf(const std::filesystem::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_mode & 0777 : 01000; // 01000: missing
}

// The umask the process had, restored at the end of the test.
class Umask {
public:
    explicit Umask(mode_t mask) : m_previous(::umask(mask)) {}
    ~Umask() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

TEST(ObjectStore, ItsFilesAreTheOwnersAloneWhateverTheUmask) {
    Umask open(022);
    pftest::TempFolder folder;
    const pf::store::Entity entity{"Message", {{"text", AttributeType::text}}};
    struct Case {
        const char* name;
        bool before;   // a file of that name is there before the store opens
        unsigned mode; // its mode then
    };
    const Case cases[] = {{"MessageTab.sqlite", false, 0}, {"KPUserIdTab.sqlite", true, 0644}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder.path() / c.name;
        if (c.before) {
            ASSERT_TRUE(ObjectStore::open(file, entity));
            ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        }
        auto store = ObjectStore::open(file, entity);
        ASSERT_TRUE(store) << store.error().message;
        EXPECT_EQ(modeOf(file), 0600u);
        // Writes still work, and nothing in the folder (a journal) is readable by others.
        ASSERT_TRUE(store.value()->insert({{"text", "hello"}}));
        EXPECT_EQ(modeOf(file), 0600u);
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            EXPECT_EQ(modeOf(entry.path()), 0600u) << entry.path();
    }
}

} // namespace
