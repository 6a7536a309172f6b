// The console digest of the library's lines: runs of lines from one place counted, long texts cut.
#include "ConsoleDigest.h"

#include <cstdarg>

namespace hs::engine {

namespace {

// Calls a log function with a formatted text; "%s" keeps a '%' in it from being read as a
// conversion.
void callWithText(HsLogFunc function, const char* tag, int level, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    function(tag, level, format, arguments);
    va_end(arguments);
}

// This thread's run: the places (formats) of its lines, at most two so that two places taking
// turns (members added and members updated) are one run, and what it held back.
struct Run {
    const char* places[2] = {nullptr, nullptr};
    int shown[2] = {0, 0};
    std::size_t heldBack = 0; // since the last counting line
    bool heldAny = false;     // since the run began
    std::string tag;          // of the last line held back
    bool hasTag = false;
    int level = HS_LOG_LEVEL_MESSAGE;
    HsLogFunc console = nullptr; // where the counting line goes

    ~Run() { end(); } // the thread ends: its last run is counted too

    // Gives the console the counting line when lines were held back; the run goes on. The line
    // says only what is so here: whether the library's files still hold those lines (they may
    // not have been written, or have rolled over since) is not known.
    void count() {
        if (heldBack > 0 && console)
            callWithText(console, hasTag ? tag.c_str() : nullptr, level,
                         "%zu more lines like the ones above are not shown here", heldBack);
        heldBack = 0;
    }

    // Counts what was held back, and starts afresh.
    void end() {
        count();
        places[0] = places[1] = nullptr;
        shown[0] = shown[1] = 0;
        heldAny = false;
    }

    // The slot of place in this run, taking a free one when allowed; -1 when the run ends here.
    int slotOf(const char* place) {
        for (int slot = 0; slot < 2; ++slot)
            if (places[slot] == place) return slot;
        if (!places[0]) {
            places[0] = place;
            return 0;
        }
        // A second place joins only while nothing was held back: after a long run, the next
        // line from elsewhere shows that the run is over.
        if (!places[1] && !heldAny) {
            places[1] = place;
            return 1;
        }
        return -1;
    }
};

thread_local Run t_run;

} // namespace

void ConsoleDigest::pass(HsLogFunc console, const char* tag, int level, const char* format,
                         const std::string& text) {
    if (!console) return;
    Run& run = t_run;
    if ((level & (HS_LOG_LEVEL_WARNING | HS_LOG_LEVEL_ERROR | HS_LOG_LEVEL_FATAL)) != 0) {
        // Always shown, after the count of what was held back before it; the run it interrupts
        // goes on (a format is no place of its own across levels: "%s" serves many).
        run.console = console;
        run.count();
        callWithText(console, tag, level, "%s", shortened(text).c_str());
        return;
    }
    int slot = run.slotOf(format);
    if (slot < 0) {
        run.console = console;
        run.end();
        slot = run.slotOf(format);
    }
    run.console = console;
    if (run.shown[slot] >= kShownOfARun) {
        ++run.heldBack;
        run.heldAny = true;
        run.hasTag = tag != nullptr;
        run.tag = tag ? tag : "";
        run.level = level;
        return;
    }
    ++run.shown[slot];
    if (text.size() <= kMaxTextBytes)
        callWithText(console, tag, level, "%s", text.c_str());
    else
        callWithText(console, tag, level, "%s", shortened(text).c_str());
}

void ConsoleDigest::endRun(HsLogFunc console) {
    if (console) t_run.console = console;
    t_run.end();
}

std::string ConsoleDigest::shortened(std::string_view text) {
    if (text.size() <= kMaxTextBytes) return std::string(text);
    std::size_t cut = kMaxTextBytes;
    // Back to the first byte of a character: continuation bytes are 10xxxxxx.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    std::string shown(text.substr(0, cut));
    shown += " ... (" + std::to_string(text.size() - cut) + " more bytes not shown here)";
    return shown;
}

} // namespace hs::engine
