// File names that never replace a file: "name.ext", then "name (2).ext", "name (3).ext"... The
// atomic writer's never-replace form takes the first free one as it writes (numbered); pick()
// answers the first free one now, for a file that another component writes there itself (the
// media engine's snapshots). Any thread.
#pragma once

#include <filesystem>

#include "platform/foundation/Result.h"

class FreeFileName {
public:
    // `file` with " (n)" before its extension; n = 1 is `file` itself. A name without an
    // extension takes the number at its end.
    static std::filesystem::path numbered(const std::filesystem::path& file, int n);

    // The first of numbered(file, 1), ..., numbered(file, attempts) that does not exist; an
    // error with code EEXIST when every one does. Another writer may still take the name before
    // the caller does.
    static pf::Result<std::filesystem::path> pick(const std::filesystem::path& file, int attempts);
};
