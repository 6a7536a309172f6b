// Decoding what the chat service sends: the five kinds, ctrl params, meta descriptions and
// subscriber lists, and the failure status for texts that do not decode, hostile ones included.
#include "HSRestApi.h"
#include "MsgClient.h"
#include "MsgServer.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hs::engine {
namespace {

using test::LogCapture;

// The first message carries just id, code and text, and the members it lacks come out as empty
// strings. The second fills params, which stay a text until a typed getter looks up a key in them,
// so errors in params show up at the getter and not in convert.
TEST(WireDecode, CtrlWithParams) {
    ServerMessage message;
    ASSERT_EQ(HSRestApi::convert(R"({"ctrl": {"id": "5", "code": 200, "text": "ok"}})", &message), 0);
    EXPECT_EQ(message.msgType, ServerMessage::CTRL);
    EXPECT_EQ(message.ctrl.getMsgId(), "5");
    EXPECT_EQ(message.ctrl.code, 200U);
    EXPECT_EQ(message.ctrl.text, "ok");
    EXPECT_EQ(message.ctrl.topic, "");
    EXPECT_EQ(message.ctrl.ts, "");
    EXPECT_EQ(message.ctrl.params, "");
    EXPECT_EQ(message.ctrl.getMethod(), "ctrl");

    ServerMessage withParams;
    ASSERT_EQ(HSRestApi::convert(
                  R"({"ctrl": {"id": "9", "topic": "grpQ3kf", "code": 404.9, "ts": "2019-11-01T03:14:58.641Z",
                                    "params": {"what": "data", "count": 7, "user": {"fn": "Ann", "age": 3}}}})",
                  &withParams),
              0);
    const MsgServerCtrl& ctrl = withParams.ctrl;
    // The code arrives as the real number 404.9 and is cut to 404, not rounded to 405.
    EXPECT_EQ(ctrl.code, 404U);
    EXPECT_EQ(ctrl.topic, "grpQ3kf");
    // params is held as JSON text with the member order and spacing seen here, so a change in how
    // it is written out breaks this comparison.
    EXPECT_EQ(ctrl.params, R"({"what": "data", "count": 7, "user": {"fn": "Ann", "age": 3}})");
    EXPECT_EQ(ctrl.getStringParam("what"), "data");
    EXPECT_EQ(ctrl.getIntParam("count"), 7U);
    // age holds the number 3, so it is left out of the dict and fn is the one entry that remains.
    EXPECT_EQ(ctrl.getStringDict("user"), (std::map<std::string, std::string>{{"fn", "Ann"}}));
    EXPECT_EQ(ctrl.getIntParam("what"), 0U) << "not an integer";

    // Each getter below logs a warning of its own for a missing key and still returns an empty
    // value. From the result alone a caller cannot tell a missing key from an empty string, a zero
    // or an empty object.
    LogCapture capture;
    EXPECT_EQ(ctrl.getStringParam("missing"), "");
    EXPECT_EQ(ctrl.getIntParam("missing"), 0U);
    EXPECT_TRUE(ctrl.getStringDict("missing").empty());
    EXPECT_EQ(LogCapture::count("extractStringParams: key missing"), 1U);
    EXPECT_EQ(LogCapture::count("[hssdk:HSRestApi] extractIntParams: key missing"), 1U);
    EXPECT_EQ(LogCapture::count("[hssdk:HSRestApi] extractDictParams: key missing"), 1U);

    // Clearing drops the three lines counted above. The first message has an empty params text,
    // which is not JSON, so the lookup fails while parsing and never gets to the key; the expected
    // line therefore has nothing between "str: " and the comma.
    LogCapture::clear();
    EXPECT_EQ(message.ctrl.getStringParam("what"), "") << "a ctrl without params";
    EXPECT_EQ(LogCapture::count("extractStringParams: parse failed, str: , error on line("), 1U);
}

