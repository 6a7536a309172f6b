// The media statistics table window against a meeting on the simulated service: its table and
// heading from the engine's rows, the one-second refresh between start and stop, and an empty
// list emptying the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/call/MediaStatisticsWC.h"
#include "app/core/LanguageTool.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Window.h"
#include "tests/app/call/StatsCallFixture.h"

namespace {

using Lines = std::vector<std::string>;

std::string localized(const char* key) {
    return LanguageTool::localizedString(key, "localization");
}

class MediaStatisticsWCTest : public calltest::StatsCallTest {
protected:
    void TearDown() override {
        if (m_window) m_window->stopMediaTimer();
        m_window.reset();
        StatsCallTest::TearDown();
    }
    // The table's rows as a person reads them: every cell, column by column.
    Lines tableRows() {
        Lines rows;
        auto table = m_window->tab();
        for (int row = 0; row < table->numberOfRows(); ++row) {
            std::string line;
            for (const auto& column : table->tableColumns()) {
                if (!line.empty()) line += " | ";
                line += *m_window->objectValue(*table, column.identifier, row).asString();
            }
            rows.push_back(line);
        }
        return rows;
    }

    std::shared_ptr<MediaStatisticsWC> m_window = MediaStatisticsWC::create();
};

TEST_F(MediaStatisticsWCTest, ShowsEachStreamAndRefreshesEverySecondUntilStopped) {
    programRows({row(0, 0, 0, 0, true), row(1, 1, 1280, 720, true)});
    joinMeeting();
    m_window->showWindow();
    ASSERT_EQ(m_window->tab()->tableColumns().size(), 9u);
    EXPECT_EQ(m_window->tab()->tableColumns()[4].identifier, "4column");
    EXPECT_EQ(m_window->tab()->tableColumns()[8].title, localized("video.statistics.bandwidth"));
    EXPECT_TRUE(m_window->window()->isStandardButtonHidden(pf::ui::WindowButton::zoom));

    m_window->startMediaTimer();
    const std::string sentAudio = localized("video.statistics.column.thisEnd.audio");
    const std::string receivedVideo = localized("video.statistics.column.farEnd.video");
    const std::string encrypted = localized("video.statistics.column.encrypted");
    EXPECT_EQ(
        tableRows(),
        (Lines{sentAudio + " | OPUS | 48.3 | - | (12)3.0% | " + encrypted + " | 0 | 1.0 | 64.0",
               receivedVideo + " | H264 | 48.3 | 720p (30.0) | (12)3.0% | " + encrypted + " | 0 | 1.0 | -"}));
    EXPECT_EQ(m_window->winTitleLb()->stringValue(), localized("home.signl.title") + encrypted);
    EXPECT_EQ(m_window->heightConstraint()->constant(), 64);
    EXPECT_TRUE(pf::ui::automation::describe(*m_window->window()).find("720p (30.0)") != std::string::npos);

    programRows({row(2, 0, 320, 180, false)});
    pf::RunLoop::main().advance(999);
    EXPECT_EQ(tableRows().size(), 2u);
    pf::RunLoop::main().advance(1);
    ASSERT_EQ(tableRows().size(), 1u);
    EXPECT_EQ(m_window->rows()[0].resolution, "180p (30.0)");
    EXPECT_EQ(m_window->winTitleLb()->stringValue(),
              localized("home.signl.title") + localized("video.statistics.column.unencrypted"));

    m_window->stopMediaTimer();
    programRows({row(0, 0, 0, 0, true), row(0, 1, 0, 0, true), row(0, 1, 0, 0, true)});
    pf::RunLoop::main().advance(3000);
    EXPECT_EQ(tableRows().size(), 1u);

    // Out of the call the engine has no statistics: the table empties and takes no height.
    leaveMeeting();
    m_window->getMediaInfo();
    EXPECT_TRUE(tableRows().empty());
    EXPECT_EQ(m_window->heightConstraint()->constant(), 0);
}

// What a person inspecting the table sees of its columns: each localised title, 110 points, the
// pale blue header and no in-place editing, in both languages.
TEST_F(MediaStatisticsWCTest, InspectShowsEachColumnWithItsHeaderColourAndNoEditing) {
    struct Case {
        const char* language;
        const char* first; // column 0's heading line
        const char* last;  // column 8's
    };
    const Case cases[] = {
        {"en", "column 0: #0column \"Stream\" width 110 header #F3F8FF not editable",
         "column 8: #8column \"Bandwidth (kbps)\" width 110 header #F3F8FF not editable"},
        {"zh-Hans", "column 0: #0column \"媒体流\" width 110 header #F3F8FF not editable",
         "column 8: #8column \"带宽 (kbps)\" width 110 header #F3F8FF not editable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        LanguageTool::setUserlanguage(c.language);
        auto window = MediaStatisticsWC::create();
        window->showWindow();
        auto text = pf::ui::automation::inspect("mediaStatisticsTable", window->window().get());
        ASSERT_TRUE(text.ok()) << text.error().message;
        EXPECT_NE(text->find(c.first), std::string::npos) << *text;
        EXPECT_NE(text->find(c.last), std::string::npos) << *text;
        EXPECT_NE(text->find("row height: 32"), std::string::npos) << *text;
        for (const auto& column : window->tab()->tableColumns()) {
            EXPECT_FALSE(column.editable) << column.identifier;
            EXPECT_EQ(column.headerBackgroundColor, pf::ui::Color::rgb(243 / 255.0, 248 / 255.0, 1.0))
                << column.identifier;
        }
        window->window()->orderOut();
    }
}

} // namespace
