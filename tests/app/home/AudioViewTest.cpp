// The settings' audio page through the automation layer: device labels from a service file,
// the two lists, the test sound's button and the level meter fed with microphone samples.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "HomeFixture.h"
#include "app/home/AudioView.h"
#include "app/home/SettingVC.h"
#include "platform/av/MicrophoneInput.h"
#include "platform/kpsdk/KPServiceConfig.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Layer.h"

namespace hometest {
namespace {

namespace automation = pf::ui::automation;
using Page = SettingVC::Page;

// Opens the settings window's audio page as a person would and checks what it shows. Each test
// gets the page from showAudioPage, which brings the window forward and clicks the menu item, and
// then acts through automation clicks or the page's own objects. Time passes only when a test
// advances the main run loop, so a tone is pushed into the shared microphone input first and read
// back as lit bars after the advance. Clicking another menu item is how a test makes the page
// disappear.
class AudioViewTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        // The sound has to be in the bundle before a test opens the page, since the playback tests
        // require a player. Called without options, copy_file throws if the target exists, so the
        // bundle must not hold a speaker.wav yet.
        std::filesystem::copy_file(QV_SPEAKER_SOUND_FILE, m_bundle.path() / "speaker.wav");
    }
    // The settings window with its audio page showing.
    std::shared_ptr<AudioView> showAudioPage() {
        auto controller = windowCenter::shared().settingWindow();
        EXPECT_TRUE(controller.ok());
        // ASSERT macros need a void function, so a failure here is recorded by EXPECT and passed
        // on as null, which the tests stop on with ASSERT_TRUE(page).
        if (!controller) return nullptr;
        controller.value()->window()->makeKeyAndOrderFront();
        drain();
        EXPECT_TRUE(automation::click("audioView").ok()); // the menu item
        drain();
        auto screen = std::dynamic_pointer_cast<SettingVC>(controller.value()->contentViewController());
        // Both casts give null for an unexpected type, so a wrong content controller or page also
        // ends as a null page for the caller.
        return screen ? std::dynamic_pointer_cast<AudioView>(screen->page(Page::audio)) : nullptr;
    }
    // How many bars of the meter are lit.
    static int litBars(AudioView& page) {
        int lit = 0;
        // Lit means exactly this background colour; a bar without a layer counts as dark.
        for (const auto& bar : page.soudScaleView()->subviews())
            if (bar->layer() && bar->layer()->backgroundColor() == pf::ui::Color::fromHex("0x4381ff")) ++lit;
        return lit;
    }
    // A sine whose average power is `db` dB.
    static void speak(float db) {
        // A sine of amplitude A has a root mean square of A / sqrt(2), hence the factor. For -20
        // dB the level is 0.1 and the amplitude about 0.141; for 0 dB the amplitude is about
        // 1.414.
        pf::av::MicrophoneInput::shared().pushTone(float(std::pow(10.0, db / 20.0) * std::sqrt(2.0)), 4410);
    }
};

TEST_F(AudioViewTest, TheMeterFollowsTheMicrophoneFromAnImmediateFirstTick) {
    auto page = showAudioPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->recorder());
    EXPECT_EQ(litBars(*page), 0); // first tick at once: silence
    struct Case {
        float db;
        int lit;
    };
    // The quiet case comes last, after the full meter, so it also shows that lit bars go dark
    // again.
    for (Case c : {Case{-40, 9}, Case{-20, 32}, Case{0, AudioView::kBarCount}, Case{-60, 0}}) {
        SCOPED_TRACE(c.db);
        speak(c.db);
        // The tone is already waiting when the second passes, so the meter's timer finds it at its
        // next tick.
        pf::RunLoop::main().advance(1000);
        drain();
        EXPECT_NEAR(litBars(*page), c.lit, 1); // a measured tone, not an exact power
    }
}

