// The feedback archive over a temporary Documents tree that also holds the user's own files:
// only the application's logs, settings and copied pictures are packed, and the clean-up
// removes only the archives and the copies.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unzip.h>

#include <set>

#include "CoreFixture.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/toolsFile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"

namespace {

using coretest::CoreTest;
namespace fs = std::filesystem;

// Lets a unique_ptr<void> own the unzip handle, so every return path closes it. unique_ptr doesn't
// call its deleter for null, so a failed open never reaches unzClose.
struct UnzClose {
    void operator()(void* zip) const { unzClose(zip); }
};

// Entry name -> bytes of every entry of the archive.
std::map<std::string, std::string> readArchive(const fs::path& archive) {
    std::map<std::string, std::string> entries;
    std::unique_ptr<void, UnzClose> zip(unzOpen64(archive.c_str()));
    EXPECT_TRUE(zip) << archive;
    // EXPECT_TRUE only records the failure and carries on, and ASSERT_TRUE can't be used in a
    // function that returns a value, so the null handle needs its own exit.
    if (!zip) return entries;
    // Any code other than UNZ_OK ends the walk, the normal end of the list as well as an error. A
    // walk cut short shows up in the caller as missing names.
    for (int rc = unzGoToFirstFile(zip.get()); rc == UNZ_OK; rc = unzGoToNextFile(zip.get())) {
        // minizip adds the terminating zero only if the name is shorter than the buffer, so entry
        // names must stay below 512 bytes.
        char name[512];
        unz_file_info64 info{};
        EXPECT_EQ(unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0),
                  UNZ_OK);
        EXPECT_EQ(unzOpenCurrentFile(zip.get()), UNZ_OK);
        std::string bytes(info.uncompressed_size, '\0');
        if (!bytes.empty()) {
            EXPECT_EQ(unzReadCurrentFile(zip.get(), bytes.data(), static_cast<unsigned>(bytes.size())),
                      static_cast<int>(bytes.size()));
        }
        unzCloseCurrentFile(zip.get());
        entries[name] = bytes;
    }
    return entries;
}

class LogZipTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // The "?" fallback keeps a notification without a string path apart from one that carries
        // an empty path, which is how a run without an archive is reported.
        m_observer = pf::NotificationCenter::defaultCenter().addObserver(
            kCreateZipNotification, nullptr, [this](const pf::Notification& note) {
                m_posted.push_back(note.userInfo["path"].stringOr("?"));
            });
    }
    void TearDown() override {
        toolsFile::removeLogZipAndLogImg(); // forget the copies this test made
        CoreTest::TearDown();
    }

    std::unique_ptr<pf::ObserverToken> m_observer;
    // One element per notification in order of arrival, so its size also counts the posts.
    std::vector<std::string> m_posted;
    // Pictures outside Documents, which copyFeedbackPicture has to copy in before they can be
    // packed.
    coretest::TempFolder m_attachments;
};

