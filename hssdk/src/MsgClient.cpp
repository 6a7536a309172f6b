// Client records: constructors set the method; encode() defers to the codec.
#include "MsgClient.h"

#include "HSRestApi.h"

namespace hs::engine {

// An empty text counts as a failure even when encode() returns 0. On that path the buffer is
// cleared, so a text from an earlier call cannot be mistaken for this record's.
int MsgClient::serialize() {
    std::string text;
    if (encode(text) != 0 || text.empty()) {
        clearBuffer();
        return 1;
    }
    copyToBuffer(text.c_str(), static_cast<uint32_t>(text.size()), true);
    // The copy's own result is judged by whether a buffer exists afterwards; a null one gives 1.
    return buffer() ? 0 : 1;
}

int MsgClient::parseFromString(const std::string&) {
    return 1;
}

MsgClientHi::MsgClientHi() {
    setMethod("hi");
}

// A readable summary, not the wire text: values are joined in without quoting or escaping. The
// comma straight after the bracket is part of the format.
std::string MsgClientHi::toString() const {
    return "hi[, id:" + getMsgId() + ", ver:" + ver + ", ua:" + ua + ", dev:" + dev + ", lang:" + lang + "]";
}

// Each record class repeats this override because *this has the concrete record type only here; in
// MsgClient::serialize() it is the abstract base.
int MsgClientHi::encode(std::string& text) const {
    return HSRestApi::serialize(*this, text);
}

MsgClientLogin::MsgClientLogin() {
    setMethod("login");
}

std::string MsgClientLogin::toString() const {
    return {};
}

int MsgClientLogin::encode(std::string& text) const {
    return HSRestApi::serialize(*this, text);
}

// The member initialisers supply the rest: a fresh record already has the scheme "anonymous", the
// user "new" and login set.
MsgClientAcc::MsgClientAcc() {
    setMethod("acc");
}

int MsgClientAcc::encode(std::string& text) const {
    return HSRestApi::serialize(*this, text);
}

MsgClientSub::MsgClientSub() {
    setMethod("sub");
}

int MsgClientSub::encode(std::string& text) const {
    return HSRestApi::serialize(*this, text);
}

MsgClientGet::MsgClientGet() {
    setMethod("get");
}

int MsgClientGet::encode(std::string& text) const {
    return HSRestApi::serialize(*this, text);
}

MsgClientSet::MsgClientSet() {
    setMethod("set");
}

int MsgClientSet::encode(std::string& text) const {
    return HSRestApi::serialize(*this, text);
}

// Takes its id at construction, as the note record does; the other records get theirs through a
// separate setMsgId() call.
MsgClientPub::MsgClientPub(const std::string& id) {
    setMethod("pub");
    setMsgId(id);
}

int MsgClientPub::encode(std::string& text) const {
    return HSRestApi::serialize(*this, text);
}

MsgClientNote::MsgClientNote(const std::string& id) {
    setMethod("note");
    setMsgId(id);
}

int MsgClientNote::encode(std::string& text) const {
    return HSRestApi::serialize(*this, text);
}

// The sequence range starts as 0 to 0, with hard set and what as "msg", so the caller must fill in
// the topic and range.
MsgClientDel::MsgClientDel() {
    setMethod("del");
}

int MsgClientDel::encode(std::string& text) const {
    return HSRestApi::serialize(*this, text);
}

} // namespace hs::engine
