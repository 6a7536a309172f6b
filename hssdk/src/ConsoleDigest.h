// ConsoleDigest: what the console gets of the library's lines while log collection keeps every
// one of them in the library's own files. The console is standard error, which the program keeps
// as its process log, so it gets a digest whose cost does not grow with what a peer sends: a run
// of lines from the same place on one thread (the members of a member list, the pieces of a long
// message) shows its first kShownOfARun lines of each place and then one line counting the rest,
// and a text longer than kMaxTextBytes is cut with a note of what was left out. Lines that come
// few at a time pass whole, and so do warnings, errors and fatal lines, always. State per
// thread; no locks.
#pragma once

#include "LogCore.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace hs::engine {

class ConsoleDigest {
public:
    static constexpr int kShownOfARun = 10;            // lines of each place a run shows
    static constexpr std::size_t kMaxTextBytes = 1024; // text bytes of one line shown

    // Gives `console` the line (tag may be null; text already formatted from format), or counts
    // it in this thread's run. A run ends when a line from another place comes (and its place is
    // not the run's second, taken while nothing was held back); its counting line goes first.
    // `format` tells the places apart: one call site, one format. A warning, error or fatal line
    // is never counted: it is shown after the counting line of what was held back before it, and
    // the run it comes into goes on.
    static void pass(HsLogFunc console, const char* tag, int level, const char* format,
                     const std::string& text);
    // Ends this thread's run: `console` gets its counting line when it held lines back. Also done
    // when the thread ends.
    static void endRun(HsLogFunc console);
    // The text as shown: at most kMaxTextBytes of it (not cutting a UTF-8 character), then a
    // note of the bytes left out.
    static std::string shortened(std::string_view text);
};

} // namespace hs::engine