TEST(WireDecode, FirstKindPresentWins) {
    ServerMessage message;
    // data stands first in the text, yet ctrl is chosen: the decoder's own order of kinds decides,
    // not the order of the members.
    ASSERT_EQ(HSRestApi::convert(R"({"data": {"topic": "t", "seq": 3}, "ctrl": {"id": "1", "code": 200}})",
                                 &message),
              0);
    EXPECT_EQ(message.msgType, ServerMessage::CTRL);
    EXPECT_EQ(message.ctrl.getMsgId(), "1");
    EXPECT_EQ(message.data.topic, "") << "only the named record is filled";
}

TEST(WireDecode, DataPresAndInfo) {
    ServerMessage data;
    ASSERT_EQ(HSRestApi::convert(R"({"data": {"topic": "grpQ3kf", "from": "usrA", "ts": "t1", "seq": 12.7,
                                    "content": "{\"data\": \"hi\"}", "id": "ignored"}})",
                                 &data),
              0);
    EXPECT_EQ(data.msgType, ServerMessage::DATA);
    EXPECT_EQ(data.data.topic, "grpQ3kf");
    EXPECT_EQ(data.data.from, "usrA");
    EXPECT_EQ(data.data.ts, "t1");
    // A real number is cut towards zero here too: 12.7 gives 12.
    EXPECT_EQ(data.data.seq, 12);
    // One level of escaping is removed, and what remains is itself a JSON text that the receiver
    // has to parse again.
    EXPECT_EQ(data.data.content, R"({"data": "hi"})");
    // The text does hold an id, but a data record does not take it over, so the message id stays
    // empty.
    EXPECT_EQ(data.data.getMsgId(), "");

    ServerMessage objectContent;
    ASSERT_EQ(HSRestApi::convert(R"({"data": {"topic": "t", "content": {"data": "hi"}}})", &objectContent),
              0);
    // The record is still accepted with status 0; content alone stays empty when it arrives as an
    // object.
    EXPECT_EQ(objectContent.data.content, "") << "content must be a JSON string";

    ServerMessage pres;
    ASSERT_EQ(
        HSRestApi::convert(R"({"pres": {"what": "del", "topic": "me", "src": "grpQ3kf", "seq": 4, "clear": 2,
                                    "delseq": [{"hi": 9, "low": 3}, {"hi": 20, "low": 15}]}})",
                           &pres),
        0);
    EXPECT_EQ(pres.msgType, ServerMessage::PRES);
    EXPECT_EQ(pres.pres.what, "del");
    EXPECT_EQ(pres.pres.src, "grpQ3kf");
    EXPECT_EQ(pres.pres.seq, 4);
    EXPECT_EQ(pres.pres.clearSeq, 2);
    // delseq lists two ranges and the record has room for one. The first is taken, so hi 9 and low
    // 3 are kept and 20 and 15 are dropped.
    EXPECT_EQ(pres.pres.delseqHi, 9);
    EXPECT_EQ(pres.pres.delseqLow, 3);

    // This text has clear and delseq just like the one above but with what set to "on", so the
    // zeros below come from the value of what and not from absent members.
    ServerMessage presOn;
    ASSERT_EQ(HSRestApi::convert(R"({"pres": {"what": "on", "topic": "me", "src": "usrA", "clear": 2,
                                    "delseq": [{"hi": 9}]}})",
                                 &presOn),
              0);
    EXPECT_EQ(presOn.pres.clearSeq, 0) << "clear and delseq only for del";
    EXPECT_EQ(presOn.pres.delseqHi, 0);

    ServerMessage info;
    ASSERT_EQ(HSRestApi::convert(
                  R"({"info": {"what": "read", "topic": "grpQ3kf", "from": "usrA", "seq": 8}})", &info),
              0);
    EXPECT_EQ(info.msgType, ServerMessage::INFO);
    EXPECT_EQ(info.info.what, "read");
    EXPECT_EQ(info.info.from, "usrA");
    EXPECT_EQ(info.info.seq, 8);
}

