// The nine client encodings, byte for byte as the chat service reads them, and the message
// buffer they are written into.
#include "HSRestApi.h"
#include "MsgClient.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace hs::engine {
namespace {

// Builds the subscribe request for a group joined for the first time. The three setters fill the
// get part, and hasGet is set by hand afterwards to have it written.
std::shared_ptr<MsgClientSub> groupSubscribe() {
    auto sub = std::make_shared<MsgClientSub>();
    sub->setMsgId("5");
    sub->topic = "grpQ3kf";
    sub->get.setDesc(true, "2019-11-01T03:14:58.641Z");
    // With both flags false there is no sub object in the JSON, just the word sub in what.
    sub->get.setSub(false, "", false, "", 0);
    // The arguments are since, before and limit. The two zeros are left out of the JSON, so the
    // data object holds the limit 48 alone.
    sub->get.setData(0, 0, 48);
    sub->hasGet = true;
    return sub;
}

TEST(WireEncode, ClientMessagesAreByteExact) {
    struct Case {
        const char* name;
        // Each case builds a message of its own and returns it as the base type, so the loop below
        // can run the same checks on every kind.
        std::function<std::shared_ptr<MsgClient>()> make;
        const char* json;
    };
    // The expected texts fix member order and spacing as well as values, so moving a member in an
    // encoder fails here even though the JSON would mean the same.
    const Case cases[] = {
        {"hi with empty fields",
         [] {
             // Empty fields of a hi are written as empty strings, unlike those of a set, which are
             // left out.
             auto hi = std::make_shared<MsgClientHi>();
             hi->setMsgId("1");
             return hi;
         },
         R"({"hi": {"id": "1", "ver": "", "ua": "", "dev": "", "lang": ""}})"},
        {"hi as the engine sends it",
         [] {
             auto hi = std::make_shared<MsgClientHi>();
             hi->setMsgId("1");
             hi->ver = "0.15.14";
             hi->ua = "Mac OS";
             hi->dev = "dev";
             hi->lang = "Chinese";
             return hi;
         },
         R"({"hi": {"id": "1", "ver": "0.15.14", "ua": "Mac OS", "dev": "dev", "lang": "Chinese"}})"},
        {"login",
         [] {
             auto login = std::make_shared<MsgClientLogin>();
             login->setMsgId("2");
             login->scheme = "basic";
             // The secret goes out as given; the encoder does not encode it again, so the caller
             // supplies it ready for use.
             login->secret = "YWxpY2U6cHc=";
             return login;
         },
         R"({"login": {"id": "2", "scheme": "basic", "secret": "YWxpY2U6cHc="}})"},
        {"acc with the defaults",
         [] {
             // Neither the kind, the login flag nor the comment is set, so this case fixes the
             // defaults: photo type "zrt", login true, and a comment that is written even when
             // empty.
             auto acc = std::make_shared<MsgClientAcc>();
             acc->setMsgId("3");
             acc->fn = "Guest 7";
             acc->photoData = "4711";
             return acc;
         },
         R"({"acc": {"id": "3", "scheme": "anonymous", "user": "new", "login": true, "desc": {"public": {"fn": "Guest 7", "photo": {"data": "4711", "type": "zrt"}}, "private": {"comment": ""}}}})"},
        {"acc with kind 2 and a group",
         [] {
             auto acc = std::make_shared<MsgClientAcc>();
             acc->setMsgId("3");
             acc->fn = "Guest";
             acc->photoData = "dev-1";
             acc->comment = "grpQ3kf";
             // The kind selects the photo's type member: this one gives "deviceid" where the
             // default gave "zrt".
             acc->anonymousKind = ANON_USER_DEVICEID;
             return acc;
         },
         R"({"acc": {"id": "3", "scheme": "anonymous", "user": "new", "login": true, "desc": {"public": {"fn": "Guest", "photo": {"data": "dev-1", "type": "deviceid"}}, "private": {"comment": "grpQ3kf"}}}})"},
        {"acc with kind 3",
         [] {
             auto acc = std::make_shared<MsgClientAcc>();
             acc->setMsgId("3");
             // For this kind the type member is left out altogether, and the photo holds just its
             // data.
             acc->anonymousKind = 3;
             acc->login = false;
             return acc;
         },
         R"({"acc": {"id": "3", "scheme": "anonymous", "user": "new", "login": false, "desc": {"public": {"fn": "", "photo": {"data": ""}}, "private": {"comment": ""}}}})"},
        {"sub of me",
         [] {
             auto sub = std::make_shared<MsgClientSub>();
             sub->setMsgId("4");
             sub->topic = "me";
             // Without a time there is nothing to put in a desc object, so what is the only member
             // of get.
             sub->get.setDesc(false, "");
             sub->get.setSub(false, "", false, "", 0);
             sub->hasGet = true;
             return sub;
         },
         R"({"sub": {"id": "4", "topic": "me", "get": {"what": "desc sub"}}})"},
        {"sub of a new group topic", [] { return groupSubscribe(); },
         R"({"sub": {"id": "5", "topic": "grpQ3kf", "get": {"desc": {"ims": "2019-11-01T03:14:58.641Z"}, "data": {"limit": 48}, "what": "desc sub data"}}})"},
        {"sub of later data",
         [] {
             auto sub = std::make_shared<MsgClientSub>();
             sub->setMsgId("6");
             sub->topic = "usrB";
             // Here since and before are not zero and are written. The limit is written even when
             // it is 0, so leaving out zeros applies to the two bounds alone.
             sub->get.setData(17, 30, 0);
             sub->hasGet = true;
             return sub;
         },
         R"({"sub": {"id": "6", "topic": "usrB", "get": {"data": {"limit": 0, "since": 17, "before": 30}, "what": "data"}}})"},
        {"sub with a set part and no get",
         [] {
             auto sub = std::make_shared<MsgClientSub>();
             sub->setMsgId("7");
             sub->topic = "new";
             // The values are assigned by position: comment, display name, access mode. The one
             // mode "JRWPS" is written twice, for auth and for anon. Reordering the fields of this
             // struct would silently swap the values.
             sub->set = {"note", "Team", "JRWPS"};
             sub->hasSet = true;
             return sub;
         },
         R"({"sub": {"id": "7", "topic": "new", "set": {"desc": {"defacs": {"auth": "JRWPS", "anon": "JRWPS"}, "public": {"fn": "Team"}, "private": {"comment": "note"}}}}})"},
        {"get",
         [] {
             auto get = std::make_shared<MsgClientGet>();
             get->setMsgId("8");
             get->topic = "grpQ3kf";
             // With nothing asked for in its get part, the message falls back to asking for the
             // subscribers, and ims limits that list.
             get->ims = "2019-11-01T03:14:58.641Z";
             return get;
         },
         R"({"get": {"id": "8", "topic": "grpQ3kf", "what": "sub", "sub": {"ims": "2019-11-01T03:14:58.641Z"}}})"},
        {"get of a page of messages",
         [] {
             auto get = std::make_shared<MsgClientGet>();
             get->setMsgId("8");
             get->topic = "grpQ3kf";
             get->ims = "not written";
             // Once the get part asks for something, it replaces the fallback, and the ims set
             // above is not written. The data object stands directly beside what, with no inner
             // get as in a sub.
             get->get.setData(616, 665, 48);
             return get;
         },
         R"({"get": {"id": "8", "topic": "grpQ3kf", "what": "data", "data": {"limit": 48, "since": 616, "before": 665}}})"},
        {"set with empty fields",
         [] {
             auto set = std::make_shared<MsgClientSet>();
             set->setMsgId("9");
             set->topic = "me";
             // The display name decides whether desc is written at all, so a comment without one
             // is dropped. The empty user leaves out sub in the same way.
             set->comment = "not written without fn";
             return set;
         },
         R"({"set": {"id": "9", "topic": "me"}})"},
        {"set of a display name and a user",
         [] {
             auto set = std::make_shared<MsgClientSet>();
             set->setMsgId("9");
             set->topic = "me";
             // Setting fn brings in the whole desc part, including the photo type and an empty
             // comment that this case never sets.
             set->fn = "Ann";
             set->photoData = "p";
             set->subUser = "usrA";
             return set;
         },
         R"({"set": {"id": "9", "topic": "me", "desc": {"public": {"fn": "Ann", "photo": {"data": "p", "type": "zrt"}}, "private": {"comment": ""}}, "sub": {"user": "usrA"}}})"},
        {"pub",
         [] {
             auto pub = std::make_shared<MsgClientPub>("10");
             pub->topic = "grpQ3kf";
             pub->content = R"({"data": "héllo \"x\"", "type": 0})";
             return pub;
         },
         R"({"pub": {"id": "10", "topic": "grpQ3kf", "content": "{\"data\": \"héllo \\\"x\\\"\", \"type\": 0}", "noecho": true}})"},
        {"note",
         [] {
             auto note = std::make_shared<MsgClientNote>("11");
             note->topic = "grpQ3kf";
             note->what = "read";
             note->seq = 12;
             // The count is set on purpose to show that a read note leaves it out.
             note->count = 99;
             return note;
         },
         R"({"note": {"id": "11", "topic": "grpQ3kf", "what": "read", "seq": 12}})"},
        {"del with the defaults",
         [] {
             // Even without a range a delseq entry is written, with 0 for both ends, and the
             // deletion is hard unless the caller says otherwise.
             auto del = std::make_shared<MsgClientDel>();
             del->setMsgId("12");
             del->topic = "grpQ3kf";
             return del;
         },
         R"({"del": {"id": "12", "topic": "grpQ3kf", "what": "msg", "hard": true, "delseq": [{"hi": 0, "low": 0}]}})"},
        {"del of a range",
         [] {
             auto del = std::make_shared<MsgClientDel>();
             del->setMsgId("13");
             del->topic = "usrB";
             del->hard = false;
             // low is set first here, but hi is written first.
             del->delseqLow = 3;
             del->delseqHi = 9;
             return del;
         },
         R"({"del": {"id": "13", "topic": "usrB", "what": "msg", "hard": false, "delseq": [{"hi": 9, "low": 3}]}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<MsgClient> message = c.make();
        // serialize fills the buffer that the checks below read, so it has to succeed before any
        // of them makes sense.
        ASSERT_EQ(message->serialize(), 0);
        EXPECT_EQ(message->text(), c.json);
        // The text follows 16 reserved bytes; the length counts them.
        EXPECT_EQ(message->bufferLength(), HSWebsocketMsg::kReserve + std::strlen(c.json));
        // The comparison starts after the reserved bytes and needs a zero byte behind the text,
        // which the length does not count. The set with empty fields is 35 characters long, so its
        // length is 16 + 35 = 51.
        EXPECT_STREQ(message->buffer() + HSWebsocketMsg::kReserve, c.json);
        // A client message refuses to parse even its own text. This holds for hi as well, which is
        // read back through HSRestApi::convert instead.
        EXPECT_EQ(message->parseFromString(c.json), 1);
    }
}

