// The chat window's rows: side, header name and sending state from the stored messages, rows
// kept across reads only while their message, the participant and the day are the same, the
// private headers' runs and colours, row heights by the text metric, emoji insertion at the
// caret, the member search's pinyin keys (linear in a huge name), and the row model's dictionary
// initialiser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/chat/ChatRows.h"
#include "app/chat/ChatTexts.h"
#include "app/chat/MessageModel.h"
#include "app/chat/Pinyin.h"
#include "platform/foundation/RunLoop.h"
#include "tests/app/core/CoreFixture.h"

namespace {

std::shared_ptr<MessageBody> body(std::string from, std::string externalInfo, std::uint64_t type,
                                  std::string name, std::string receiveName,
                                  std::uint64_t senderAccount = MessageBody::kAccountUnknown) {
    auto b = std::make_shared<MessageBody>();
    b->groupId = "grp1";
    b->seq = 42;
    b->content = "hello";
    b->from = std::move(from);
    b->time = "2020-03-04T05:06:07.123Z";
    b->type = type;
    b->name = std::move(name);
    b->receiveName = std::move(receiveName);
    b->externalInfo = std::move(externalInfo);
    b->senderAccount = senderAccount;
    return b;
}

using ChatRows = coretest::CoreTest;

TEST_F(ChatRows, SideAndHeaderNameFollowTheLocalParticipant) {
    const chatRows::Identity account{true, "501", "7001", "usrMe"};
    const chatRows::Identity guest{false, "501", "7001", "usrMe"};
    struct Case {
        const char* what;
        chatRows::Identity identity;
        std::shared_ptr<MessageBody> message;
        int type;
        const char* name;
    } cases[] = {
        {"own public message, signed in", account, body("usrMe", "501", 0, "Me", ""), 0, "Me"},
        {"someone's public message", account, body("usrBob", "502", 0, "Bob", ""), 1, "Bob"},
        {"own private message shows the receiver", account, body("usrMe", "501", 1, "Me", "Bob"), 0, "Bob"},
        {"someone's private message shows the sender", account, body("usrBob", "502", 1, "Bob", "Me"), 1, "Bob"},
        {"guest: own by the device id", guest, body("usrMe", "7001", 0, "Me", ""), 0, "Me"},
        {"guest's message after an account sign-in is somebody else's", account,
         body("usrMe", "7001", 0, "Me", ""), 1, "Me"},
        {"guest: own private message by the messaging id", guest, body("usrMe", "7001", 1, "Me", "Bob"), 0, "Bob"},
        {"without user information only external id 0 is own", {false, "0", "0", "usrMe"},
         body("usrBob", "0", 0, "Bob", ""), 0, "Bob"},
        // The library tells which account a message came from: a member may give itself the
        // user's external id, but not the user's account.
        {"a member giving the user's id is somebody else", account,
         body("usrMallory", "501", 0, "Mallory", "", MessageBody::kOtherAccount), 1, "Mallory"},
        {"and so is its private message", account,
         body("usrMallory", "501", 1, "Mallory", "Me", MessageBody::kOtherAccount), 1, "Mallory"},
        {"a guest's giving the device id too", guest,
         body("usrMallory", "7001", 0, "Mallory", "", MessageBody::kOtherAccount), 1, "Mallory"},
        {"own, from this sign-in's account", account,
         body("usrMe", "501", 0, "Me", "", MessageBody::kOwnAccount), 0, "Me"},
        {"a guest's own from an earlier sign-in's account", guest,
         body("usrMeBefore", "7001", 0, "Me", "", MessageBody::kOwnAccount), 0, "Me"},
        {"own account, but the guest's device id after an account sign-in", account,
         body("usrMeBefore", "7001", 0, "Me", "", MessageBody::kOwnAccount), 1, "Me"},
        {"without user information, another account's external id 0", {false, "0", "0", "usrMe"},
         body("usrBob", "0", 0, "Bob", "", MessageBody::kOtherAccount), 1, "Bob"},
        // A guest signs in with a new account each time: its private messages of an earlier
        // sign-in read "To  (private)", with no name, or named the guest as their receiver.
        {"a guest's own private message of an earlier sign-in shows the receiver", guest,
         body("usrMeBefore", "7001", 1, "", "Bob", MessageBody::kOwnAccount), 0, "Bob"},
        {"and one stored before the accounts were kept", guest, body("usrMeBefore", "7001", 1, "Me", "Bob"),
         0, "Bob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto rows = chatRows::rowsFrom({c.message}, c.identity);
        ASSERT_EQ(rows.size(), 1u);
        const MessageModel& row = *rows[0];
        EXPECT_EQ(row.type, c.type);
        EXPECT_EQ(row.name, c.name);
        EXPECT_EQ(row.msgType, c.message->type);
        EXPECT_EQ(row.seq, "42");
        EXPECT_EQ(row.groupId, "grp1");
        EXPECT_EQ(row.from, c.message->from);
        EXPECT_EQ(row.content, "hello");
        EXPECT_EQ(row.time, "2020-03-04 05:06");
        EXPECT_EQ(row.imagUrl, "");
        EXPECT_FALSE(row.hiddenTime);
    }
}

TEST_F(ChatRows, UnparsableTimeGivesAnEmptyLabelAndOrderIsKept) {
    auto first = body("a", "1", 0, "A", "");
    auto second = body("b", "2", 0, "B", "");
    second->time = "yesterday";
    const auto rows = chatRows::rowsFrom({first, second}, {true, "1", "9", "a"});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->name, "A");
    EXPECT_EQ(rows[1]->name, "B");
    EXPECT_EQ(rows[1]->time, "");
}

TEST_F(ChatRows, ReadingAgainKeepsTheRowsOfUnchangedMessagesAndBuildsTheRest) {
    // 2027-03-02 12:00 UTC, the fixture's zone; the messages are from this morning.
    pf::RunLoop::main().setWallNowMs(1803988800000);
    auto stored = [](std::uint64_t uuId, std::string content, std::string name) {
        auto b = body("usrBob", "502", 0, std::move(name), "");
        b->uuId = uuId;
        b->seq = uuId;
        b->content = std::move(content);
        b->time = "2027-03-02T09:05:00Z";
        return b;
    };
    const chatRows::Identity me{true, "501", "7001", "usrMe"};
    auto first = chatRows::buildRows({stored(1, "one", "Bob"), stored(2, "two", "Bob")}, me, nullptr);
    ASSERT_EQ(first->rows.size(), 2u);
    EXPECT_EQ(first->rows[0]->time, "上午 09:05");

    struct Case {
        const char* what;
        std::vector<std::shared_ptr<MessageBody>> read;
        chatRows::Identity identity;
        pf::Millis laterMs;     // after the first read
        std::vector<bool> kept; // per row: the first read's row object is shown again
    };
    const Case cases[] = {
        {"one more message builds one row",
         {stored(1, "one", "Bob"), stored(2, "two", "Bob"), stored(3, "three", "Bob")},
         me,
         0,
         {true, true, false}},
        {"a renamed sender's rows are built again",
         {stored(1, "one", "Bobby"), stored(2, "two", "Bob")},
         me,
         0,
         {false, true}},
        {"a message gone: the others are kept in their new places", {stored(2, "two", "Bob")}, me, 0, {true}},
        {"a text changed under the same number builds its row again",
         {stored(1, "one, changed", "Bob"), stored(2, "two", "Bob")},
         me,
         0,
         {false, true}},
        {"another participant sees other sides",
         {stored(1, "one", "Bob")},
         {true, "502", "7001", "usrMe"},
         0,
         {false}},
        {"the sender's account, told differently, builds the row again",
         {[&] {
             auto known = stored(1, "one", "Bob");
             known->senderAccount = MessageBody::kOtherAccount;
             return known;
         }()},
         me,
         0,
         {false}},
        {"the next day every time label is made again",
         {stored(1, "one", "Bob")},
         me,
         24 * 3600 * 1000,
         {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pf::RunLoop::main().setWallNowMs(1803988800000 + c.laterMs);
        // What a reading from scratch shows, from copies: a read's times become its labels.
        std::vector<std::shared_ptr<MessageBody>> copies;
        for (const auto& b : c.read)
            copies.push_back(std::make_shared<MessageBody>(*b));
        auto fresh = chatRows::rowsFrom(copies, c.identity);
        auto again = chatRows::buildRows(c.read, c.identity, first.get());
        ASSERT_EQ(again->rows.size(), c.kept.size());
        ASSERT_EQ(again->heights.size(), c.kept.size());
        for (std::size_t i = 0; i < c.kept.size(); ++i) {
            SCOPED_TRACE(i);
            const MessageModel& shown = *again->rows[i];
            EXPECT_EQ(shown.content, fresh[i]->content);
            EXPECT_EQ(shown.name, fresh[i]->name);
            EXPECT_EQ(shown.type, fresh[i]->type);
            EXPECT_EQ(shown.time, fresh[i]->time);
            EXPECT_EQ(shown.seq, fresh[i]->seq);
            EXPECT_EQ(again->heights[i], chatRows::rowHeight(shown.content));
            const bool kept =
                std::find(first->rows.begin(), first->rows.end(), again->rows[i]) != first->rows.end();
            EXPECT_EQ(kept, c.kept[i]);
        }
    }
    EXPECT_EQ(chatRows::buildRows({stored(1, "one", "Bob")}, me, first.get())->rows[0]->time,
              "昨天 上午09:05");
}

// A row tells the user's own message still to be sent, or that failed, from a delivered one, which
// it looked like; a message whose sending moved on since its row was built gets a new row.
TEST_F(ChatRows, AnOwnMessageNotDeliveredSaysSo) {
    const chatRows::Identity me{true, "501", "7001", "usrMe"};
    auto own = [](std::uint64_t status) {
        auto message = body("usrMe", "501", 0, "Me", "");
        message->uuId = 1;
        message->seq = 0;
        message->status = status;
        return message;
    };
    struct Case {
        std::uint64_t status; // the library's
        const char* key;      // what the row says; nullptr: nothing
    };
    const Case cases[] = {{0, nullptr}, {1, nullptr}, {2, "chat.notSentYet"}, {3, "chat.notSent"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const auto rows = chatRows::rowsFrom({own(c.status)}, me);
        ASSERT_EQ(rows.size(), 1u);
        const std::string said = chatRows::sendStateText(*rows[0]);
        if (c.key) {
            EXPECT_EQ(said, chatTexts::text(c.key));
            EXPECT_NE(said, c.key) << "no text in the table";
        } else {
            EXPECT_EQ(said, "");
        }
    }
    const auto sending = chatRows::buildRows({own(2)}, me, nullptr);
    const auto failed = chatRows::buildRows({own(3)}, me, sending.get());
    EXPECT_NE(failed->rows[0], sending->rows[0]);
    EXPECT_EQ(chatRows::sendStateText(*failed->rows[0]), chatTexts::text("chat.notSent"));
}

// A read builds its rows a page of the history at a time, letting each page go before the next:
// whatever the pages, the rows are those of the whole read in one go, and a row kept from the
// read before is kept whichever page brings its message.
TEST_F(ChatRows, RowsBuiltPageByPageAreThoseOfTheWholeRead) {
    pf::RunLoop::main().setWallNowMs(1803988800000); // 2027-03-02 12:00 UTC
    auto stored = [](std::uint64_t uuId) {
        auto b = body(uuId % 3 ? "usrBob" : "usrMe", uuId % 3 ? "502" : "501", 0, "Bob", "");
        b->uuId = uuId;
        b->seq = uuId;
        b->content = "line " + std::to_string(uuId) + std::string(uuId * 7, 'x');
        b->time = "2027-03-02T09:05:00Z";
        return b;
    };
    auto history = [&](std::uint64_t count) {
        std::vector<std::shared_ptr<MessageBody>> read;
        for (std::uint64_t n = 1; n <= count; ++n)
            read.push_back(stored(n));
        return read;
    };
    const chatRows::Identity me{true, "501", "7001", "usrMe"};
    const auto before = chatRows::buildRows(history(7), me, nullptr);
    const auto whole = chatRows::buildRows(history(10), me, before.get());
    for (const std::size_t pageRows : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{10}}) {
        SCOPED_TRACE(pageRows);
        const auto read = history(10);
        chatRows::RowBuilder builder(me, before.get());
        for (std::size_t at = 0; at < read.size(); at += pageRows) {
            std::vector<std::shared_ptr<MessageBody>> page(
                read.begin() + static_cast<std::ptrdiff_t>(at),
                read.begin() + static_cast<std::ptrdiff_t>(std::min(at + pageRows, read.size())));
            builder.add(page);
        }
        const auto paged = builder.finish();
        ASSERT_EQ(paged->rows.size(), whole->rows.size());
        EXPECT_EQ(paged->heights, whole->heights);
        EXPECT_EQ(paged->sources, whole->sources);
        for (std::size_t i = 0; i < paged->rows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(paged->rows[i]->content, whole->rows[i]->content);
            EXPECT_EQ(paged->rows[i]->type, whole->rows[i]->type);
            EXPECT_EQ(paged->rows[i]->time, whole->rows[i]->time);
            // The first seven were read before: their rows are kept, the others are new.
            if (i < before->rows.size())
                EXPECT_EQ(paged->rows[i], before->rows[i]) << "built again";
            else
                EXPECT_EQ(std::find(before->rows.begin(), before->rows.end(), paged->rows[i]),
                          before->rows.end());
        }
    }
}

TEST_F(ChatRows, PrivateHeadersHaveTheirRunsAndColours) {
    LanguageTool::setUserlanguage("en");
    const std::string privateText = LanguageTool::localizedString("chat.privateMsg", "InfoPlist");
    const std::string sendTo = LanguageTool::localizedString("chat.send2", "InfoPlist");
    ASSERT_NE(privateText, "chat.privateMsg");
    ASSERT_NE(sendTo, "chat.send2");

    MessageModel theirs;
    theirs.type = 1;
    theirs.msgType = 1;
    theirs.name = "Bob";
    auto runs = chatRows::privateHeader(theirs).runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "Bob");
    EXPECT_EQ(runs[0].attributes.foregroundColor, pf::ui::Color::rgb(161.0 / 255, 161.0 / 255, 161.0 / 255));
    EXPECT_EQ(runs[1].text, privateText);
    EXPECT_EQ(runs[1].attributes.foregroundColor, pf::ui::Color::rgb(1, 174.0 / 255, 0));

    MessageModel mine = theirs;
    mine.type = 0;
    mine.name = "Carol";
    runs = chatRows::privateHeader(mine).runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, sendTo);
    EXPECT_EQ(runs[0].attributes.foregroundColor, chatRows::nameGrey());
    EXPECT_EQ(runs[1].text, "Carol");
    EXPECT_EQ(runs[1].attributes.foregroundColor, pf::ui::Color::rgb(67.0 / 255, 129.0 / 255, 1));
    EXPECT_EQ(runs[2].text, privateText);
    EXPECT_EQ(runs[2].attributes.foregroundColor, chatRows::privateOrange());
}

TEST(ChatRowHeight, TextHeightAt12PointsIn320RoundedUpPlus85) {
    // The metric: 6 points a character, 14.4 a line; 53 characters fit in 320 points.
    const double line = 12 * 1.2;
    struct Case {
        const char* what;
        std::string content;
        double height;
    } cases[] = {
        {"empty", "", 85},
        {"one line", "hello", std::ceil(line) + 85},
        {"two wrapped lines", std::string(40, 'a') + " " + std::string(40, 'b'), std::ceil(2 * line) + 85},
        {"three lines by breaks", "a\nb\nc", std::ceil(3 * line) + 85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(chatRows::rowHeight(c.content), c.height);
    }
}

TEST(ChatEmojiInsertion, KeepsTheRestAfterTheEmojiAndTheCaretInTheText) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t location;
        std::string emoji;
        std::string result;
        std::size_t caret;
    } cases[] = {
        {"in the middle", "hello world", 5, "😀", "hello😀 world", 7},
        {"at the start", "abc", 0, "😀", "😀abc", 2},
        {"at the end", "abc", 3, "😀", "abc😀", 5},
        {"one-unit symbol at the end: caret stays at the end", "abc", 3, "☺", "abc☺", 4},
        {"after a wide character", "a😀b", 3, "👍", "a😀👍b", 5},
        {"empty input", "", 0, "😀", "😀", 2},
        {"a location past the end goes to the end", "ab", 9, "😀", "ab😀", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto inserted = chatRows::insertEmoji(c.text, c.location, c.emoji);
        EXPECT_EQ(inserted.text, c.result);
        EXPECT_EQ(inserted.caret, c.caret);
    }
}

TEST(ChatPinyin, KeysAndSearch) {
    EXPECT_EQ(pinyin::transformToPinyin("中文"), "#zhongwen,zhong#wen,#zw,#中文");
    EXPECT_EQ(pinyin::transformToPinyin("Red Team"), "#RedTeam,Red#Team,#RT,#Red Team");
    EXPECT_EQ(pinyin::transformToPinyin("Bob"), "#Bob,#B,#Bob");
    EXPECT_EQ(pinyin::transformToPinyin("a  b"), "#ab,a#b,a#b,#ab,#a  b"); // double space: an empty syllable

    struct Case {
        const char* name;
        const char* search;
        bool found;
    } cases[] = {
        {"中文", "zw", true},        {"中文", "zhong", true}, {"中文", "wen", true},
        {"中文", "#w", true},        {"中文", "ZHONGWEN", true}, {"中文", "文", true},
        {"中文", "zhong wen", false}, {"中文", "x", false},    {"Red Team", "rt", true},
        {"Red Team", "red t", true}, {"Red Team", "blue", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.search);
        EXPECT_EQ(pinyin::matches(c.name, c.search), c.found);
    }
}

TEST(ChatPinyin, AHugeNamesKeyGrowsLinearlyAndTheNameIsStillFound) {
    // 40 KB of Han characters, 13,600 syllables: one spelling per syllable would make a key of
    // 13,600 spellings of 54 KB each.
    std::string name;
    for (int i = 0; i < 13600; ++i)
        name += i % 2 == 0 ? "中" : "文";
    const std::string key = pinyin::transformToPinyin(name);
    EXPECT_LE(key.size(), 64 * name.size());
    EXPECT_EQ(key.rfind(",#" + name), key.size() - name.size() - 2);
    struct Case {
        const char* search;
        bool found;
    } cases[] = {{"zhongwenzhongwen", true},
                 {"zhong#wen", true},
                 {"#zwzwzw", true},
                 {"文中文", true},
                 {"zhong wen", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(pinyin::matches(name, c.search), c.found);
    }
    // A name of exactly as many syllables as are marked keeps every spelling.
    std::string words;
    for (std::size_t i = 0; i < pinyin::kMarkedSyllables; ++i)
        words += (i == 0 ? "w" : " w") + std::to_string(i);
    EXPECT_TRUE(pinyin::matches(words, "w30#w31"));
}

// A hostile 900 KB name is spelt from its first characters only: its key stays within a few KB
// of the name (every character spelt held the member search for seconds), its characters are
// still found anywhere, and the spelling stops exactly after kSpelledCharacters characters.
TEST(ChatPinyin, AHostileNamesSpellingIsBoundedAndItsCharactersAreStillFound) {
    std::string name;
    for (std::size_t i = 1; i < pinyin::kSpelledCharacters; ++i)
        name += "中";
    name += "文"; // the last character spelt
    name += "山"; // the first one not spelt
    while (name.size() < 900'000)
        name += "中";
    const std::string key = pinyin::transformToPinyin(name);
    EXPECT_LE(key.size(), name.size() + 64 * 1024);
    EXPECT_EQ(key.rfind(",#" + name), key.size() - name.size() - 2);
    struct Case {
        const char* search;
        bool found;
    } cases[] = {{"zhongzhongwen", true}, {"#zzzz", true},
                 {"wen", true},           {"shan", false},
                 {"文山中", true},        {"中中中中中中中中中中中中中中中中中中中中中中中中", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(pinyin::matches(name, c.search), c.found);
    }
}

TEST(MessageModelInit, AssignsEveryKeyAndRefusesUnknownOnes) {
    auto row = MessageModel::messageModelWithDict(pf::Dictionary{
        {"groupId", "g"}, {"seq", "7"}, {"content", "c"}, {"from", "f"}, {"time", "t"}, {"type", 1}});
    EXPECT_EQ(row->groupId, "g");
    EXPECT_EQ(row->seq, "7");
    EXPECT_EQ(row->content, "c");
    EXPECT_EQ(row->from, "f");
    EXPECT_EQ(row->time, "t");
    EXPECT_EQ(row->type, 1);
    EXPECT_EQ(row->msgType, 0u);
    EXPECT_THROW(MessageModel(pf::Dictionary{{"colour", "red"}}), std::invalid_argument);
    EXPECT_THROW(MessageModel(pf::Dictionary{{"type", "one"}}), std::invalid_argument);
}

} // namespace
