// StreamStatsText: the texts of one media stream's statistics row, as the two statistics tables
// show them: the in-call view's statistics window (StatsStyle::callWindow) and the media
// statistics table window MediaStatisticsWC (StatsStyle::mediaTable), which write the same
// fields by different rules. A pure function of the engine's row and a text lookup; any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kpsdk/KPMediaObjects.h"

enum class StatsStyle {
    callWindow, // whole numbers, "--" for what does not apply, resolution labels by height and width
    mediaTable, // the engine's numbers as written, "-" for what does not apply, the height itself
};

struct StreamStatsRow {
    std::string name; // the stream: this end or far end, audio, video or content
    std::string codec;
    std::string rate;        // real bandwidth
    std::string resolution;  // label and frame rate; nothing for audio
    std::string lossRate;    // percent
    std::string lostPackets; // cumulative
    std::string encryption;
    std::string delay;
    std::string jitter;
    std::string bandwidth; // detected bandwidth; audio only
};

// The text of a key of the table "localization".
using StatsTextLookup = std::function<std::string(std::string_view key)>;

StreamStatsRow formatStreamStats(const KPStreamStats& stats, StatsStyle style, const StatsTextLookup& text);

// The loss column: the lost packets in parentheses, then the rate and a percent sign, "(12)3%".
// The media table reads its lost-packet text as a whole number (0 when it is none).
std::string lossCell(const StreamStatsRow& row, StatsStyle style);

// The text of a table cell by column identifier: "0column" name, "1column" codec, "2column"
// rate, "3column" resolution, "4column" loss, "5column" encryption, "6column" delay, "7column"
// jitter, any other the bandwidth.
std::string statsCellText(const StreamStatsRow& row, std::string_view column, StatsStyle style);
// The same for row `row` of a table's rows; empty for a row the table does not have.
std::string statsCellText(const std::vector<StreamStatsRow>& rows, int row, std::string_view column, StatsStyle style);

// A float as its shortest decimal text that reads back the same, with ".0" for a whole number
// ("30.0", "0.5").
std::string shortestFloatText(double value, bool singlePrecision);
