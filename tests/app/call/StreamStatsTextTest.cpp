// The statistics rows' texts under both tables' rules: stream names by type and direction,
// bandwidth and resolution by kind, resolution labels, whole numbers against the engine's own,
// delay and jitter below one, and the loss cell.
#include <gtest/gtest.h>

#include <string>

#include "app/call/StreamStatsText.h"

namespace {

// Keys come back as themselves, so a text shows which key was chosen.
std::string keyAsText(std::string_view key) {
    return std::string(key);
}

// The fractions are picked so that cutting and rounding give different texts: 64.7 reads 64 when
// cut and 65 when rounded, and 3.6 reads 3 or 4. A delay of 0.9 and a jitter of 1.0 sit on either
// side of the limit of one.
KPStreamStats stream(std::int32_t type, std::int32_t dir, std::int32_t width = 0, std::int32_t height = 0) {
    KPStreamStats stats;
    stats.type = type;
    stats.dir = dir;
    stats.resolution = {width, height};
    stats.payload_type = "H264";
    stats.fps = 30;
    stats.real_bandwidth = 512.36f;
    stats.detect_bandwidth = 64.7f;
    stats.packet_loss_rate = 3.6f;
    stats.cum_packet_loss = 12;
    stats.delay = 0.9f;
    stats.jitter = 1.0f;
    stats.is_encrypted = true;
    return stats;
}

TEST(StreamStatsText, NamesByTypeAndDirection) {
    struct Case {
        std::int32_t type, dir;
        const char* key;
    };
    // Type 0 is audio, 1 is video, and another value, here 2 or 9, counts as content. Direction 0
    // is this end; 1 and 7 both give the far end, so what counts is whether it is zero.
    const Case cases[] = {
        {0, 0, "video.statistics.column.thisEnd.audio"},   {0, 1, "video.statistics.column.farEnd.audio"},
        {1, 0, "video.statistics.column.thisEnd.video"},   {1, 7, "video.statistics.column.farEnd.video"},
        {2, 0, "video.statistics.column.thisEnd.content"}, {9, 1, "video.statistics.column.farEnd.content"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        for (StatsStyle style : {StatsStyle::callWindow, StatsStyle::mediaTable})
            EXPECT_EQ(formatStreamStats(stream(c.type, c.dir), style, keyAsText).name, c.key);
    }
}

TEST(StreamStatsText, CallWindowRowsUseWholeNumbersAndResolutionLabels) {
    struct Case {
        const char* name;
        KPStreamStats stats;
        const char* resolution;
        const char* bandwidth;
    };
    // Only the audio row shows the detected bandwidth, and only the others show a resolution. The
    // label goes by exact height: 1088 and 192 are 1080 and 180 rounded up to a multiple of 16 and
    // share their labels, while heights with no label of their own, such as 1920 or 600, fall to
    // 90p.
    const Case cases[] = {
        {"audio", stream(0, 0), "--", "64"},
        {"1080 lines", stream(1, 1, 1920, 1080), "1080p (30)", "--"},
        {"1088 lines", stream(1, 1, 1920, 1088), "1080p (30)", "--"},
        {"720 lines", stream(1, 0, 1280, 720), "720p (30)", "--"},
        {"192 lines", stream(2, 1, 320, 192), "180p (30)", "--"},
        {"portrait 1080 wide", stream(1, 1, 1080, 1920), "90p (30)", "--"},
        {"unknown size", stream(1, 1, 800, 600), "90p (30)", "--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StreamStatsRow row = formatStreamStats(c.stats, StatsStyle::callWindow, keyAsText);
        EXPECT_EQ(row.resolution, c.resolution);
        EXPECT_EQ(row.bandwidth, c.bandwidth);
        EXPECT_EQ(row.codec, "H264");
        EXPECT_EQ(row.rate, "512.4");
        EXPECT_EQ(row.delay, "--"); // 0.9
        EXPECT_EQ(row.jitter, "1"); // 1.0
        EXPECT_EQ(row.encryption, "video.statistics.column.encrypted");
        EXPECT_EQ(statsCellText(row, "4column", StatsStyle::callWindow), "(12)3%");
    }
}

TEST(StreamStatsText, MediaTableRowsKeepTheEnginesNumbers) {
    struct Case {
        const char* name;
        KPStreamStats stats;
        const char* resolution;
        const char* bandwidth;
    };
    // One dash stands for a cell without a value here, where the call window has two, and the
    // frame rate keeps its decimal.
    const Case cases[] = {
        {"audio", stream(0, 0), "-", "64.7"},
        {"720 lines", stream(1, 1, 1280, 720), "720p (30.0)", "-"},
        {"180 lines", stream(1, 1, 320, 180), "180p (30.0)", "-"},
        {"108 lines", stream(2, 0, 192, 108), "90p (30.0)", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StreamStatsRow row = formatStreamStats(c.stats, StatsStyle::mediaTable, keyAsText);
        EXPECT_EQ(row.resolution, c.resolution);
        EXPECT_EQ(row.bandwidth, c.bandwidth);
        EXPECT_EQ(row.rate, "512.4");
        // A delay below one reads 0 in this table, where the call window shows dashes.
        EXPECT_EQ(row.delay, "0");    // 0.9
        EXPECT_EQ(row.jitter, "1.0"); // 1.0
        EXPECT_EQ(statsCellText(row, "4column", StatsStyle::mediaTable), "(12)3.6%");
    }
    KPStreamStats plain = stream(1, 0, 1280, 720);
    plain.payload_type.reset();
    plain.is_encrypted = false;
    // Together with 512.36 giving 512.4 above, this shows that the rate is rounded to the nearest
    // tenth, neither cut nor raised.
    plain.real_bandwidth = 512.34f;
    const StreamStatsRow row = formatStreamStats(plain, StatsStyle::mediaTable, keyAsText);
    EXPECT_EQ(row.codec, "");
    EXPECT_EQ(row.rate, "512.3");
    EXPECT_EQ(row.encryption, "video.statistics.column.unencrypted");
}

TEST(StreamStatsText, CellsByColumnAndTheLossCellsLostPackets) {
    // Ten values for nine columns: the fifth and sixth, 2 and 7, meet in column 4 as (7)2%, so the
    // values after them move up by one.
    StreamStatsRow row{"n", "c", "r", "s", "2", "7", "e", "d", "j", "b"};
    const char* expected[] = {"n", "c", "r", "s", "(7)2%", "e", "d", "j", "b"};
    for (int column = 0; column < 9; ++column)
        EXPECT_EQ(statsCellText(row, std::to_string(column) + "column", StatsStyle::callWindow),
                  expected[column]);
    // A name that matches no column gets the same text as column 8.
    EXPECT_EQ(statsCellText(row, "other", StatsStyle::callWindow), "b");
    // A lost count that is not a number reads as 0, and the loss rate still shows.
    row.lostPackets = "many";
    EXPECT_EQ(lossCell(row, StatsStyle::mediaTable), "(0)2%");
}

} // namespace
