// File size and removal through the C library, so no exception can escape.
#include "app/core/FileManager.h"

#include <sys/stat.h>

#include <cstdio>

std::uint64_t FileManager::getFileSize(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

void FileManager::removeFile(const std::string& path) {
    (void)std::remove(path.c_str());
}
