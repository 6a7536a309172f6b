// The feedback archive through minizip.
#include "app/core/LogZip.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>

#include "app/core/UtilsClass.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/PropertyList.h"

namespace fs = std::filesystem;

namespace {

struct ZipClose {
    void operator()(void* zip) const { zipClose(zip, nullptr); }
};
using ZipHandle = std::unique_ptr<void, ZipClose>;

// One archive entry: bytes from a file, or bytes made here (the cleaned settings copy).
struct Entry {
    std::string name; // path below Documents
    fs::path file;    // empty when `bytes` is used
    std::string bytes;
};

// A picture attached for the archive.
struct Attached {
    fs::path path;
    bool copied = false; // made by copyFeedbackPicture: the clean-up removes it
};

std::mutex s_picturesMutex;       // guards s_pictures
std::vector<Attached> s_pictures; // attached by copyFeedbackPicture, oldest first

bool isPicture(const fs::path& file) {
    std::string extension = file.extension().string();
    return extension == ".png" || extension == ".jpeg" || extension == ".jpg";
}

// Whether `path` lies below `folder` (both absolute and normal).
bool isInside(const fs::path& path, const fs::path& folder) {
    auto [end, at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end() && at != path.end();
}

bool isRegularFile(const fs::path& file) {
    std::error_code ec;
    return fs::symlink_status(file, ec).type() == fs::file_type::regular;
}

// Every regular ".log" file below `folder`; symbolic links are neither followed nor taken.
void addLogs(const fs::path& documents, const fs::path& folder, std::vector<Entry>& entries) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".log" || !isRegularFile(it->path())) continue;
        entries.push_back({it->path().lexically_relative(documents).string(), it->path(), {}});
    }
}

// parameter.plist without "token"; nothing when it is missing or does not parse (a broken file
// cannot be cleaned, so it stays out).
std::optional<std::string> cleanedSettings(const fs::path& file) {
    auto parsed = pf::PropertyList::readFile(file);
    if (!parsed || !parsed->isDictionary()) return std::nullopt;
    pf::Dictionary settings = *parsed->asDictionary();
    settings.remove("token");
    auto bytes = pf::PropertyList::serialize(pf::Value(std::move(settings)));
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

std::vector<Entry> collectEntries(const fs::path& documents) {
    std::vector<Entry> entries;
    addLogs(documents, documents / "Log", entries);
    addLogs(documents, documents / "UILog", entries);
    // The messaging library's logs; on a volume that ignores case this is the Log folder again.
    std::error_code ec;
    if (!fs::equivalent(documents / "log", documents / "Log", ec)) addLogs(documents, documents / "log", entries);
    if (auto settings = cleanedSettings(documents / "parameter.plist"))
        entries.push_back({"parameter.plist", {}, std::move(*settings)});
    if (isRegularFile(documents / "computerinfo.plist"))
        entries.push_back({"computerinfo.plist", documents / "computerinfo.plist", {}});
    for (const fs::path& picture : LogZip::copiedPictures())
        if (isRegularFile(picture))
            entries.push_back({picture.lexically_relative(documents).string(), picture, {}});
    return entries;
}

zip_fileinfo entryInfo(const fs::path& file) {
    zip_fileinfo info{};
    struct stat status {};
    std::time_t when =
        file.empty() || ::stat(file.c_str(), &status) != 0 ? std::time(nullptr) : status.st_mtime;
    std::tm local{};
    if (::localtime_r(&when, &local)) {
        info.tmz_date = {static_cast<uInt>(local.tm_sec),  static_cast<uInt>(local.tm_min),
                         static_cast<uInt>(local.tm_hour), static_cast<uInt>(local.tm_mday),
                         static_cast<uInt>(local.tm_mon),  static_cast<uInt>(local.tm_year + 1900)};
    }
    return info;
}

// Adds one entry; false when it could not be added whole (the entry is then closed as is).
bool addEntry(void* zip, const Entry& entry) {
    zip_fileinfo info = entryInfo(entry.file);
    int rc = zipOpenNewFileInZip64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                   Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1);
    if (rc != ZIP_OK) return false;
    bool ok = true;
    if (entry.file.empty()) {
        ok =
            zipWriteInFileInZip(zip, entry.bytes.data(), static_cast<unsigned>(entry.bytes.size())) == ZIP_OK;
    } else {
        std::ifstream in(entry.file, std::ios::binary);
        ok = in.is_open();
        std::array<char, 64 * 1024> buffer;
        while (ok && in) {
            in.read(buffer.data(), buffer.size());
            if (in.gcount() > 0)
                ok = zipWriteInFileInZip(zip, buffer.data(), static_cast<unsigned>(in.gcount())) == ZIP_OK;
        }
        ok = ok && !in.bad();
    }
    return zipCloseFileInZip(zip) == ZIP_OK && ok;
}

} // namespace