TEST(WireDecode, MetaDescription) {
    ServerMessage message;
    // desc and del stand side by side here. The message is classed by desc, and the del object
    // neither changes the type nor makes the decoding fail.
    ASSERT_EQ(HSRestApi::convert(R"({"meta": {"id": "4", "topic": "grpQ3kf", "ts": "t2", "desc": {
                                     "created": "2019-10-01T00:00:00Z", "seq": 31, "read": 30, "recv": 31,
                                     "defacs": {"auth": "JRWPS", "anon": "N", "n": 1},
                                     "public": {"fn": "Team", "photo": {"data": "ext", "type": "uid", "size": 3}},
                                     "private": {"comment": "grp"}}, "del": {"ignored": true}}})",
                                 &message),
              0);
    ASSERT_EQ(message.msgType, ServerMessage::META);
    const MsgServerMeta& meta = message.meta;
    EXPECT_EQ(meta.getMsgType(), CTRL_MSG_TYPE_DESC);
    EXPECT_EQ(meta.getMsgId(), "4");
    EXPECT_EQ(meta.ts, "t2");
    const Description& desc = meta.description;
    EXPECT_EQ(desc.created, "2019-10-01T00:00:00Z");
    // updated and touched are not in the text, and an absent time stays an empty string.
    EXPECT_EQ(desc.updated, "");
    EXPECT_EQ(desc.touched, "");
    EXPECT_EQ(desc.seq, 31);
    EXPECT_EQ(desc.read, 30);
    EXPECT_EQ(desc.recv, 31);
    // defacs keeps string members only, so "n": 1 is dropped. The map sorts its keys, which is why
    // anon comes before auth here although the text has them the other way round.
    EXPECT_EQ(desc.defacs.values, (std::map<std::string, std::string>{{"anon", "N"}, {"auth", "JRWPS"}}));
    EXPECT_TRUE(desc.hasPublic);
    EXPECT_TRUE(desc.publicPart.hasPhoto);
    EXPECT_EQ(desc.publicPart.fn, "Team");
    // The same filter applies to the photo: size is a number and is missing from the values.
    EXPECT_EQ(desc.publicPart.photo.values,
              (std::map<std::string, std::string>{{"data", "ext"}, {"type", "uid"}}));
    EXPECT_TRUE(desc.hasPrivate);
    EXPECT_EQ(desc.privatePart.values, (std::map<std::string, std::string>{{"comment", "grp"}}));

    // A copy takes the whole description.
    MsgServerMeta copy = meta;
    EXPECT_EQ(copy.description.publicPart.fn, "Team");
    EXPECT_EQ(copy.getMsgId(), "4");
}

TEST(WireDecode, DescriptionPartsFollowTheirOwnRules) {
    Description desc;
    // A value other than the default is set before decoding, so that the check below can tell a
    // counter left alone from one reset to 0.
    desc.seq = 5;
    ASSERT_EQ(HSRestApi::convert(R"({"public": "not an object", "private": {"comment": "c"}, "created": 7})",
                                 &desc),
              0);
    EXPECT_FALSE(desc.hasPublic) << "a public that is a string is ignored";
    EXPECT_TRUE(desc.hasPrivate) << "and private is still decoded";
    EXPECT_EQ(desc.seq, 5) << "an absent counter is left";
    EXPECT_EQ(desc.created, "") << "a string member of another type is left as it was";

    VCard card;
    // A photo object is enough to set hasPhoto, even though its data member is a number and is not
    // stored. fn is a number too and stays empty without failing the card.
    ASSERT_EQ(HSRestApi::convert(R"({"fn": 1, "photo": {"data": 42, "type": "zrt"}})", card), 0);
    EXPECT_EQ(card.fn, "");
    EXPECT_TRUE(card.hasPhoto);
    EXPECT_EQ(card.photo.values.count("data"), 0U) << "a number is no photo data";
    EXPECT_EQ(card.photo.getData(), "");
    // The order of these three checks matters. The count is 0 before getData and 1 after it,
    // because the getter adds the key; code that tests for the key must do so before it calls
    // getData.
    EXPECT_EQ(card.photo.values.count("data"), 1U) << "getData inserts the empty value";

    Photo photo;
    // The photo is parsed from a text that wraps it in a "photo" member, not from the bare photo
    // object.
    EXPECT_EQ(photo.parseFromString(R"({"photo": {"data": "d"}})"), 0);
    EXPECT_EQ(photo.getData(), "d");
    LogCapture capture;
    Defacs defacs;
    // This is valid JSON but has no defacs member, and it gives the same status 3 as the broken
    // texts below.
    EXPECT_EQ(defacs.parseFromString(R"({"other": 1})"), 3);
    PrivateType privatePart;
    EXPECT_EQ(privatePart.parseFromString("{"), 3);
    EXPECT_EQ(VCard().parseFromString("nope"), 3);
}

