// The settings-store operations used across the application: the settings file
// Documents/parameter.plist, the keychain credentials, the sign-in prompt texts and a few
// path helpers. Class-level only; main thread only unless a member says otherwise.
//
// The sign-in token is a credential: under the key "token" the settings operations read and
// write the keychain item of account "token", never the file. The file is written owner-only
// and atomically; a file that does not parse (or is no regular file, or is larger than the
// 1 MiB a settings file may be) reads as no settings, with one line on standard error for a
// file too large, and is kept aside as "parameter.plist.corrupt-<time>" before a fresh one is
// written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace pf {
class Timer;
} // namespace pf

class toolsFile {
public:
    // ---- Settings file ----
    // The value under `key` as the file holds it now; nothing when the file, the key or the
    // Documents folder is missing, or the file does not parse. The file is parsed again only
    // when it changed since the last read or write (another inode, size or modification time,
    // or, for a file changed in the last seconds, other bytes), so another program's write is
    // seen at once, a dozen reads in a row parse it once and reads after a write parse nothing.
    static std::optional<pf::Value> getPlistParameter(std::string_view key);
    // Sets `key` to `value` and rewrites the whole file; failures are logged, not returned.
    static void savePlistFile(pf::Value value, std::string_view key);
    // The same write, with its outcome: an error names the file and the reason.
    static pf::Result<void> writePlistParameter(pf::Value value, std::string_view key);
    // Sets every key of `values`, in their order, with one rewrite of the file (one flush to
    // disk however many keys); "token" among them goes to the keychain as above.
    static pf::Result<void> writePlistParameters(pf::Dictionary values);
    // Documents/parameter.plist, or why there is none.
    static pf::Result<std::filesystem::path> parameterFile();

    // ---- Keychain: generic-password items {bundle identifier, account} holding UTF-8 ----
    enum class keychainStatus : int { success = 0, duplicateItem = 1, failure = 2 };
    static keychainStatus saveParameterTokeychain(const std::string& text, const std::string& account);
    // The stored text; empty when the item is missing, unreadable or not UTF-8.
    static std::string getParameterTokeychain(const std::string& account);
    // success, or failure (also for an item that does not exist).
    static keychainStatus removeParameterTokeychain(const std::string& account);

    // ---- Prompt texts, English when the UI language is exactly "en", else Chinese ----
    static std::string translationPasswordRequired(const std::string& minLength, const std::string& maxLength,
                                                   const std::string& specialCharacters, bool lowercase,
                                                   bool uppercase, bool numerals, bool specialRequired);
    static std::string passwordErr(const std::string& minLength, const std::string& maxLength,
                                   const std::string& specialCharacters, bool lowercase, bool uppercase,
                                   bool numerals, bool specialRequired);
    static std::string translationPasswordExpiration(const std::string& days);
    static std::string loginPasswordErr(const std::string& attempts);
    static std::string twoFactorPrompt(const std::string& target);

    // ---- Feedback archive (LogZip) ----
    // Builds Documents/KPINFO-<yyyy-MM-dd-HH-mm-ss>.zip of the application's own logs, settings
    // and copied pictures, then posts "createZip" on the calling thread with the userInfo
    // {"path": archive}; "path" is the empty text when no archive could be written. Runs on
    // the calling thread (the feedback window starts a thread for it).
    static void createLogZip();
    // Removes the feedback archives and the pictures copied for them; nothing else.
    static void removeLogZipAndLogImg();
    // Copies an attached picture into Documents for the archive; false when not copied.
    static bool copyFeedbackPicture(const std::string& source);

    // ---- Update check ----
    // Fetches the deployment's application description (InfoDictionary::downloadAddress) and
    // hands it to the update window (windowCenter::opCheckVersionWin). The silent start-up
    // check shows it only when its "VERSION" is newer than this application's; a check the
    // user asked for always shows it. No reply, an HTTP error or a reply without "VERSION" is
    // a failed check and shows nothing. `finished` (may be empty) runs on the main run loop
    // once the reply or the failure has been handled, whatever the outcome. Main thread.
    static void checkVersion(bool silent, std::function<void()> finished = {});

    // ---- Meeting timer: elapsed seconds of the current meeting, main thread ----
    static inline std::shared_ptr<pf::Timer> meetingTimer; // null while no meeting is timed
    static inline std::int64_t second = 0;
    static inline std::function<void(std::int64_t)> timerBlock; // receives each new count
    // Starts the one-second timer when none runs (logging "meetingTimer fire"), then ticks once
    // at once; the schedule of a running timer is not moved by that extra tick.
    static void startTimer();
    // Stops the timer when one runs (logging "meetingTimer invalidate"); the count becomes 0.
    static void stopTimer();
    // One tick: adds 1 to `second` and hands the count to `timerBlock`.
    static void timerAction();

    // ---- Paths ----
    static std::string getDocumentsFailePath(); // as UtilsClass::get_current_app_path
    // The main bundle's path of a resource given as "name.ext" (or "name": empty type); the
    // empty text when the bundle has no such resource.
    static std::string bundleFile(const std::string& fileName);
};