TEST_F(AudioViewTest, EachAppearanceMakesANewRecorderAndDisappearanceStopsIt) {
    auto page = showAudioPage();
    ASSERT_TRUE(page);
    // Holding this pointer keeps the first recorder alive after the page drops it: it can still be
    // asked whether it records, and a new recorder cannot reuse its address and defeat the
    // comparison below.
    auto first = page->recorder();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isRecording());
    ASSERT_TRUE(automation::click("conventionalView").ok()); // the general page
    drain();
    EXPECT_FALSE(first->isRecording());
    EXPECT_FALSE(page->recorder());
    EXPECT_FALSE(page->environmentValumeTimer());
    // At 0 dB this tone would fill the meter if the page were showing, so a meter that is dark on
    // return proves the sound was dropped.
    speak(0);
    pf::RunLoop::main().advance(3000);
    drain();
    ASSERT_TRUE(automation::click("audioView").ok());
    drain();
    ASSERT_TRUE(page->recorder());
    EXPECT_NE(page->recorder(), first);
    EXPECT_EQ(litBars(*page), 0); // nothing heard while away reaches the new meter
}

TEST_F(AudioViewTest, PlayIsDisabledWhileTheTestSoundPlays) {
    auto page = showAudioPage();
    ASSERT_TRUE(page && page->musicPlayer());
    ASSERT_TRUE(automation::click("playAudioBtn").ok());
    EXPECT_TRUE(page->musicPlayer()->isPlaying());
    EXPECT_EQ(page->playAudioBtn()->buttonState(), QNSTAnswerButtonState::disabled);
    (void)automation::click("playAudioBtn"); // a second tap changes nothing
    EXPECT_TRUE(page->musicPlayer()->isPlaying());
    EXPECT_EQ(page->playAudioBtn()->buttonState(), QNSTAnswerButtonState::disabled);
    // The duration is in seconds and the cast drops the fraction, so the extra 10 ms carries the
    // clock past the end: 1.2345 s gives 1234 + 10 = 1244 ms.
    pf::RunLoop::main().advance(static_cast<pf::Millis>(page->musicPlayer()->duration() * 1000) + 10);
    drain();
    EXPECT_FALSE(page->musicPlayer()->isPlaying());
    EXPECT_EQ(page->playAudioBtn()->buttonState(), QNSTAnswerButtonState::normal);
}

TEST_F(AudioViewTest, TheListsExcludeEachOtherAndChoosingShowsTheLabel) {
    auto page = showAudioPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->micValue()->stringValue(), "Built-in Microphone");
    EXPECT_EQ(page->audioPlayerValue()->stringValue(), "Built-in Speaker"); // category 1
    ASSERT_TRUE(automation::click("chooseMicBtn").ok());
    EXPECT_FALSE(page->micView()->isHidden());
    EXPECT_EQ(page->micView()->frame().height(), 2 * 32 + 8);
    // The constraint must agree with the frame, 72 in both, or the next layout would undo the
    // height.
    EXPECT_EQ(page->micCinstraint()->constant(), 2 * 32 + 8);
    ASSERT_TRUE(automation::click("chooseAudioPlayerBtn").ok());
    EXPECT_TRUE(page->micView()->isHidden());
    EXPECT_FALSE(page->speakerView()->isHidden());
    EXPECT_EQ(page->speakerConstraint()->constant(), 2 * 32 + 8);
    // A device of category 0 is labelled with its own name, unlike the category 1 speaker above,
    // which shows the built-in text.
    page->speakerView()->chooseDevice(std::make_shared<KPDevice>(KPDevice{12, "USB Headset", 0}));
    EXPECT_EQ(page->audioPlayerValue()->stringValue(), "USB Headset");
    ASSERT_TRUE(automation::click("chooseMicBtn").ok());
    EXPECT_TRUE(page->speakerView()->isHidden());
    // The microphone list is still open here, so leaving the page has a list to hide and a button
    // to put back to normal.
    ASSERT_TRUE(automation::click("conventionalView").ok());
    drain();
    EXPECT_TRUE(page->micView()->isHidden());
    EXPECT_EQ(page->chooseMicBtn()->buttonState(), QNSTAnswerButtonState::normal);
}

