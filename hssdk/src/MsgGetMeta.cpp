// The subscribe request's "get" part.
#include "MsgGetMeta.h"

#include "LogCore.h"

namespace hs::engine {

// Records which parts a request asks for and keeps the text naming them in step. Each setter adds
// its bit to m_parts and then has buildWhat rebuild the text from the bits. Bits are only ever
// added, so a part once asked for stays.
void MsgGetMeta::setDesc(bool hasIms, const std::string& ims) {
    if (hasIms) {
        m_desc.ims = ims;
        m_desc.hasIms = true;
        m_hasDesc = true;
        hs_log(nullptr, HS_LOG_LEVEL_DEBUG, "setDesc ims %s", ims.c_str());
    }
    m_parts |= kDesc;
    buildWhat();
}

void MsgGetMeta::setSub(bool hasIms, const std::string&, bool hasUser, const std::string&, int32_t) {
    if (hasIms || hasUser) {
        m_sub.hasIms = hasIms;
        m_sub.hasUser = hasUser;
        m_hasSub = true;
    }
    m_parts |= kSub;
    buildWhat();
}

void MsgGetMeta::setData(int32_t since, int32_t before, int32_t limit) {
    m_data = {since, before, limit};
    m_hasData = true;
    m_parts |= kData;
    buildWhat();
}

void MsgGetMeta::setDel() {
    m_hasDel = true;
    m_parts |= kDel;
    buildWhat();
}

std::string MsgGetMeta::join(const std::vector<std::string>& names, const std::string& separator) {
    std::string joined;
    for (const std::string& name : names)
        joined += name + separator;
    // Only blanks are cut: {"a", "b"} joined with "," keeps its last separator and gives "a,b,".
    while (!joined.empty() && joined.back() == ' ')
        joined.pop_back();
    return joined;
}

void MsgGetMeta::buildWhat() {
    static const std::pair<int32_t, const char*> kNames[] = {
        {kDesc, "desc"}, {kSub, "sub"}, {kData, "data"}, {kDel, "del"}, {kTags, "tags"}};
    std::vector<std::string> names;
    // The order comes from kNames, not from the calls: setDel followed by setDesc still gives
    // "desc del".
    for (const auto& [bit, name] : kNames)
        if (m_parts & bit) names.emplace_back(name);
    m_what = join(names, " ");
}

} // namespace hs::engine
