// Camera and microphone authorisation: statuses per media type, and what a request does from
// each status (only "not determined" asks, and the answer sticks).
#include <gtest/gtest.h>

#include <optional>

#include "platform/av/CaptureDevice.h"
#include "platform/foundation/RunLoop.h"
#include "tests/platform/foundation/ProcessStateScope.h"

namespace pf::av {
namespace {

// Checks the camera and microphone permissions, which are process-wide and kept per media type. A
// test sets a status and the answer the user would give, requests access, then runs the main run
// loop, because the completion arrives only there. The granted flag, the status afterwards and the
// number of questions asked must then agree.
class CaptureDeviceTest : public ::testing::Test {
protected:
    pftest::ProcessStateScope m_processState; // permissions as granted, the manual clock
};

TEST_F(CaptureDeviceTest, ProgramDefaultIsAuthorisedForBoth) {
    EXPECT_EQ(CaptureDevice::authorizationStatus(MediaType::video), AuthorizationStatus::authorized);
    EXPECT_EQ(CaptureDevice::authorizationStatus(MediaType::audio), AuthorizationStatus::authorized);
}

TEST_F(CaptureDeviceTest, RequestAsksOnlyWhenNotDeterminedAndTheAnswerSticks) {
    struct Case {
        AuthorizationStatus before;
        bool answer;
        bool granted;
        AuthorizationStatus after;
        int requests;
    };
    // In the last three rows the prepared answer contradicts the status, so an answer that was
    // wrongly consulted would change the result.
    const Case cases[] = {
        {AuthorizationStatus::notDetermined, true, true, AuthorizationStatus::authorized, 1},
        {AuthorizationStatus::notDetermined, false, false, AuthorizationStatus::denied, 1},
        {AuthorizationStatus::denied, true, false, AuthorizationStatus::denied, 0},
        {AuthorizationStatus::restricted, true, false, AuthorizationStatus::restricted, 0},
        {AuthorizationStatus::authorized, false, true, AuthorizationStatus::authorized, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.before) * 10 + c.answer);
        // The reset comes first because the next two calls build on it. It also clears the request
        // count, which would otherwise add up over the rows.
        CaptureDevice::resetAuthorization();
        CaptureDevice::setAuthorizationStatus(MediaType::audio, c.before);
        CaptureDevice::setRequestAnswer(MediaType::audio, c.answer);

        // An optional tells a completion that has not run from one that reported false.
        std::optional<bool> granted;
        CaptureDevice::requestAccess(MediaType::audio, [&](bool g) { granted = g; });
        EXPECT_FALSE(granted.has_value()) << "the completion is posted, not called inline";
        // The completion refers to a local of this pass, so it has to run before the pass ends.
        RunLoop::main().runUntilIdle();
        ASSERT_TRUE(granted.has_value());
        EXPECT_EQ(*granted, c.granted);
        EXPECT_EQ(CaptureDevice::authorizationStatus(MediaType::audio), c.after);
        EXPECT_EQ(CaptureDevice::requestCount(MediaType::audio), c.requests);
        // The camera is a separate permission.
        EXPECT_EQ(CaptureDevice::authorizationStatus(MediaType::video), AuthorizationStatus::authorized);
    }
}

} // namespace
} // namespace pf::av
