// The "get" and "set" parts of a subscribe request. MsgGetMeta names the parts asked for in
// "what" and holds the values of the desc and data parts; the sub and del parts only mark that
// they were asked for. MsgSetMeta is never filled by the engine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hs::engine {

struct MetaGetDesc {
    std::string ims;
    bool hasIms = false;
};

struct MetaGetSub {
    bool hasIms = false;  // the first flag of setSub
    bool hasUser = false; // the second flag of setSub
    std::string ims;      // never set
    std::string user;     // never set
};

struct MetaGetData {
    int32_t since = 0;
    int32_t before = 0;
    int32_t limit = 0;
};

class MsgGetMeta {
public:
    enum PartBits : int32_t { kDesc = 1, kSub = 2, kData = 4, kDel = 8, kTags = 0x10 };

    // With hasIms: keeps ims and marks the desc part present. Always asks for "desc".
    void setDesc(bool hasIms, const std::string& ims);
    // With either flag: keeps the flags and marks the sub part present. Always asks for "sub".
    void setSub(bool hasIms, const std::string& ims, bool hasUser, const std::string& user, int32_t limit);
    void setData(int32_t since, int32_t before, int32_t limit);
    void setDel();

    const std::string& what() const { return m_what; }
    bool hasDesc() const { return m_hasDesc; }
    bool hasSub() const { return m_hasSub; }
    bool hasData() const { return m_hasData; }
    bool hasDel() const { return m_hasDel; }
    int32_t parts() const { return m_parts; }
    const MetaGetDesc& desc() const { return m_desc; }
    const MetaGetSub& sub() const { return m_sub; }
    const MetaGetData& data() const { return m_data; }

    // Each name followed by separator, then trailing blanks cut.
    static std::string join(const std::vector<std::string>& names, const std::string& separator);

private:
    void buildWhat();

    std::string m_what;
    MetaGetDesc m_desc;
    bool m_hasDesc = false;
    MetaGetSub m_sub;
    bool m_hasSub = false;
    MetaGetData m_data;
    bool m_hasData = false;
    MetaGetData m_del; // values never set
    bool m_hasDel = false;
    int32_t m_parts = 0;
};

struct MsgSetMeta {
    std::string comment;
    std::string fn;
    std::string defaultAccess; // written as both "auth" and "anon"
};

} // namespace hs::engine
