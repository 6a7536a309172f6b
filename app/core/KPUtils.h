// KPUtils: class-level helpers of the application: the log-file rotations (the process log,
// with the redirection of standard output and standard error onto it, and the UI log), the
// file size, time and date texts, version comparison, URL queries, colours from hex text,
// display-name screening, JSON texts, pictures and screen captures, permissions, the ringtone,
// web data and object dictionaries. PlistUtils stores dictionaries in Documents.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/ObjectProperties.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Color.h"
#include "platform/ui/Forward.h"
#include "platform/ui/Geometry.h"

struct KPBitmap;

class KPUtils {
public:
    // The start-up routine, once per process on the main thread (KPUtilsStartup.cpp): log
    // folders, loggers and rotations, the media SDK's initialisation and settings, first-launch
    // defaults, migration, "SHOWLOGINWINDOW" and the automatic-sign-in decision. The engine's
    // steps are the registered EngineHooks.
    static void redirectNSLogToDocumentFolder();
    // Holds a display-sleep assertion for the rest of the process; the result is ignored.
    static void preventSystemSleep();

    // Rotates Documents/Log/KPLOG.log when it is larger than 20,000,000 bytes (the copy becomes
    // KPLOG2.log; KPLOG.log is removed only when the copy succeeded), then reopens standard
    // output and standard error onto KPLOG.log in append mode. Documents/Log is created first;
    // when KPLOG.log cannot be opened the streams stay where they were. Main thread.
    static void saveNewLogWhenOldLogTooBig();

    // Rotates Documents/UILog/KPUILOG.log the same way at start-up, before the rolling file
    // logger is added: KPUILOG2.log is replaced, and KPUILOG.log is removed only when copied.
    static void saveUILogWhenTooBig();

    // Copies Documents/UILog/KPUILOG.log to KPUILOG2.log, writing "Copied" or "Not Copied <reason>"
    // to standard error; true when copied.
    static bool saveFile();

    // The size in bytes of the file at `path`; 0 when it is missing or cannot be read.
    static std::uint64_t getFileSize(const std::string& path);

    // Now, local time, "yyyy-MM-dd HH:mm:ss", on the main run loop's clock.
    static std::string getCurrentTimes();

    // "HH:MM:SS" with at least two hour digits (3725 gives "01:02:05", 360000 "100:00:00").
    // Negative counts show as 0.
    static std::string formaterSecondsToTimer(std::int32_t seconds);

    // "RRGGBB" after trimming, with an optional leading "0X" then "#" (any case); anything else
    // is the clear colour. A pair that is not hexadecimal reads 0.
    static pf::ui::Color colorWithHexString(std::string_view text);

    // A display name that is, blanks aside, one punctuation mark or one of the letters a, g,
    // l, m, p, t becomes "Mac"; any other name is answered unchanged.
    static std::string judgeString(std::string_view text);

    // ---- Pictures and screens (main thread) ----
    // A new picture of `size` (pixels): the source's centred part of the target's aspect
    // ratio, scaled with low interpolation. Null for a null or empty source or a size below 1.
    static std::shared_ptr<pf::ui::Image> resizeImage(const std::shared_ptr<pf::ui::Image>& image,
                                                      pf::ui::Size size);
    // Captures the shared display (Parameter::screenID) as PNG into Downloads as
    // "<getCurrentTimes>-ScreenCapture.png", then opens it; a capture in the same second gets
    // " (2)", " (3)"... before ".png" rather than replacing the earlier one. False when the
    // display cannot be captured or the file not written.
    static bool saveShareContentImg();
    // PNG data of each active display (at most 10); nothing when there is none.
    static std::optional<std::vector<pf::Data>> getscreenCapture();
    // The thumbnail an SDK bitmap holds, `w` x `h` points: an empty picture for an empty
    // buffer, null when the buffer does not hold the pixels its resolution names. The bitmap
    // goes back to the engine that filled it (EngineHooks::releaseThumbnail) exactly once,
    // whatever the answer; the picture keeps its own copy of the pixels.
    static std::shared_ptr<pf::ui::Image> imageFromCGImageRef(const std::shared_ptr<KPBitmap>& bitmap,
                                                              std::int32_t w, std::int32_t h);

