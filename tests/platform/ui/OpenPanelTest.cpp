// The open panel: paths checked for existence, kind and type before it closes, chosen through
// automation or by a person at the console.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Fixture.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Console.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/Panel.h"

using namespace pf::ui;
namespace fs = std::filesystem;

namespace {

// The panels' handlers write response and chosen here, so a test can see whether a panel has
// answered and with what.
class OpenPanelTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The process id keeps test runs at the same time out of each other's folder.
        dir = fs::temp_directory_path() / ("pf_ui_open_" + std::to_string(::getpid()));
        fs::create_directories(dir / "folder");
        // The contents are no picture at all: the panel judges a file by its extension, in any
        // case.
        for (const char* name : {"face.PNG", "notes.txt", "b.jpg"}) std::ofstream(dir / name) << "x";
    }
    void TearDown() override {
        // Cancelling calls the panel's handler, which writes to this fixture, so panels a test
        // left open are closed while the fixture still exists.
        for (auto& panel : OpenPanel::shownPanels()) panel->cancel();
        fs::remove_all(dir);
        UiTest::TearDown();
    }
    std::shared_ptr<OpenPanel> imagePanel() {
        auto panel = OpenPanel::create();
        panel->setAllowedFileTypes({"png", "jpeg", "jpg"});
        panel->begin([this](int r, const std::vector<fs::path>& paths) {
            response = r;
            chosen = paths;
        });
        return panel;
    }
    fs::path dir;
    // -1 means no answer yet; OK and Cancel each replace it.
    int response = -1;
    std::vector<fs::path> chosen;
};

TEST_F(OpenPanelTest, ChecksEveryPathBeforeItCloses) {
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        bool multiple, directories;
        std::string error; // empty: accepted
    };
    std::string d = dir.string();
    const Case cases[] = {
        {"allowed type, any case", {d + "/face.PNG"}, false, false, ""},
        {"type not allowed", {d + "/notes.txt"}, false, false, d + "/notes.txt: only png, jpeg, jpg files can be chosen"},
        {"missing", {d + "/gone.png"}, false, false, d + "/gone.png: no such file or folder"},
        {"folder not allowed", {d + "/folder"}, false, false, d + "/folder: a folder cannot be chosen here"},
        {"folder allowed", {d + "/folder"}, false, true, ""},
        {"two without multiple", {d + "/face.PNG", d + "/b.jpg"}, false, false, "only one item can be chosen"},
        {"two with multiple", {d + "/face.PNG", d + "/b.jpg"}, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, or the answer of the previous panel would hide that this one stayed
        // open.
        response = -1;
        auto panel = OpenPanel::create();
        panel->setAllowedFileTypes({"png", "jpeg", "jpg"});
        panel->setAllowsMultipleSelection(c.multiple);
        panel->setCanChooseDirectories(c.directories);
        panel->begin([this](int r, const std::vector<fs::path>& paths) {
            response = r;
            chosen = paths;
        });
        // No panel is named: the call acts on the one being shown, so each case must end with its
        // panel closed.
        auto result = automation::chooseFiles(c.paths);
        if (c.error.empty()) {
            ASSERT_TRUE(result.ok()) << result.error().message;
            EXPECT_EQ(response, kModalResponseOK);
            EXPECT_EQ(chosen.size(), c.paths.size());
            EXPECT_FALSE(panel->window()->isVisible());
        } else {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error().message, c.error);
            EXPECT_EQ(response, -1) << "the panel stays open";
            // A refused choice leaves the panel up. It is cancelled here so the next case finds
            // only its own, which also checks that Cancel reaches the handler.
            panel->cancel();
            EXPECT_EQ(response, kModalResponseCancel);
        }
    }
    // By now each panel has been accepted or cancelled, so even a valid path has nothing to go to.
    EXPECT_EQ(automation::chooseFiles({d + "/b.jpg"}).error().message, "no open panel is shown");
}

TEST_F(OpenPanelTest, PersonTypesAPathAtTheConsole) {
    // The returned pointer is dropped; the panel stays shown and the console still finds it.
    imagePanel();
    // The first path has a type that is not allowed, so that click leaves the panel open with its
    // problem shown. The second path replaces the first in the same panel and is accepted.
    std::istringstream in("type path " + dir.string() + "/notes.txt\nclick open\ntype path " + dir.string() +
                          "/b.jpg\nclick open\n");
    std::ostringstream out;
    Console console(in, out, Console::Mode::script);
    // The refused choice is a message in the panel, not a failed command, so the script still ends
    // with 0.
    EXPECT_EQ(console.run(), 0);
    EXPECT_NE(out.str().find("TextField #problem \"" + dir.string() + "/notes.txt: only png, jpeg, jpg files can be chosen\""),
              std::string::npos)
        << out.str();
    EXPECT_EQ(response, kModalResponseOK);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], dir / "b.jpg");
}

} // namespace