TEST_F(AudioViewTest, PlayComesBackWhenTheSoundEndsSuccessfullyOrNot) {
    auto page = showAudioPage();
    ASSERT_TRUE(page && page->musicPlayer());
    // The second round depends on the first: its click starts the sound only if the button came
    // back to normal.
    for (bool successfully : {true, false}) {
        SCOPED_TRACE(successfully);
        ASSERT_TRUE(automation::click("playAudioBtn").ok());
        ASSERT_EQ(page->playAudioBtn()->buttonState(), QNSTAnswerButtonState::disabled);
        // Playback is stopped by hand so that the end can be reported directly below with either
        // result, without waiting for the sound.
        page->musicPlayer()->stop();
        // The platform's player reports the end, here one that failed to decode or finished.
        page->audioPlayerDidFinishPlaying(*page->musicPlayer(), successfully);
        EXPECT_EQ(page->playAudioBtn()->buttonState(), QNSTAnswerButtonState::normal);
    }
}

TEST_F(AudioViewTest, AServiceFilesDevicesShowWithTheSystemDefaultAndBuiltInTexts) {
    const auto file = m_home.path() / "service.json";
    // The json delimiter is needed because the text contains a parenthesis followed by a quote,
    // after MacBook, which would end a plain raw string. The unnamed stream is destroyed at the
    // end of the statement, so the file is complete before loadFile reads it.
    std::ofstream(file) << R"json({"devices": {
        "microphone": [{"id": 5, "name": "System Default Microphone (MacBook)", "category": 1},
                       {"id": 6, "name": "Studio Mic", "category": 0}],
        "speaker": [{"id": 15, "name": "Desk Speakers", "category": 1},
                    {"id": 16, "name": "System Default Speaker", "category": 0}]}})json";
    auto loaded = KPServiceConfig::loadFile(file.string());
    ASSERT_TRUE(loaded.config) << loaded.error;
    probe().configure([&](KPServiceConfig& config) { config = *loaded.config; });
    // The devices are chosen before the page is opened, so the first labels already come from ids
    // 5 and 15.
    kpsdk::shared().getKPEngine()->setDevice(KPDeviceType::microphone, 5);
    kpsdk::shared().getKPEngine()->setDevice(KPDeviceType::speaker, 15);
    auto page = showAudioPage();
    ASSERT_TRUE(page);
    // The name decides before the category: device 5 is of category 1 too, yet its "System
    // Default" name wins over the built-in text that device 15 gets.
    EXPECT_EQ(page->micValue()->stringValue(), "System Default");
    EXPECT_EQ(page->audioPlayerValue()->stringValue(), "Built-in Speaker"); // category 1
    struct Case {
        const char* open;
        const char* list;
        // A pointer to the getter lets one loop read the microphone label in one round and the
        // speaker label in the other.
        std::shared_ptr<pf::ui::TextField> (AudioView::*value)() const;
        const char* shown;
    };
    const Case cases[] = {{"chooseMicBtn", "micView", &AudioView::micValue, "Studio Mic"},
                          {"chooseAudioPlayerBtn", "speakerView", &AudioView::audioPlayerValue, "System Default"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        ASSERT_TRUE(automation::click(c.open).ok());
        auto list = std::dynamic_pointer_cast<GeneralTableView>(automation::find(c.list));
        ASSERT_TRUE(list && !list->isHidden());
        ASSERT_EQ(list->listArr().size(), 2u);
        // Rows count from zero, so row 1 is the second device: id 6 shows its own name, and id 16
        // is shortened to "System Default".
        ASSERT_TRUE(automation::selectRow("tabView", 1).ok());
        drain();
        EXPECT_EQ(((*page).*c.value)()->stringValue(), c.shown);
        EXPECT_TRUE(list->isHidden());
    }
}

} // namespace
} // namespace hometest
