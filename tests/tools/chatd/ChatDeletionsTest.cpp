// Deleting messages by ranges: a request's ranges, in any order and however they overlap, delete
// their union once and the other members are told of that union; a request of as many ranges as
// the input limit takes is told in notices that each stay within what a client takes.
#include "ChatTestSupport.h"

#include "tools/chatd/ChatServerConfig.h"

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace chatd::test {
namespace {

using Ranges = std::vector<std::pair<long long, long long>>; // low, hi (0: just low)

class ChatDeletions : public ChatdTest {
protected:
    static json_t* delseq(const Ranges& ranges) {
        json_t* list = json_array();
        for (const auto& [low, hi] : ranges)
            json_array_append_new(list, hi ? json_pack("{s:I, s:I}", "low", low, "hi", hi)
                                           : json_pack("{s:I}", "low", low));
        return list;
    }
    // The ranges a "del" notice lists, as it lists them.
    static Ranges listed(const ServerMessage& notice) {
        Ranges ranges;
        size_t index = 0;
        const json_t* element = nullptr;
        json_array_foreach(notice.member("delseq"), index, element) {
            long long low = 0, hi = 0;
            readInteger(element, "low", low);
            readInteger(element, "hi", hi);
            ranges.emplace_back(low, hi);
        }
        return ranges;
    }
};

// Each range walked every stored message twice, so a request of many ranges over a long history
// held the service for minutes; now the ranges are merged and each is found by its seq. What goes
// is their union, whatever their order, overlaps and repeats, and the others hear of that union.
TEST_F(ChatDeletions, RangesInAnyOrderDeleteTheirUnionOnce) {
    struct Case {
        const char* name;
        Ranges ranges;
        std::vector<long long> kept;
        Ranges told;
    };
    const Case cases[] = {
        {"one", {{4, 0}}, {1, 2, 3, 5, 6, 7, 8}, {{4, 0}}},
        {"a range, its hi kept", {{4, 7}}, {1, 2, 3, 7, 8}, {{4, 7}}},
        {"unsorted, overlapping and repeated",
         {{6, 8}, {2, 4}, {3, 5}, {6, 0}, {2, 4}},
         {1, 5, 8},
         {{2, 5}, {6, 8}}},
        {"adjacent", {{1, 3}, {3, 0}, {4, 6}}, {6, 7, 8}, {{1, 6}}},
        {"past what is stored", {{8, 0}, {20, 40}, {9, INT_MAX}}, {1, 2, 3, 4, 5, 6, 7}, {{8, INT_MAX}}},
        {"all", {{1, INT_MAX}}, {}, {{1, INT_MAX}}},
    };
    ChatClient writer(port()), watcher(port());
    writer.signInAnonymous("Writer");
    watcher.signInAnonymous("Watcher");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string room = "grpDelete" + std::to_string(&c - cases);
        writer.join(room);
        watcher.join(room);
        for (int i = 1; i <= 8; ++i)
            ASSERT_EQ(publish(writer, room, "line " + std::to_string(i)), i);
        ServerMessage done =
            writer.ctrlFor(writer.send("del", json_pack("{s:s, s:s, s:b, s:o}", "topic", room.c_str(), "what",
                                                        "msg", "hard", 1, "delseq", delseq(c.ranges))));
        ASSERT_EQ(done.code(), 200);
        ServerMessage notice = watcher.until([](const ServerMessage& m) { return m.kind == "pres"; });
        EXPECT_EQ(notice.string("what"), "del");
        EXPECT_EQ(notice.integer("clear"), done.intParam("del"));
        EXPECT_EQ(listed(notice), c.told);
        EXPECT_EQ(storedSeqs(room), c.kept);
    }
}

// A request at the input limit listing ranges of one message each was told to the others in one
// notice a little longer than itself, past what a client takes. It is told in parts now, each
// within the limit, together naming every range.
TEST_F(ChatDeletions, ANoticeOfManyRangesStaysWithinWhatAClientTakes) {
    ChatClient writer(port()), watcher(port());
    writer.signInAnonymous("Writer");
    watcher.signInAnonymous("Watcher");
    // Ranges of six-digit seqs, every element 15 bytes with its comma; the room's name is chosen
    // so that the request, filled to the limit with blanks, lacks fewer bytes than the notice
    // adds to it (its "src" and "clear" for the request's "id" and "hard").
    const std::string open = R"({"del":{"id":"d","topic":")",
                      middle = R"(","what":"msg","hard":true,"delseq":[)";
    const std::string close = "]}}";
    std::string room = "grpWide", request;
    size_t count = 0;
    for (;; room += 'x') {
        const size_t frame = open.size() + room.size() + middle.size() + close.size();
        count = (kMaxMessageBytes - frame + 1) / 15;
        if (kMaxMessageBytes - (frame + 15 * count - 1) < 8) break;
    }
    writer.join(room);
    watcher.join(room);
    request = open + room + middle;
    Ranges sent;
    for (size_t i = 0; i < count; ++i) {
        const long long low = 100001 + 2 * static_cast<long long>(i);
        request += (i ? ",{\"low\":" : "{\"low\":") + std::to_string(low) + "}";
        sent.emplace_back(low, 0);
    }
    request += std::string(kMaxMessageBytes - request.size() - close.size(), ' ') + close;
    ASSERT_EQ(request.size(), kMaxMessageBytes);
    writer.sendRaw(request);
    ServerMessage done = writer.ctrlFor("d");
    ASSERT_EQ(done.code(), 200);

    Ranges told;
    while (told.size() < sent.size()) {
        ServerMessage notice = watcher.until([](const ServerMessage& m) { return m.kind == "pres"; });
        ASSERT_TRUE(notice) << told.size() << " of " << sent.size() << " ranges told";
        EXPECT_LE(notice.text.size(), kMaxMessageBytes);
        EXPECT_EQ(notice.integer("clear"), done.intParam("del"));
        Ranges part = listed(notice);
        told.insert(told.end(), part.begin(), part.end());
    }
    EXPECT_EQ(told, sent);
    EXPECT_EQ(publish(writer, room, "after"), 1);
}

} // namespace
} // namespace chatd::test