    // ---- Permissions and system services (main thread) ----
    // Microphone and camera access: true when authorised; asked for (answering true at once)
    // while not determined; false when restricted or denied. Logged.
    static bool checkMicphonePermissions();
    static bool chekCameraPermissions();
    // Whether the screen may be recorded: a 1 x 1 display stream can be made on the main display.
    static bool canRecord();
    // Captures a 1 x 1 picture of the on-screen windows, which makes the system ask for the
    // screen-recording permission while it is undecided.
    static void showScreenRecordingPrompt();
    // Stops the looping ringtone (the bundle's "ringtone.wav"); harmless when nothing plays.
    static void stopSound();
    // Removes website data of every type from the default store, then logs "delete all WebCache".
    static void deleteWebCache();
    // One entry per property the object's own class declares; objects inside become
    // dictionaries in turn, and none becomes the null object.
    static pf::Dictionary getObjectData(const ObjectProperties& object);

    // The main bundle's "CFBundleVersion"; nothing when it has none.
    static std::optional<std::string> getLocalAppVersion();
    // The deployment key "cloudServerOnly"; nothing when it is not set.
    static std::optional<std::string> getCloudServerOnly();
    // The main bundle's path for a resource "name.ext"; nothing when it is not there.
    static std::optional<std::string> bundleFile(std::string_view fileName);

    // 1 when `a` is the newer dotted version, -1 when `b` is, 0 when equal. Components compare
    // as their leading integers; on equal common components the longer version is newer
    // ("1.2.0" is newer than "1.2"). A missing version is older than any.
    static int compareVersion(const std::optional<std::string>& a, const std::optional<std::string>& b);

    // The JSON object or list in `text`; nothing for no text or text that is not JSON.
    static std::optional<pf::Value> dictionaryWithJsonString(const std::optional<std::string>& text);

    // The query of a URL as a dictionary of percent-decoded texts. Each pair splits at its first
    // "=" (values may hold "="); a pair without "=" is its own key and value; a key met again
    // holds the list of its values. A "#fragment" is not part of the query. Nothing without "?"
    // or, for a query of one pair, when that pair has no "=" or does not decode; pairs of a
    // longer query that do not decode are skipped.
    static std::optional<pf::Dictionary> getURLParameters(std::string_view url);

    // `url` as a log line may show it: in its query, the value of each pair whose key decodes to
    // "password" reads "***", and so does everything after the first "*" (or "%2A") of a
    // "confid" value, the meeting's password in a join number. Keys and values are read decoded,
    // as getURLParameters reads them ("pass%77ord" is "password"); the rest stays as written.
    static std::string maskedLink(std::string_view url);

    // The chat's time label for a moment (ms since 1970) against now (the main run loop's
    // clock), in the local zone, comparing whole calendar dates: other year "yyyy-MM-dd hh:mm",
    // today "上午 09:05", yesterday "昨天 上午09:05", more than a week ago "MM-dd hh:mm", else
    // the weekday ("星期二 下午03:10").
    static std::string getDateDisplayString(std::int64_t msSince1970);

    // The label above for an RFC 3339 UTC text with or without a fraction of any length; the
    // empty text when it does not parse.
    static std::string userVisibleDateTimeStringForRFC3339DateTimeString(std::string_view text);
};

class PlistUtils {
public:
    // Writes `dictionary` atomically as Documents/<name>.plist; a failure is logged and
    // otherwise ignored. A name with a path separator or "..", which would write outside
    // Documents, is refused.
    static void saveUserInfoPlistFile(const pf::Dictionary& dictionary, std::string_view name);
    // Documents/<name>.plist; nothing when missing, unreadable or not a dictionary.
    static std::optional<pf::Dictionary> loadUserInfoPlistFilewithFileName(std::string_view name);
};
