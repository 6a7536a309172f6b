// Test helper: a file that the calling thread can only read while the helper lives. Its mode
// becomes 0444; run as root, who may write any file whatever its mode, the thread also gives up
// the capability that overrides file modes. Linux keeps capabilities per thread, so a file
// opened on this thread (as the history is, by the sign-in) opens read-only while the library's
// own threads and the other tests are not affected. Both come back at the end of the scope.
#pragma once

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

namespace hs::engine::test {

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(std::string path) : m_path(std::move(path)) {
        struct stat info {};
        if (::stat(m_path.c_str(), &info) == 0) m_mode = info.st_mode & 07777;
        ::chmod(m_path.c_str(), 0444);
        if (::syscall(SYS_capget, &m_header, m_caps) != 0) return;
        if (!(m_caps[0].effective & kOverride)) return;
        m_caps[0].effective &= ~kOverride;
        m_dropped = ::syscall(SYS_capset, &m_header, m_caps) == 0;
    }
    ~ReadOnlyFile() {
        if (m_dropped) {
            m_caps[0].effective |= kOverride;
            ::syscall(SYS_capset, &m_header, m_caps);
        }
        ::chmod(m_path.c_str(), m_mode);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

private:
    static constexpr __u32 kOverride = 1u << CAP_DAC_OVERRIDE;
    std::string m_path;
    mode_t m_mode = 0600;
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0}; // 0: this thread
    __user_cap_data_struct m_caps[_LINUX_CAPABILITY_U32S_3] = {};
    bool m_dropped = false;
};

} // namespace hs::engine::test
