// A server's claim to be trusted: the certificate chain it presented (leaf first) and the host
// it was reached as. evaluate() checks it for real with OpenSSL: the chain must lead to a
// trusted root (the system's roots and/or given CA files), name the host, serve TLS servers
// and be valid now.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/web/Certificate.h"

namespace pf::web {

struct TrustPolicy {
    bool systemRoots = true;                    // the roots OpenSSL is configured with
    std::vector<std::filesystem::path> caFiles; // PEM files of further trusted roots
};

class ServerTrust {
public:
    static std::shared_ptr<ServerTrust> create(std::vector<Certificate> chain, std::string host);

    const std::vector<Certificate>& certificateChain() const { return m_chain; }
    const std::string& host() const { return m_host; }

    // Success, or an error saying why the server is not trusted (OpenSSL's reason, the depth
    // and subject of the certificate at fault) or which CA file could not be read.
    Result<void> evaluate(const TrustPolicy& policy = {}) const;

private:
    ServerTrust(std::vector<Certificate> chain, std::string host);

    std::vector<Certificate> m_chain;
    std::string m_host;
};

} // namespace pf::web
