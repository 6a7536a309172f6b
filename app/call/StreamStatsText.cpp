// StreamStatsText: the two tables' rules for the texts of one statistics row.
#include "app/call/StreamStatsText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Turns one engine statistics record into display texts and picks the text for a table cell.
// formatStreamStats fills name, codec and encryption alike for both styles, then passes the row to
// fillCallWindow or fillMediaTable, which write the remaining fields by their own rounding and
// placeholder rules. statsCellText later reads a finished row by column identifier and lets
// lossCell join two of its fields. No state is kept between calls.
constexpr std::int32_t kAudio = 0;
constexpr std::int32_t kVideo = 1;

// A float value truncated toward zero to a 32-bit integer, as "%d" of a cast shows it; values
// outside the range (or not numbers) are clamped rather than left undefined.
std::string truncated(double value) {
    // NaN is tested first because it fails both comparisons below and would reach the cast, which
    // is undefined for it. Ordinary values lose their fraction: 3.9 gives "3" and -3.9 gives "-3".
    if (std::isnan(value)) return "0";
    if (value >= 2147483647.0) return "2147483647";
    if (value <= -2147483648.0) return "-2147483648";
    return std::to_string(static_cast<std::int32_t>(value));
}

std::string streamNameKey(const KPStreamStats& stats) {
    // Any direction but 0 is the far end, and any type but audio and video is content: dir 1 with
    // type 1 gives "video.statistics.column.farEnd.video".
    const char* end = stats.dir == 0 ? "thisEnd" : "farEnd";
    const char* kind = stats.type == kAudio ? "audio" : stats.type == kVideo ? "video" : "content";
    return std::string("video.statistics.column.") + end + "." + kind;
}

// The call window's label of a resolution, from its "height x width" text: the known sizes by
// name, everything else (a portrait stream among them) "90".
std::string resolutionLabel(const KPSize& size) {
    struct Known {
        const char* text;
        const char* label;
    };
    static constexpr Known kKnown[] = {{"1080x1920", "1080"}, {"1088x1920", "1080"}, {"720x1280", "720"},
                                       {"480x640", "480"},    {"360x480", "360"},    {"180x320", "180"},
                                       {"192x320", "180"}};
    // Height comes first: a picture 1280 wide and 720 high gives "720x1280" and the label "720".
    // Turned upright it gives "1280x720", which matches no entry. The match is exact, so one
    // differing line or column also ends at "90".
    const std::string text = std::to_string(size.height) + "x" + std::to_string(size.width);
    for (const Known& known : kKnown)
        if (text == known.text) return known.label;
    return "90";
}

// The call window's delay and jitter: "--" below one, else the whole number.
std::string wholeOrDashes(float value) {
    // 0.9 gives "--" and 1.9 gives "1". NaN is not below one, so it goes on to truncated and comes
    // out as "0".
    return value < 1.0f ? "--" : truncated(value);
}

void fillCallWindow(const KPStreamStats& stats, StreamStatsRow& row) {
    const bool audio = stats.type == kAudio;
    row.bandwidth = audio ? truncated(stats.detect_bandwidth) : "--";
    char rate[64];
    std::snprintf(rate, sizeof rate, "%.1f", static_cast<double>(stats.real_bandwidth));
    row.rate = rate;
    // A 720 by 1280 stream at 29.97 frames reads "720p (29)", as the frame rate is cut, not
    // rounded.
    row.resolution = audio ? "--" : resolutionLabel(stats.resolution) + "p (" + truncated(stats.fps) + ")";
    row.lossRate = truncated(stats.packet_loss_rate);
    row.lostPackets = std::to_string(static_cast<std::int32_t>(stats.cum_packet_loss));
    row.delay = wholeOrDashes(stats.delay);
    row.jitter = wholeOrDashes(stats.jitter);
}