TEST(WireEncode, MethodsAndReadableForms) {
    struct Case {
        std::shared_ptr<MsgClient> message;
        const char* method;
    };
    const Case cases[] = {
        {std::make_shared<MsgClientHi>(), "hi"},      {std::make_shared<MsgClientLogin>(), "login"},
        {std::make_shared<MsgClientAcc>(), "acc"},    {std::make_shared<MsgClientSub>(), "sub"},
        {std::make_shared<MsgClientGet>(), "get"},    {std::make_shared<MsgClientSet>(), "set"},
        {std::make_shared<MsgClientPub>("1"), "pub"}, {std::make_shared<MsgClientNote>("1"), "note"},
        {std::make_shared<MsgClientDel>(), "del"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(c.message->getMethod(), c.method);
    }
    MsgClientHi hi;
    hi.setMsgId("1");
    hi.ver = "0.15.14";
    hi.ua = "Mac OS";
    hi.dev = "dev";
    hi.lang = "Chinese";
    EXPECT_EQ(hi.toString(), "hi[, id:1, ver:0.15.14, ua:Mac OS, dev:dev, lang:Chinese]");
    MsgClientLogin login;
    login.secret = "c2VjcmV0";
    // The empty result comes with the secret filled in, so the check would catch a readable form
    // that prints the fields.
    EXPECT_EQ(login.toString(), "") << "a secret never reaches a log line";
    // A del has no readable form of its own and gives this general name.
    EXPECT_EQ(MsgClientDel().toString(), "HSWebsocketMsg");
    EXPECT_EQ(MsgClientPub("42").getMsgId(), "42");
}

TEST(WireEncode, TextThatIsNotUtf8MakesNoMessage) {
    MsgClientPub pub("1");
    pub.topic = "grpQ3kf";
    // The bytes ff and fe cannot occur in UTF-8, so the content cannot be written as a JSON
    // string.
    pub.content = "bad \xff\xfe bytes";
    EXPECT_EQ(pub.serialize(), 1);
    // A failed serialize leaves a null buffer, so a caller must check the status before adding
    // kReserve to the pointer.
    EXPECT_EQ(pub.buffer(), nullptr);
    // The text starts out filled to show that a failure clears it and does not leave old content
    // behind.
    std::string text = "left";
    EXPECT_EQ(HSRestApi::serialize(pub, text), 1);
    EXPECT_EQ(text, "");
}

TEST(MsgGetMeta, WhatNamesTheAskedPartsInOrder) {
    struct Case {
        const char* name;
        std::function<void(MsgGetMeta&)> build;
        const char* what;
        // These three flags tell whether a part has details to write as an object, which is not
        // the same as being named in what: a desc without a time is named but has its flag false.
        bool desc;
        bool sub;
        bool data;
    };
    // what follows the fixed order desc, sub, data, del, whatever the order of the calls. The last
    // two cases call the setters out of order to prove it. For sub, either of the two flags is
    // enough to make hasSub true.
    const Case cases[] = {
        {"nothing", [](MsgGetMeta&) {}, "", false, false, false},
        {"desc without ims", [](MsgGetMeta& m) { m.setDesc(false, ""); }, "desc", false, false, false},
        {"sub without flags", [](MsgGetMeta& m) { m.setSub(false, "", false, "", 0); }, "sub", false, false,
         false},
        {"sub with a flag", [](MsgGetMeta& m) { m.setSub(false, "", true, "u", 5); }, "sub", false, true,
         false},
        {"data then desc",
         [](MsgGetMeta& m) {
             m.setData(1, 2, 3);
             m.setDesc(true, "t");
         },
         "desc data", true, false, true},
        {"everything",
         [](MsgGetMeta& m) {
             m.setDel();
             m.setData(0, 0, 48);
             m.setSub(true, "", false, "", 0);
             m.setDesc(true, "t");
         },
         "desc sub data del", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MsgGetMeta meta;
        c.build(meta);
        EXPECT_EQ(meta.what(), c.what);
        EXPECT_EQ(meta.hasDesc(), c.desc);
        EXPECT_EQ(meta.hasSub(), c.sub);
        EXPECT_EQ(meta.hasData(), c.data);
    }
    EXPECT_EQ(MsgGetMeta::join({"a", "b"}, " "), "a b");
    // The separator goes between entries, so an empty list gives an empty string and no stray
    // space.
    EXPECT_EQ(MsgGetMeta::join({}, " "), "");
}

TEST(MsgGetMeta, DescImsGoesToTheLibraryLogNotStandardOutput) {
    // The log and standard output are both captured around the same call, so the test can show
    // that the line reaches the one and not the other.
    test::LogCapture capture(63);
    ::testing::internal::CaptureStdout();
    MsgGetMeta meta;
    meta.setDesc(true, "2019-11-01T03:14:58.641Z");
    // Fetching the captured output also ends the capture, so it comes after setDesc and is done
    // once.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(test::LogCapture::count("setDesc ims 2019-11-01T03:14:58.641Z"), 1U);
}

} // namespace
} // namespace hs::engine