pf::Result<fs::path> LogZip::create() {
    auto documents = UtilsClass::documentsFolder();
    if (!documents) return documents.error();
    fs::path archive =
        *documents / ("KPINFO-" + pf::formatDate(pf::currentDate(), "yyyy-MM-dd-HH-mm-ss") + ".zip");
    // Entries are named below the folder's real path, which attached pictures use too.
    std::error_code unresolved;
    fs::path home = fs::weakly_canonical(*documents, unresolved);
    std::vector<Entry> entries = collectEntries(unresolved ? *documents : home);

    std::size_t added = 0;
    {
        ZipHandle zip(zipOpen64(archive.c_str(), APPEND_STATUS_CREATE));
        if (!zip) return pf::Error{EIO, archive.string() + ": the archive cannot be created"};
        for (const Entry& entry : entries)
            added += addEntry(zip.get(), entry) ? 1 : 0;
        void* raw = zip.release();
        if (zipClose(raw, nullptr) != ZIP_OK) {
            std::error_code ec;
            fs::remove(archive, ec);
            return pf::Error{EIO, archive.string() + ": the archive could not be completed"};
        }
    }
    if (added == 0) {
        std::error_code ec;
        fs::remove(archive, ec);
        return pf::Error{ENOENT, "nothing to pack in " + documents->string()};
    }
    return archive;
}

void LogZip::removeArchivesAndPictures() {
    if (auto documents = UtilsClass::documentsFolder()) {
        std::error_code ec;
        for (fs::directory_iterator it(*documents, ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = it->path().filename().string();
            if (name.starts_with("KPINFO-") && name.ends_with(".zip") && isRegularFile(it->path())) {
                std::error_code removeError;
                fs::remove(it->path(), removeError);
            }
        }
    }
    std::vector<Attached> pictures;
    {
        std::lock_guard lock(s_picturesMutex);
        pictures.swap(s_pictures);
    }
    for (const Attached& picture : pictures) {
        std::error_code ec;
        if (picture.copied && isRegularFile(picture.path)) fs::remove(picture.path, ec);
    }
}

bool LogZip::copyFeedbackPicture(const fs::path& source) {
    if (!isPicture(source) || !source.has_filename()) return false;
    auto documents = UtilsClass::documentsFolder();
    if (!documents) return false;
    std::error_code ec;
    // A picture already in Documents is the user's own file: copying it over itself, or next to
    // itself, and then deleting it would lose it.
    const fs::path where = fs::weakly_canonical(source, ec);
    const fs::path home = fs::weakly_canonical(*documents, ec);
    if (!ec && isInside(where, home)) {
        if (!isRegularFile(where)) return false;
        std::lock_guard lock(s_picturesMutex);
        if (std::none_of(s_pictures.begin(), s_pictures.end(), [&](const Attached& a) { return a.path == where; }))
            s_pictures.push_back({where, false});
        return true;
    }
    fs::path copy = *documents / source.filename();
    if (!fs::copy_file(source, copy, fs::copy_options::none, ec) || ec)
        return false; // a taken name stays the user's
    std::lock_guard lock(s_picturesMutex);
    s_pictures.push_back({copy, true});
    return true;
}

std::vector<fs::path> LogZip::copiedPictures() {
    std::lock_guard lock(s_picturesMutex);
    std::vector<fs::path> paths;
    for (const Attached& picture : s_pictures)
        paths.push_back(picture.path);
    return paths;
}
