// The user-defaults dictionary and its property-list file.
#include "platform/foundation/UserDefaults.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/ResetHooks.h"

namespace pf {

namespace {

// The identifier becomes a file name once ".plist" is added. A "/" would lead into another folder,
// a NUL would end the path early in a system call, and a leading dot would give a hidden name.
bool isUsableIdentifier(std::string_view identifier) {
    return !identifier.empty() && identifier.front() != '.' &&
           identifier.find('/') == std::string_view::npos && identifier.find('\0') == std::string_view::npos;
}

} // namespace

UserDefaults& UserDefaults::standard() {
    static UserDefaults* defaults = [] {
        std::string identifier = Bundle::main()->bundleIdentifier();
        auto* made = new UserDefaults(identifier.empty() ? "QuorvaneEnterprise" : identifier);
        // The hook keeps a bare pointer, which holds only because this object is never destroyed.
        addResetHook(ResetStage::values, "user defaults", [made] { made->forgetValues(); });
        return made;
    }(); // never destroyed: other threads may still read it during exit
    return *defaults;
}

// A load failure isn't reported here: reload() leaves the dictionary empty and writeLocked() deals
// with the cause on the first write.
UserDefaults::UserDefaults(std::string bundleIdentifier) : m_bundleIdentifier(std::move(bundleIdentifier)) {
    reload();
}

// Takes no lock and reads only the constant identifier, so writeLocked() can call it while m_mutex
// is held.
Result<std::filesystem::path> UserDefaults::file() const {
    if (!isUsableIdentifier(m_bundleIdentifier))
        return Error{EINVAL, "user defaults: \"" + m_bundleIdentifier + "\" cannot name a file"};
    auto folder = Paths::preferences();
    if (!folder) return folder.error();
    return *folder / (m_bundleIdentifier + ".plist");
}

// The disk is read before the lock is taken, so readers don't wait for it. ENOENT counts as a
// normal empty start. If file() itself fails, nothing is recorded here, since the next write meets
// the same error.
void UserDefaults::reload() {
    Dictionary values;
    std::optional<Error> unreadable;
    auto path = file();
    if (path) {
        auto read = PropertyList::readFile(*path);
        if (read && read->isDictionary())
            values = std::move(*read->asDictionary());
        else if (read)
            unreadable = Error{EINVAL, path->string() + ": the root is a " + typeName(read->type()) +
                                           ", expected a dictionary"};
        else if (read.error().code != ENOENT)
            unreadable = read.error();
    }
    // The values and their three status fields change under one lock, so nobody sees new values
    // beside an old error.
    std::lock_guard lock(m_mutex);
    m_values = std::move(values);
    m_unreadable = std::move(unreadable);
    m_dirty = false;
    m_refused.reset();
}

// With m_dirty false, synchronize() then writes nothing. A setObject() before the next reload()
// would write a file holding just the new key.
void UserDefaults::forgetValues() {
    std::lock_guard lock(m_mutex);
    m_values = Dictionary();
    m_unreadable.reset();
    m_dirty = false;
    m_refused.reset();
}

// Returns a copy, because a pointer into m_values could dangle once the lock is released.
Value UserDefaults::object(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    const Value* value = m_values.find(key);
    return value ? *value : Value();
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
    Value value = object(key);
    if (const std::string* text = value.asString()) return *text;
    return std::nullopt;
}

// asReal() also covers integers, so a stored 2 reads as true and 0.0 as false, while the text
// "YES" reads as false.
bool UserDefaults::boolean(std::string_view key) const {
    Value value = object(key);
    if (auto b = value.asBool()) return *b;
    if (auto d = value.asReal()) return *d != 0;
    return false;
}

// A stored 3.9 gives 3. A stored boolean gives 0, because asInteger() accepts only numbers.
std::int64_t UserDefaults::integer(std::string_view key) const {
    return object(key).asInteger().value_or(0);
}

double UserDefaults::real(std::string_view key) const {
    return object(key).asReal().value_or(0);
}

Dictionary UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(m_mutex);
    return m_values;
}

void UserDefaults::setObject(std::string_view key, Value value) {
    // Refuse a value a property list cannot hold before it touches the dictionary, so one bad
    // value never blocks the saving of every other setting.
    auto storable = value.isNull() ? Result<std::string>(std::string()) : PropertyList::serialize(value);
    std::lock_guard lock(m_mutex);
    if (!storable) {
        // Only the latest refusal is kept, and m_dirty stays as it was, so an earlier failed write
        // is still retried.
        m_refused = Error{storable.error().code, "user defaults: \"" + std::string(key) +
                                                     "\" not stored: " + storable.error().message};
        return;
    }
    // The change stays in memory even if the write below fails; readers see it at once and
    // synchronize() tries the file again.
    if (value.isNull())
        m_values.remove(key);
    else
        m_values.set(std::string(key), std::move(value));
    (void)writeLocked(); // a failure is kept for synchronize()
}

// Null skips the serialize check in setObject() and ends in m_values.remove().
void UserDefaults::removeObject(std::string_view key) {
    setObject(key, Value());
}

Result<void> UserDefaults::synchronize() {
    std::lock_guard lock(m_mutex);
    if (m_refused) {
        Error refused = std::move(*m_refused);
        m_refused.reset();
        // The refusal takes the place of this write's outcome. If the write fails, m_dirty stays
        // true and the next synchronize() retries and reports it.
        if (m_dirty) (void)writeLocked();
        return refused;
    }
    if (!m_dirty) return {};
    return writeLocked();
}

// The caller must hold m_mutex. It isn't recursive, so calling object() or another locking method
// from here would deadlock.
Result<void> UserDefaults::writeLocked() {
    auto path = file();
    if (path && m_unreadable) {
        // What the unreadable file held (legacy sign-in entries, say) stays on disk to recover.
        auto aside = keepFileAside(*path);
        // If the broken file can't be moved, return before writeFile() replaces it; m_dirty lets
        // synchronize() try again.
        if (!aside) {
            m_dirty = true;
            return aside.error();
        }
        std::fprintf(stderr, "%s; kept it as %s and started a new settings file\n",
                     m_unreadable->message.c_str(), aside->c_str());
        // Cleared only after the move, so that later writes don't set the new file aside too.
        m_unreadable.reset();
    }
    Result<void> written =
        path ? PropertyList::writeFile(*path, Value(m_values)) : Result<void>(path.error());
    m_dirty = !written.ok();
    return written;
}

} // namespace pf