TEST_F(LogZipTest, PacksOnlyTheApplicationsOwnFilesAndCleansUpOnlyItsOwn) {
    // 2024-12-30 is in the week-based year 2025: the name must use the calendar year.
    pf::RunLoop::main().setWallNowMs(1735560245000); // 2024-12-30 12:04:05 UTC
    m_home.write("Log/KPLOG.log", "process log");
    m_home.write("Log/kpsdk/kpsdk_1.log", "sdk log");
    m_home.write("Log/UncaughtException.log", "crash");
    m_home.write("UILog/KPUILOG.log", "ui log");
    // "log" and "Log" differ only in case and are separate folders on a case-sensitive file
    // system. From this one the .log file is expected in the archive and im.db is not.
    m_home.write("log/hssdk1.log", "messaging log");
    m_home.write("log/im.db", "messaging history");
    Parameter::saveParameterWithString("10.0.0.9", Parameter::privateAddress);
    Parameter::saveParameterWithString("secret-token", Parameter::token);
    m_home.write("computerinfo.plist", "<plist><dict/></plist>");
    m_home.write("header.jpg", "avatar");
    m_home.write("im.db", "history");
    m_home.write("KPINFO-2020-01-01-00-00-00.zip", "older archive");
    m_home.write("Photos/holiday.png", "the user's picture");
    m_home.write("Photos/notes.plist", "the user's list");
    m_home.write("SHOT.PNG", "capital letters");
    fs::path attached = m_attachments.write("screen.png", "attached picture");
    m_home.write("taken.jpg", "the user's own taken.jpg");
    // Same file name as the picture in Documents but different bytes, so the checks below can tell
    // which of the two was packed and which is left on disk.
    fs::path sameName = m_attachments.write("taken.jpg", "attachment with a taken name");
    ASSERT_TRUE(toolsFile::copyFeedbackPicture(attached.string()));
    EXPECT_FALSE(toolsFile::copyFeedbackPicture(sameName.string())); // the user's file stays as it is
    // The file exists, and screen.png, which also holds plain text, is accepted, so the refusal
    // turns on the name and not on the content.
    EXPECT_FALSE(toolsFile::copyFeedbackPicture(m_attachments.write("notes.txt", "x").string()));
    // Pictures chosen from Documents itself are packed where they lie, neither copied nor removed.
    ASSERT_TRUE(toolsFile::copyFeedbackPicture((documents() / "Photos/holiday.png").string()));
    ASSERT_TRUE(toolsFile::copyFeedbackPicture((documents() / "taken.jpg").string()));
    // A copy would have landed at the top of Documents under its bare file name, as screen.png
    // does.
    EXPECT_FALSE(fs::exists(documents() / "holiday.png"));

    toolsFile::createLogZip();
    // Checked straight after the call without running the loop, so the post must arrive before
    // createLogZip returns. It is an ASSERT because m_posted[0] is read next.
    ASSERT_EQ(m_posted.size(), 1u);
    fs::path archive = documents() / "KPINFO-2024-12-30-12-04-05.zip";
    EXPECT_EQ(m_posted[0], archive.string());
    auto entries = readArchive(archive);
    std::set<std::string> names;
    for (const auto& [name, bytes] : entries)
        names.insert(name);
    // Comparing whole sets ignores the order in the archive and fails on an extra entry as well as
    // a missing one. Names are relative to Documents, which is why screen.png, copied to its top,
    // has no folder.
    EXPECT_EQ(names, (std::set<std::string>{"Log/KPLOG.log", "Log/kpsdk/kpsdk_1.log", "Log/UncaughtException.log",
                                            "UILog/KPUILOG.log", "log/hssdk1.log", "parameter.plist",
                                            "computerinfo.plist", "screen.png", "Photos/holiday.png",
                                            "taken.jpg"}));
    EXPECT_EQ(entries["log/hssdk1.log"], "messaging log");
    EXPECT_EQ(entries["taken.jpg"], "the user's own taken.jpg");
    EXPECT_EQ(entries["Log/KPLOG.log"], "process log");
    EXPECT_EQ(entries["screen.png"], "attached picture");
    EXPECT_NE(entries["parameter.plist"].find("10.0.0.9"), std::string::npos);
    // Both the value and the key must be absent from the packed settings, while the address saved
    // beside them stays.
    EXPECT_EQ(entries["parameter.plist"].find("secret-token"), std::string::npos);
    EXPECT_EQ(entries["parameter.plist"].find("<key>token</key>"), std::string::npos);

    toolsFile::removeLogZipAndLogImg();
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_FALSE(fs::exists(documents() / "KPINFO-2020-01-01-00-00-00.zip"));
    EXPECT_FALSE(fs::exists(documents() / "screen.png"));
    // holiday.png and taken.jpg were accepted as attachments too, but no copy was made of them, so
    // the clean-up must leave them.
    for (const char* kept :
         {"Photos/holiday.png", "Photos/notes.plist", "header.jpg", "SHOT.PNG", "taken.jpg", "im.db",
          "Log/KPLOG.log", "UILog/KPUILOG.log", "log/hssdk1.log", "parameter.plist", "computerinfo.plist"})
        EXPECT_TRUE(fs::exists(documents() / kept)) << kept;
    EXPECT_EQ(coretest::readFile(documents() / "taken.jpg"), "the user's own taken.jpg");
}

TEST_F(LogZipTest, NothingToPackOrNoDocumentsPostsNoPath) {
    toolsFile::createLogZip(); // an empty Documents folder
    {
        // The inner block limits the changed home to this one call.
        coretest::ScopedEnv root("QUORVANE_HOME", "/");
        toolsFile::createLogZip();
    }
    // Each call still posts exactly once, so an observer waiting for the result hears about a run
    // that packed nothing.
    EXPECT_EQ(m_posted, (std::vector<std::string>{"", ""}));
    for (const auto& entry : fs::directory_iterator(documents()))
        EXPECT_FALSE(entry.path().extension() == ".zip") << entry.path();
}

TEST_F(LogZipTest, UnwritableArchivePostsNoPath) {
    // Gives the run something to pack, so the empty path below can't come from an empty Documents
    // folder.
    m_home.write("Log/KPLOG.log", "process log");
    // The archive name is built from the clock, so fixing the time makes it predictable and lets
    // the folder below take exactly that path.
    pf::RunLoop::main().setWallNowMs(1735560245000);
    fs::create_directories(documents() / "KPINFO-2024-12-30-12-04-05.zip"); // a folder in the way
    toolsFile::createLogZip();
    EXPECT_EQ(m_posted, (std::vector<std::string>{""}));
}

} // namespace
