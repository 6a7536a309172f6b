// Test helpers: property lists a hostile or broken program could leave behind, built byte by
// byte (our own writer refuses to make most of them): XML nested to any depth, and binary lists
// of any object graph, chains and shared containers included.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pftest {

// <plist> holding `levels` arrays, each inside the last, the innermost empty.
inline std::string deepXmlPlist(int levels) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    text.reserve(text.size() + static_cast<std::size_t>(levels) * 15 + 16);
    for (int i = 0; i < levels; ++i)
        text += "<array>";
    for (int i = 0; i < levels; ++i)
        text += "</array>";
    return text + "</plist>\n";
}

inline void appendBigEndian(std::string& bytes, std::uint64_t value, int width) {
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
}

// A binary array object referring to `refs` (4-byte references).
inline std::string binaryArray(const std::vector<std::uint32_t>& refs) {
    std::string bytes;
    if (refs.size() < 15) {
        bytes += static_cast<char>(0xA0 | refs.size());
    } else {
        bytes += "\xAF\x12"; // the count follows as a 4-byte integer object
        appendBigEndian(bytes, refs.size(), 4);
    }
    for (std::uint32_t ref : refs)
        appendBigEndian(bytes, ref, 4);
    return bytes;
}

// A whole binary list of `objects` (each its encoded bytes; object 0 is the root), with 4-byte
// offsets and references.
inline std::string binaryPlist(const std::vector<std::string>& objects) {
    std::string bytes = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const std::string& object : objects) {
        offsets.push_back(bytes.size());
        bytes += object;
    }
    const std::uint64_t table = bytes.size();
    for (std::uint64_t offset : offsets)
        appendBigEndian(bytes, offset, 4);
    bytes += std::string(6, '\0') + "\x04\x04"; // offset and reference widths
    appendBigEndian(bytes, objects.size(), 8);
    appendBigEndian(bytes, 0, 8); // the root
    appendBigEndian(bytes, table, 8);
    return bytes;
}

// `levels` arrays, each holding the next `fanOut` times, the innermost holding true.
inline std::string deepBinaryPlist(int levels, int fanOut = 1) {
    std::vector<std::string> objects;
    objects.reserve(static_cast<std::size_t>(levels) + 1);
    for (int i = 0; i < levels; ++i)
        objects.push_back(binaryArray(
            std::vector<std::uint32_t>(static_cast<std::size_t>(fanOut), static_cast<std::uint32_t>(i + 1))));
    objects.push_back("\x09"); // true
    return binaryPlist(objects);
}

} // namespace pftest