TEST(WireDecode, MetaSubscriberList) {
    ServerMessage message;
    // The list has four elements and yields three records: the bare string "skipped" is passed
    // over without failing the message, and the order of the others is kept.
    ASSERT_EQ(HSRestApi::convert(R"({"meta": {"id": "6", "topic": "grpQ3kf", "sub": [
                                     {"user": "usrA", "online": true, "read": 3, "recv": 4, "seq": 5, "clear": 1,
                                      "public": {"fn": "Ann"}, "private": {"comment": "x"}},
                                     "skipped",
                                     {"user": "usrB", "online": 1, "deleted": "2019-11-02T00:00:00Z"},
                                     {"user": "usrC", "topic": "grpX", "public": ["odd"]}]}})",
                                 &message),
              0);
    const MsgServerMeta& meta = message.meta;
    EXPECT_EQ(meta.getMsgType(), CTRL_MSG_TYPE_SUB);
    // ASSERT stops the test if the count is wrong; otherwise the indexing below could run past the
    // end of the vector.
    ASSERT_EQ(meta.subscriptions.size(), 3U);
    std::vector<Subscription> subs(meta.subscriptions.begin(), meta.subscriptions.end());
    EXPECT_EQ(subs[0].user, "usrA");
    EXPECT_TRUE(subs[0].online);
    EXPECT_EQ(subs[0].read, 3);
    EXPECT_EQ(subs[0].recv, 4);
    EXPECT_EQ(subs[0].seq, 5);
    EXPECT_EQ(subs[0].clearSeq, 1);
    EXPECT_EQ(subs[0].publicPart.fn, "Ann");
    EXPECT_EQ(subs[0].privatePart.values.at("comment"), "x");
    // A separate flag records whether deleted was in the text, so presence need not be read from
    // the string.
    EXPECT_FALSE(subs[0].deletedPresent);
    EXPECT_EQ(subs[0].deleted, "");
    EXPECT_EQ(subs[1].user, "usrB");
    // usrB has "online": 1, and a number is not taken as a boolean.
    EXPECT_FALSE(subs[1].online) << "only the JSON value true is online";
    EXPECT_TRUE(subs[1].deletedPresent);
    EXPECT_EQ(subs[1].deleted, "2019-11-02T00:00:00Z");
    EXPECT_EQ(subs[2].topic, "grpX");
    // public is an array here, so it is ignored while user and topic of the same record are still
    // decoded.
    EXPECT_EQ(subs[2].publicPart.fn, "");

    // Copies are whole values.
    Subscription copy = subs[0];
    EXPECT_EQ(copy.publicPart.fn, "Ann");
    EXPECT_EQ(copy.privatePart.values.size(), 1U);

    struct Case {
        const char* text;
        int kind;
        size_t subscriptions;
    };
    // The type follows from which member is present, not from whether its value is usable. A sub
    // that is an object still gives the SUB type with no records, a desc that is a string gives
    // DESC, and a meta with neither decodes with status 0 as NONE.
    const Case cases[] = {{R"({"meta": {"topic": "t", "sub": {"user": "u"}}})", CTRL_MSG_TYPE_SUB, 0},
                          {R"({"meta": {"topic": "t", "desc": "x"}})", CTRL_MSG_TYPE_DESC, 0},
                          {R"({"meta": {"topic": "t", "tags": ["a"]}})", CTRL_MSG_TYPE_NONE, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ServerMessage other;
        ASSERT_EQ(HSRestApi::convert(c.text, &other), 0);
        EXPECT_EQ(other.meta.getMsgType(), c.kind);
        EXPECT_EQ(other.meta.subscriptions.size(), c.subscriptions);
    }
}

