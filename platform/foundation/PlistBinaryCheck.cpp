// Walks a binary property list's object table far enough to see every dictionary key and the
// shape of the values reachable from the root; reads nothing else. Anything it cannot read
// plainly counts as malformed, so its reading never has to match libplist's on malformed input:
// such input is refused before libplist runs.
#include "platform/foundation/PlistCheck.h"

#include <cstdint>
#include <vector>

namespace pf {

namespace {

constexpr std::string_view kBinaryMagic = "bplist00";
constexpr std::size_t kTrailerSize = 32;
constexpr unsigned kArray = 0xA, kSet = 0xC, kDictionary = 0xD; // marker nibbles of containers

// Integer objects are 1, 2, 4 or 8 bytes wide.
bool isPlainWidth(std::uint64_t width) {
    return width == 1 || width == 2 || width == 4 || width == 8;
}

// Offsets and references take as many bytes as they need: libplist writes 3-byte offsets into a
// list of more than 64 KiB.
bool isTableWidth(std::uint64_t width) {
    return width >= 1 && width <= 8;
}

class BinaryCheck {
public:
    BinaryCheck(std::string_view bytes, std::size_t maxDepth) : m_bytes(bytes), m_maxDepth(maxDepth) {}

    PlistShape run() {
        if (m_bytes.size() < kBinaryMagic.size() + kTrailerSize) return PlistShape::malformed;
        std::size_t trailer = m_bytes.size() - kTrailerSize;
        m_offsetSize = byte(trailer + 6);
        m_refSize = byte(trailer + 7);
        m_objectCount = bigEndian(trailer + 8, 8);
        std::uint64_t root = bigEndian(trailer + 16, 8);
        std::uint64_t table = bigEndian(trailer + 24, 8);
        if (!isTableWidth(m_offsetSize) || !isTableWidth(m_refSize) || table > trailer ||
            m_objectCount > (trailer - table) / m_offsetSize || root >= m_objectCount)
            return PlistShape::malformed;
        m_table = static_cast<std::size_t>(table);
        // Each key reference of a well-formed list sits in its own dictionary's bytes, so more
        // references than bytes means dictionaries overlap on purpose.
        m_budget = m_bytes.size();
        m_keyChecked.assign(static_cast<std::size_t>(m_objectCount), false);
        for (std::uint64_t i = 0; i < m_objectCount; ++i) {
            std::uint64_t offset = objectOffset(i);
            if (offset >= m_table) return PlistShape::malformed;
            if ((byte(offset) >> 4) == kDictionary && !dictionaryKeysAreSafe(offset))
                return PlistShape::malformed;
        }
        return shapeBelow(root);
    }

private:
    struct Children {
        std::uint64_t at = 0;    // where the references start
        std::uint64_t count = 0; // references, keys and values of a dictionary both counted
    };
    struct Visit {
        std::uint64_t object;
        Children children;
        std::uint64_t next = 0; // the next reference to follow
    };
    enum class Mark : std::uint8_t { unseen, open, done };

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

    std::uint64_t reference(const Children& children, std::uint64_t k) const {
        return bigEndian(children.at + k * m_refSize, m_refSize);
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

    // The references of the container at `at`; none for any other object. False when they do
    // not lie inside the objects' bytes.
    bool childrenOf(std::uint64_t at, Children& children) const {
        unsigned kind = byte(at) >> 4;
        if (kind != kArray && kind != kSet && kind != kDictionary) return true;
        std::uint64_t count = 0;
        if (!readCount(at, count)) return false;
        std::uint64_t room = (m_table - at) / m_refSize;
        if (count > room || (kind == kDictionary && count > room / 2)) return false;
        children = {at, kind == kDictionary ? count * 2 : count};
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

    // The nesting and the unfolded size of the values below `root`, depth first with a stack
    // of our own. Each object's size is worked out once and remembered, so shared containers
    // cost one visit however many paths lead to them.
    PlistShape shapeBelow(std::uint64_t root) {
        const std::uint64_t maxValues = m_bytes.size();
        std::vector<Mark> marks(static_cast<std::size_t>(m_objectCount), Mark::unseen);
        std::vector<std::uint64_t> values(static_cast<std::size_t>(m_objectCount), 0);
        std::vector<Visit> path;
        auto enter = [&](std::uint64_t object) {
            Children children;
            if (!childrenOf(objectOffset(object), children)) return PlistShape::malformed;
            if (path.size() == m_maxDepth) return PlistShape::tooDeep;
            marks[static_cast<std::size_t>(object)] = Mark::open;
            values[static_cast<std::size_t>(object)] = 1;
            path.push_back({object, children});
            return PlistShape::safe;
        };
        if (PlistShape entered = enter(root); entered != PlistShape::safe) return entered;
        while (!path.empty()) {
            Visit& visit = path.back();
            if (visit.next == visit.children.count) {
                const std::uint64_t size = values[static_cast<std::size_t>(visit.object)];
                marks[static_cast<std::size_t>(visit.object)] = Mark::done;
                path.pop_back();
                if (path.empty()) break;
                std::uint64_t& parent = values[static_cast<std::size_t>(path.back().object)];
                if (size > maxValues - parent) return PlistShape::tooLarge;
                parent += size;
                continue;
            }
            const std::uint64_t child = reference(visit.children, visit.next++);
            if (child >= m_objectCount) return PlistShape::malformed;
            switch (marks[static_cast<std::size_t>(child)]) {
            case Mark::open:
                return PlistShape::malformed; // a container that holds itself
            case Mark::done: {
                std::uint64_t& parent = values[static_cast<std::size_t>(visit.object)];
                const std::uint64_t size = values[static_cast<std::size_t>(child)];
                if (size > maxValues - parent) return PlistShape::tooLarge;
                parent += size;
                break;
            }
            case Mark::unseen:
                if (PlistShape entered = enter(child); entered != PlistShape::safe) return entered;
                break;
            }
        }
        return PlistShape::safe;
    }

    std::string_view m_bytes;
    std::size_t m_maxDepth;
    unsigned m_offsetSize = 0;
    unsigned m_refSize = 0;
    std::uint64_t m_objectCount = 0;
    std::size_t m_table = 0;        // where the offset table starts; objects lie before it
    std::uint64_t m_budget = 0;     // key references still allowed
    std::vector<bool> m_keyChecked; // by object index: a key already found safe
};

} // namespace

PlistShape checkBinaryPlist(std::string_view bytes, std::size_t maxDepth) {
    if (bytes.substr(0, kBinaryMagic.size()) != kBinaryMagic) return PlistShape::safe;
    return BinaryCheck(bytes, maxDepth).run();
}

} // namespace pf
