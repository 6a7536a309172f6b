// A text of shared parts reads as the concatenation of its parts, from any offset: the service
// writes it to a connection a frame at a time. Its shared parts are shared, not copied.
#include "tools/chatd/SharedText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace chatd {
namespace {

TEST(SharedText, ReadsAsItsPartsInOrderFromAnyOffset) {
    const TextPart large = std::make_shared<const std::string>("LARGE-PART");
    SharedText inner;
    inner.open() = "(in";
    inner.share(large);
    inner.open() += ")";

    SharedText text("head:");
    text.share(large);
    text.share(nullptr); // adds nothing
    text.open() += ",mid,";
    text.append(inner);
    text.share(std::make_shared<const std::string>(""));
    text.open() += ":tail";
    text.seal();
    const std::string expected = "head:LARGE-PART,mid,(inLARGE-PART):tail";
    ASSERT_EQ(text.flat(), expected);
    ASSERT_EQ(text.size(), expected.size());
    EXPECT_EQ(large.use_count(), 4) << "the large part is held by both texts, twice by the outer, not copied";

    for (size_t offset = 0; offset <= expected.size(); ++offset) {
        for (size_t length = 0; offset + length <= expected.size(); ++length) {
            std::string out(length, '\0');
            text.copy(offset, length, reinterpret_cast<unsigned char*>(out.data()));
            ASSERT_EQ(out, expected.substr(offset, length)) << "offset " << offset << ", length " << length;
        }
    }
}

} // namespace
} // namespace chatd
