// A text of shared parts reads as the concatenation of its parts, from any offset: the service
// writes it to a connection a frame at a time. Its shared parts are shared, not copied, and what
// all connections' queues hold counts each shared part once.
#include "tools/chatd/OutgoingQueue.h"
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

// A part that the texts of several queues share is counted once, for as long as one holds it;
// what a queue holds alone is its texts' own bytes, written or cut.
TEST(PartLedger, CountsASharedPartOnceWhileAnyQueueHoldsIt) {
    const TextPart content = std::make_shared<const std::string>(1000, 'c');
    auto text = [&](const char* head) {
        SharedText built(head);
        built.share(content);
        built.open() += "}";
        return OutgoingQueue::Text{std::move(built), 0, 0};
    };
    PartLedger ledger;
    auto first = std::make_unique<OutgoingQueue>();
    OutgoingQueue second;
    first->countPartsIn(&ledger);
    second.countPartsIn(&ledger);
    first->push(text("{one"));
    first->push(text("{two"));
    second.push(text("{three"));
    // The head of each text is closed into a part of its own when the content is shared.
    EXPECT_EQ(ledger.bytes(), 1000u + 4 + 4 + 6);
    EXPECT_EQ(first->ownBytes(), 2u);
    EXPECT_EQ(first->bytes(), 2 * 1005u);

    first->wrote(first->front().text.size()); // the first text written whole
    EXPECT_EQ(ledger.bytes(), 1000u + 4 + 6);
    EXPECT_EQ(first->ownBytes(), 1u);
    first.reset(); // a connection closed with a text waiting
    EXPECT_EQ(ledger.bytes(), 1000u + 6) << "the other queue holds the content still";
    second.clear(); // a connection cut
    EXPECT_EQ(ledger.bytes(), 0u);
    EXPECT_EQ(second.ownBytes(), 0u);
}

} // namespace
} // namespace chatd
