// Sharing as a person does it at the console, from a fresh home, with two screens and the
// simulated service's defaults: signed in as demo and in meeting 1001, Share opens the picker
// with both screens and the service's application windows; screen 2 with the computer's sound
// goes to the engine (the virtual audio device's UID first, then the content settings, the
// screen's number and the share); quitting then shows the leave prompt and the program goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/PropertyList.h"
#include "tests/app/ProgramScript.h"
#include "tests/platform/foundation/TempFolder.h"

namespace {

using pftest::readFile;

// The program on a console script with two screens, as a person with a second display runs it.
class ShareScript : public programtest::ProgramScript {
protected:
    pftest::ScopedEnv m_twoScreens{"QUORVANE_SCREENS", "1440x900,1920x1080"};
};

TEST_F(ShareScript, InMeeting1001Screen2IsSharedWithSoundAndQuittingAsksToLeave) {
    const std::string out = runScript(programtest::kSignInAsDemo +
                                      "page webKit post callbackObj \"joinConf$1001&\"\n"
                                      "click videoBtn\n"
                                      "wait for shareBtn\n"
                                      "click shareBtn\n"
                                      "select screenCollectionView 1\n"
                                      "click shareAudioBtn\n"
                                      "click shareBtn\n"
                                      "wait for ShareContentWindow\n"
                                      "quit\n"
                                      "windows\n");
    // The in-call tool bar's Share opens the picker: two screens and the service's three windows.
    const std::string picker = outputOf(out, "click shareBtn");
    EXPECT_NE(picker.find("Window \"ShareContentManagerWindow\" key main"), std::string::npos) << out;
    EXPECT_NE(picker.find("CollectionView #screenCollectionView items=2"), std::string::npos) << out;
    EXPECT_NE(picker.find("TextField #screenName \"Screen 1\""), std::string::npos) << out;
    EXPECT_NE(picker.find("TextField #screenName \"Screen 2\""), std::string::npos) << out;
    EXPECT_NE(picker.find("CollectionView #applicationCollectionView items=3"), std::string::npos) << out;
    EXPECT_NE(picker.find("QNSTAnswerButton #shareBtn \"Share\" disabled"), std::string::npos) << out;
    EXPECT_NE(outputOf(out, "click shareAudioBtn").find("\"Share computer sound\" on"), std::string::npos)
        << out;

    // The engine heard, in this order: the virtual device's UID, the two content settings, the
    // second screen's number behind the handle, the share.
    const std::string engine = readFile(m_home.path() / "Log" / "kpsdk.log");
    std::size_t at = 0;
    for (const char* line :
         {"call setVirtualDeviceUID: KPAudioDevice2ch_UID", "call enableContentHighFPS: false",
          "call enableContentAudio: true", "setLocalContentWindow: screen 2", "call sendContent"}) {
        SCOPED_TRACE(line);
        const auto found = engine.find(line, at);
        ASSERT_NE(found, std::string::npos) << engine;
        at = found;
    }
    auto settings = pf::PropertyList::readFile(m_home.path() / "parameter.plist");
    ASSERT_TRUE(settings.ok());
    EXPECT_EQ((*settings)["enableContentAudio"], pf::Value(true));

    // Quitting during the meeting: the leave prompt, and the program reads on.
    const std::string quit = outputOf(out, "quit");
    EXPECT_NE(quit.find("Window \"GeneralPromptWC\" key main"), std::string::npos) << out;
    EXPECT_NE(quit.find("the application did not quit"), std::string::npos) << out;
    EXPECT_NE(outputOf(out, "windows").find("\"GeneralPromptWC\" key main"), std::string::npos) << out;
    EXPECT_NE(out.find("the input ended; leaving"), std::string::npos) << out;
}

} // namespace
