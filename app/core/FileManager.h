// Two file helpers used across the application; both swallow errors by contract.
#pragma once

#include <cstdint>
#include <string>

class FileManager {
public:
    // The size in bytes of the item at `path`; 0 when it cannot be read (missing, no access).
    static std::uint64_t getFileSize(const std::string& path);
    // Removes the item at `path` (an empty folder or a file); a failure is silent.
    static void removeFile(const std::string& path);
};
