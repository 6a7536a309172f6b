// Walks a binary property list's object table far enough to see every dictionary key; reads
// nothing else. Anything it cannot read plainly counts as unsafe, so its reading never has to
// match libplist's on malformed input: such input is refused before libplist runs.
#include "platform/foundation/PlistKeyCheck.h"

#include <cstdint>
#include <vector>

namespace pf {

namespace {

constexpr std::string_view kBinaryMagic = "bplist00";
constexpr std::size_t kTrailerSize = 32;

bool isPlainWidth(std::uint64_t width) {
    return width == 1 || width == 2 || width == 4 || width == 8;
}

class BinaryKeyCheck {
public:
    explicit BinaryKeyCheck(std::string_view bytes) : m_bytes(bytes) {}

    bool run() {
        if (m_bytes.size() < kBinaryMagic.size() + kTrailerSize) return false;
        std::size_t trailer = m_bytes.size() - kTrailerSize;
        m_offsetSize = byte(trailer + 6);
        m_refSize = byte(trailer + 7);
        m_objectCount = bigEndian(trailer + 8, 8);
        std::uint64_t table = bigEndian(trailer + 24, 8);
        if (!isPlainWidth(m_offsetSize) || !isPlainWidth(m_refSize) || table > trailer ||
            m_objectCount > (trailer - table) / m_offsetSize)
            return false;
        m_table = static_cast<std::size_t>(table);
        // Each key reference of a well-formed list sits in its own dictionary's bytes, so more
        // references than bytes means dictionaries overlap on purpose.
        m_budget = m_bytes.size();
        m_keyChecked.assign(static_cast<std::size_t>(m_objectCount), false);
        for (std::uint64_t i = 0; i < m_objectCount; ++i) {
            std::uint64_t offset = objectOffset(i);
            if (offset >= m_table) return false;
            if ((byte(offset) & 0xF0) == 0xD0 && !dictionaryKeysAreSafe(offset)) return false;
        }
        return true;
    }

private:
    unsigned byte(std::uint64_t at) const { return static_cast<unsigned char>(m_bytes[at]); }

    // Reads `width` (1 to 8) bytes at `at` as a big-endian number; the caller checked the range.
    std::uint64_t bigEndian(std::uint64_t at, unsigned width) const {
        std::uint64_t value = 0;
        for (unsigned i = 0; i < width; ++i)
            value = value << 8 | byte(at + i);
        return value;
    }

    std::uint64_t objectOffset(std::uint64_t index) const {
        return bigEndian(m_table + index * m_offsetSize, m_offsetSize);
    }

    // The count in the marker at `at` (its low nibble, or the integer object after a 0xF
    // nibble); moves `at` past it. False when it cannot be read.
    bool readCount(std::uint64_t& at, std::uint64_t& count) const {
        count = byte(at++) & 0x0F;
        if (count != 0x0F) return true;
        if (at >= m_table || (byte(at) & 0xF0) != 0x10) return false;
        unsigned width = 1u << (byte(at++) & 0x0F);
        if (!isPlainWidth(width) || width > m_table - at) return false;
        count = bigEndian(at, width);
        at += width;
        return true;
    }

    bool dictionaryKeysAreSafe(std::uint64_t at) {
        std::uint64_t count = 0;
        if (!readCount(at, count) || count > (m_table - at) / m_refSize || count > m_budget) return false;
        m_budget -= count;
        for (std::uint64_t k = 0; k < count; ++k) {
            std::uint64_t ref = bigEndian(at + k * m_refSize, m_refSize);
            if (ref >= m_objectCount) return false;
            if (m_keyChecked[static_cast<std::size_t>(ref)]) continue;
            if (!keyIsSafe(objectOffset(ref))) return false;
            m_keyChecked[static_cast<std::size_t>(ref)] = true;
        }
        return true;
    }

    // A key is an ASCII (0x5), UTF-16 (0x6) or UTF-8 (0x7) string; libplist refuses other
    // kinds itself. A NUL byte, or a NUL unit in UTF-16, is unsafe.
    bool keyIsSafe(std::uint64_t at) const {
        if (at >= m_table) return false;
        unsigned kind = byte(at) >> 4;
        if (kind < 0x5 || kind > 0x7) return true;
        std::uint64_t length = 0;
        if (!readCount(at, length)) return false;
        unsigned unit = kind == 0x6 ? 2 : 1;
        if (length > (m_table - at) / unit) return false;
        for (std::uint64_t i = 0; i < length; ++i)
            if (bigEndian(at + i * unit, unit) == 0) return false;
        return true;
    }

    std::string_view m_bytes;
    unsigned m_offsetSize = 0;
    unsigned m_refSize = 0;
    std::uint64_t m_objectCount = 0;
    std::size_t m_table = 0;        // where the offset table starts; objects lie before it
    std::uint64_t m_budget = 0;     // key references still allowed
    std::vector<bool> m_keyChecked; // by object index: a key already found safe
};

} // namespace

bool plistKeysAreSafe(std::string_view bytes) {
    // An XML key cannot abort libplist: it has no UTF-16 form there.
    if (bytes.substr(0, kBinaryMagic.size()) != kBinaryMagic) return true;
    return BinaryKeyCheck(bytes).run();
}

} // namespace pf