TEST(WireDecode, TextsThatDoNotDecodeGiveThree) {
    // A hundred thousand open brackets test the nesting depth: the parser has to give up with an
    // ordinary error and not exhaust the stack.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "[";
    struct Case {
        std::string text;
        const char* warning; // part of the one warning logged, or null for none
    };
    // Two groups give the same status 3. Texts that do not parse, or whose top level names no
    // known kind, log one warning. Texts that name a kind but give it a value that is no object
    // fail silently, hence the null entries. The text with the zero byte needs its length spelled
    // out: 21 characters of valid JSON, the zero byte and 8 of "trailing" make 30. Without the
    // length the string would end at the zero byte and decode well.
    const std::vector<Case> cases = {
        {"", "[hssdk:HSRestApi] convert: parse failed, str: , error on line("},
        {"not json", "[hssdk:HSRestApi] convert: parse failed, str: not json"},
        {R"({"ctrl": {"id": "1")", "parse failed"},
        {R"({"hello": {}})", "[hssdk:HSRestApi] convert: is not a valid server msg {\"hello\": {}}"},
        {R"([{"ctrl": {}}])", "is not a valid server msg"},
        {R"({"ctrl": 5})", nullptr},
        {R"({"meta": []})", nullptr},
        {R"({"data": "text"})", nullptr},
        {R"({"pres": null})", nullptr},
        {R"({"info": true})", nullptr},
        {"{\"ctrl\": {\"text\": \"bad \xff\"}}", "parse failed"},
        {std::string("{\"ctrl\": {\"id\": \"1\"}}\0trailing", 30), "parse failed"},
        {R"({"ctrl": {"code": 1e999}})", "parse failed"},
        {R"({"ctrl": {"code": 123456789012345678901234567890}})", "parse failed"},
        {deep, "parse failed"},
    };
    for (const Case& c : cases) {
        // The trace is cut to 60 characters so that a failure does not print the whole bracket
        // text.
        SCOPED_TRACE(c.text.substr(0, 60));
        // A new capture for each case keeps the count of one line from including warnings of the
        // case before.
        LogCapture capture;
        ServerMessage message;
        EXPECT_EQ(HSRestApi::convert(c.text, &message), 3);
        auto lines = LogCapture::lines();
        if (c.warning) {
            ASSERT_EQ(lines.size(), 1U);
            EXPECT_EQ(lines[0].level, HS_LOG_LEVEL_WARNING);
            // The name in square brackets is part of the message text, so it is searched for in
            // text below and not in tag.
            EXPECT_EQ(lines[0].tag, "") << "the codec's warnings carry no tag";
            EXPECT_NE(lines[0].text.find(c.warning), std::string::npos) << lines[0].text;
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST(WireDecode, NumbersOutOfRangeAreClamped) {
    struct Case {
        const char* text;
        int32_t seq;
    };
    // The first value is one above the largest int32_t and is held at 2147483647. -3.9 is cut
    // towards zero to -3, and a string is no number, so seq keeps its 0. The lower bound is
    // written as -2147483647 - 1 because 2147483648 does not fit an int before the minus is
    // applied. Clamping applies to numbers the parser can hold: 1e300 gets here, while 1e999 in
    // the test above already fails to parse.
    const Case cases[] = {{R"({"data": {"seq": 2147483648}})", 2147483647},
                          {R"({"data": {"seq": -9999999999}})", -2147483647 - 1},
                          {R"({"data": {"seq": 1e300}})", 2147483647},
                          {R"({"data": {"seq": -3.9}})", -3},
                          {R"({"data": {"seq": "7"}})", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ServerMessage message;
        ASSERT_EQ(HSRestApi::convert(c.text, &message), 0);
        EXPECT_EQ(message.data.seq, c.seq);
    }
    ServerMessage huge;
    ASSERT_EQ(HSRestApi::convert(R"({"ctrl": {"code": 1e300}})", &huge), 0);
    EXPECT_EQ(huge.ctrl.code, UINT64_MAX);
    ServerMessage negative;
    ASSERT_EQ(HSRestApi::convert(R"({"ctrl": {"code": -1}})", &negative), 0);
    // This equals the clamped value above but comes about differently: 1e300 is held at the upper
    // limit, while -1 is converted to unsigned and wraps to all bits set.
    EXPECT_EQ(negative.ctrl.code, UINT64_MAX) << "a negative code keeps its bits";
}

TEST(WireDecode, SingleKindConversions) {
    MsgServerData data;
    // The single-kind parser expects the same outer object as the general one, with the record
    // under its "data" key.
    EXPECT_EQ(data.parseFromString(R"({"data": {"topic": "t", "seq": 2}})"), 0);
    EXPECT_EQ(data.topic, "t");
    MsgServerData copy = data;
    EXPECT_EQ(copy.seq, 2);
    EXPECT_EQ(copy.getMethod(), "data");
    // A server record has no encoding to send, and serialize says so with 1.
    EXPECT_EQ(data.serialize(), 1);

    LogCapture capture;
    EXPECT_EQ(data.parseFromString("{"), 3);
    // The wording after "convert: " depends on the target type: a data record logs "c", a
    // subscription "parse failed". Both are matched literally, so making them alike breaks one of
    // the counts.
    EXPECT_EQ(LogCapture::count("[hssdk:HSRestApi] convert: c, str: {, error on line("), 1U);
    Subscription subscription;
    EXPECT_EQ(HSRestApi::convert("[", &subscription), 3);
    EXPECT_EQ(LogCapture::count(" convert: parse failed, str: [, error on line("), 1U);
    MsgServerCtrl ctrl;
    EXPECT_EQ(HSRestApi::convert(R"({"meta": {}})", &ctrl), 3) << "a text without ctrl";
    MsgServerMeta meta;
    EXPECT_EQ(meta.parseFromString(R"({"meta": {"topic": "t", "sub": []}})"), 0);
    // An empty list still makes this a subscriber reply, so the type and not the size tells the
    // kinds apart.
    EXPECT_EQ(meta.getMsgType(), CTRL_MSG_TYPE_SUB);
}

TEST(WireDecode, HiIsReadBack) {
    MsgClientHi hi;
    // lang is filled beforehand to show that the number 5 in the text does not overwrite it; dev
    // is absent from the text and stays empty.
    hi.lang = "kept";
    ASSERT_EQ(HSRestApi::convert(R"({"hi": {"id": "1", "ver": "0.15.14", "ua": "Mac OS", "lang": 5}})", &hi),
              0);
    EXPECT_EQ(hi.getMsgId(), "1");
    EXPECT_EQ(hi.ver, "0.15.14");
    EXPECT_EQ(hi.dev, "");
    EXPECT_EQ(hi.lang, "kept") << "a member that is no string leaves the field";
    EXPECT_EQ(HSRestApi::convert(R"({"ctrl": {}})", &hi), 3);
    // The capture begins after the text with the wrong kind, so the one warning counted belongs to
    // the stray brace.
    LogCapture capture;
    EXPECT_EQ(HSRestApi::convert("}", &hi), 3);
    EXPECT_EQ(LogCapture::count("parse failed"), 1U);
}

// The key exists here but its value has the wrong type, and that counts as success with status 0.
// The outputs differ: the string and the number are reset, from "old" to "" and from 9 to 0, while
// the map keeps what it held. A caller that reuses a map must clear it first if old entries would
// matter.
TEST(WireDecode, ParamsMemberOfAnotherTypeCompletes) {
    std::string out = "old";
    EXPECT_EQ(HSRestApi::extractStringParams(R"({"what": 5})", "what", out), 0);
    EXPECT_EQ(out, "");
    uint64_t number = 9;
    EXPECT_EQ(HSRestApi::extractIntParams(R"({"count": "7"})", "count", number), 0);
    EXPECT_EQ(number, 0U);
    std::map<std::string, std::string> dict{{"keep", "me"}};
    EXPECT_EQ(HSRestApi::extractDictParams(R"({"user": [1]})", "user", dict), 0);
    EXPECT_EQ(dict.size(), 1U);
}

} // namespace
} // namespace hs::engine