void fillMediaTable(const KPStreamStats& stats, StreamStatsRow& row) {
    if (stats.type == kAudio) {
        row.bandwidth = shortestFloatText(stats.detect_bandwidth, true);
        row.resolution = "-";
    } else {
        row.bandwidth = "-";
        // Only the height counts here: 180 is written as it is, 179 becomes "90", and an upright
        // stream 1920 high reads "1920p", unlike in the call window.
        const std::string height =
            stats.resolution.height > 179 ? std::to_string(stats.resolution.height) : "90";
        row.resolution = height + "p (" + shortestFloatText(stats.fps, true) + ")";
    }
    // One decimal place, halves away from zero, shown as a double.
    row.rate = shortestFloatText(std::round(static_cast<double>(stats.real_bandwidth) * 10) / 10, false);
    // The flag true marks a value that was a float. Printed as a double, 0.1f would show the
    // digits of its widening, 0.10000000149011612; as a float it is "0.1".
    row.lossRate = shortestFloatText(stats.packet_loss_rate, true);
    row.lostPackets = std::to_string(stats.cum_packet_loss);
    // Below one the text is a bare "0", without the ".0" that shortestFloatText adds: 0.4 gives
    // "0" but 12 gives "12.0".
    row.delay = stats.delay < 1.0f ? "0" : shortestFloatText(stats.delay, true);
    row.jitter = stats.jitter < 1.0f ? "0" : shortestFloatText(stats.jitter, true);
}

} // namespace

std::string shortestFloatText(double value, bool singlePrecision) {
    // NaN and the infinities are answered first, since their texts hold neither a point nor an "e"
    // and would otherwise get ".0" appended.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[64];
    auto [end, error] = singlePrecision
                            ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value))
                            : std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc()) return std::string();
    // to_chars writes no terminating null, so the text is built from the range up to end.
    std::string text(buffer, end);
    // to_chars may choose the exponent form when it is shorter, as in "1e+20"; testing for "e"
    // keeps ".0" from being added to it.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

StreamStatsRow formatStreamStats(const KPStreamStats& stats, StatsStyle style, const StatsTextLookup& text) {
    StreamStatsRow row;
    row.name = text(streamNameKey(stats));
    // A stream without a payload type gets an empty codec text.
    row.codec = stats.payload_type.value_or("");
    row.encryption = text(stats.is_encrypted ? "video.statistics.column.encrypted"
                                             : "video.statistics.column.unencrypted");
    if (style == StatsStyle::callWindow)
        fillCallWindow(stats, row);
    else
        fillMediaTable(stats, row);
    return row;
}

std::string lossCell(const StreamStatsRow& row, StatsStyle style) {
    std::string lost = row.lostPackets;
    if (style == StatsStyle::mediaTable) {
        long long whole = 0;
        auto [end, error] = std::from_chars(lost.data(), lost.data() + lost.size(), whole);
        // The whole text must be a number: "12" stays "12", while "12.5" stops at the point and
        // gives "0", as do an empty text and one too large for long long.
        lost = error == std::errc() && end == lost.data() + lost.size() ? std::to_string(whole) : "0";
    }
    return "(" + lost + ")" + row.lossRate + "%";
}

std::string statsCellText(const std::vector<StreamStatsRow>& rows, int row, std::string_view column, StatsStyle style) {
    // The row is checked as a signed number before the cast, since -1 would turn into a huge
    // index.
    if (row < 0 || row >= static_cast<int>(rows.size())) return std::string();
    return statsCellText(rows[static_cast<std::size_t>(row)], column, style);
}

std::string statsCellText(const StreamStatsRow& row, std::string_view column, StatsStyle style) {
    if (column == "0column") return row.name;
    if (column == "1column") return row.codec;
    if (column == "2column") return row.rate;
    if (column == "3column") return row.resolution;
    if (column == "4column") return lossCell(row, style);
    if (column == "5column") return row.encryption;
    if (column == "6column") return row.delay;
    if (column == "7column") return row.jitter;
    return row.bandwidth;
}
