// The rule set shared by the four property queries and the setter: per kind of object a table
// of the selectors it answers (with the settable flag and the scopes HasProperty reports), and
// functions giving a property's size and data and setting it. PropertyWriter fills the caller's
// buffer: a single value needs room for all of it, a list writes as many entries as fit.
#pragma once

#include <algorithm>
#include <cstring>
#include <span>

#include "KPAudioDevice/KPAudioDevice.h"

enum class Settable { no, yes };
enum class Scopes { any, inputOutput }; // where HasProperty reports the selector

struct PropertyRow {
    AudioObjectPropertySelector selector;
    Settable settable;
    Scopes scopes = Scopes::any;
};

struct Qualifier {
    UInt32 size;
    const void* data; // may be null
};

class PropertyWriter {
public:
    PropertyWriter(UInt32 capacity, void* buffer)
        : m_capacity(capacity), m_buffer(static_cast<char*>(buffer)) {}

    bool fits(UInt32 size) const { return m_capacity >= size; }

    template <class T> OSStatus value(const T& item) {
        if (!fits(sizeof item)) return kAudioHardwareBadPropertySizeError;
        std::memcpy(m_buffer, &item, sizeof item);
        m_written = sizeof item;
        return 0;
    }

    // Writes the first entries of `items` that fit; an empty list writes nothing.
    template <class T> OSStatus list(std::span<const T> items) {
        std::size_t count = std::min<std::size_t>(items.size(), m_capacity / sizeof(T));
        if (count) std::memcpy(m_buffer, items.data(), count * sizeof(T));
        m_written = UInt32(count * sizeof(T));
        return 0;
    }

    // For conversions done in place: the value the caller put in the buffer.
    template <class T> bool readInput(T& item) const {
        if (!fits(sizeof item)) return false;
        std::memcpy(&item, m_buffer, sizeof item);
        return true;
    }

    UInt32 written() const { return m_written; }

private:
    UInt32 m_capacity;
    char* m_buffer;
    UInt32 m_written = 0;
};

struct ObjectKind {
    std::span<const PropertyRow> rows;
    // Called only for selectors in `rows`.
    UInt32 (*dataSize)(AudioObjectID object, const AudioObjectPropertyAddress& address);
    OSStatus (*data)(AudioObjectID object, const AudioObjectPropertyAddress& address,
                     const Qualifier& qualifier, PropertyWriter& out);
    // Called for any selector; answers 'who?' for one the object cannot set.
    OSStatus (*set)(AudioObjectID object, const AudioObjectPropertyAddress& address, UInt32 size,
                    const void* data);
};

extern const ObjectKind kPlugInKind;
extern const ObjectKind kBoxKind;
extern const ObjectKind kDeviceKind;
extern const ObjectKind kStreamKind;
extern const ObjectKind kVolumeKind;
extern const ObjectKind kMuteKind;

inline const PropertyRow* findRow(const ObjectKind& kind, AudioObjectPropertySelector selector) {
    auto found = std::find_if(kind.rows.begin(), kind.rows.end(),
                              [selector](const PropertyRow& row) { return row.selector == selector; });
    return found == kind.rows.end() ? nullptr : &*found;
}

// Reads a fixed-size value of a setter's data; false when the size differs.
template <class T> bool readSetValue(UInt32 size, const void* data, T& value) {
    if (size != sizeof value) return false;
    std::memcpy(&value, data, sizeof value);
    return true;
}
