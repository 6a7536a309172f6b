// User defaults: a dictionary of settings kept in "<bundle identifier>.plist" under the home's
// Library/Preferences (see Paths). The file is read when the object is made (or reload()ed)
// and written whole, atomically, after every change. A missing or broken file starts empty; a
// broken one is kept aside as "<file>.corrupt-<time>" (with a line on standard error) before
// the first write, so nothing it held is overwritten.
// Thread-safe: one mutex guards the dictionary and the write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace pf {

class UserDefaults {
public:
    // The application's defaults, named by the main bundle's "CFBundleIdentifier" (or
    // "QuorvaneEnterprise" when the bundle has none) at the first call: set the main bundle's
    // folder before.
    static UserDefaults& standard();

    explicit UserDefaults(std::string bundleIdentifier);

    // Typed reads. A missing key, or a value of another type, gives the stated answer:
    Value object(std::string_view key) const;                      // null
    std::optional<std::string> string(std::string_view key) const; // nothing unless a text
    bool boolean(std::string_view key) const;                      // false; a number reads as != 0
    std::int64_t integer(std::string_view key) const;              // 0; a real is truncated
    double real(std::string_view key) const;                       // 0
    Dictionary dictionaryRepresentation() const;

    // Changes, each written to the file at once. Setting null removes the key. A value a
    // property list cannot hold (a null inside a dictionary, a date past 2069) is refused and
    // leaves the defaults as they were; synchronize() then reports it.
    void setObject(std::string_view key, Value value);
    void setString(std::string_view key, std::string value) { setObject(key, Value(std::move(value))); }
    void setBoolean(std::string_view key, bool value) { setObject(key, Value(value)); }
    void setInteger(std::string_view key, std::int64_t value) {
        setObject(key, Value(static_cast<long long>(value)));
    }
    void setReal(std::string_view key, double value) { setObject(key, Value(value)); }
    void removeObject(std::string_view key);

    // Writes the file again when the last write failed. Reports a value refused since the last
    // call, else the outcome of that write (success when nothing was pending).
    Result<void> synchronize();

    // Reads the file again, dropping unsaved changes (tests use it to simulate a restart).
    // The file's place is worked out from the environment at every read and write.
    void reload();
    // Tests: forgets every value and every pending error, reading and writing nothing (a
    // reset's state; the next reload() reads the file of the home then set).
    void forgetValues();

    // The file this object reads and writes, or an error saying why there is none.
    Result<std::filesystem::path> file() const;

private:
    Result<void> writeLocked();

    const std::string m_bundleIdentifier;
    mutable std::mutex m_mutex; // guards everything below
    Dictionary m_values;
    bool m_dirty = false;              // the last write failed
    std::optional<Error> m_refused;    // the last value refused since synchronize()
    std::optional<Error> m_unreadable; // why the file read last could not be used; kept aside on writing
};

} // namespace pf
