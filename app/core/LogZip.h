// The feedback archive Documents/KPINFO-<yyyy-MM-dd-HH-mm-ss>.zip and its clean-up. The archive
// holds only the application's own files: every ".log" file below Documents/Log,
// Documents/UILog and Documents/log (the messaging library's), parameter.plist (without the
// sign-in token) and computerinfo.plist, and the pictures the feedback window attached through
// copyFeedbackPicture. The clean-up removes only the archives (KPINFO-*.zip in Documents) and
// the copies it made; every other file of the user's Documents stays, archived or deleted by
// nobody. Entries are named by their path below Documents. Any thread; the picture list has
// its own lock.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"

class LogZip {
public:
    // Writes the archive and answers its path. An error when Documents cannot be resolved, the
    // archive cannot be written, or there was nothing to pack (no archive is left behind then).
    // A file that cannot be read is left out of the archive.
    static pf::Result<std::filesystem::path> create();

    // Removes the archives and the copied pictures; failures are skipped one by one. Pictures
    // that were attached where they lay in Documents stay.
    static void removeArchivesAndPictures();

    // Attaches a picture (".png", ".jpeg" or ".jpg") for the archive. One that already lies in
    // Documents is packed from where it is, never copied nor removed; any other is copied into
    // Documents under its file name and the copy is removed by the clean-up. False, attaching
    // nothing, when the picture is missing, the name is taken or the copy fails.
    static bool copyFeedbackPicture(const std::filesystem::path& source);

    // The attached pictures not yet cleaned up (copies and pictures in place), oldest first.
    static std::vector<std::filesystem::path> copiedPictures();
};
