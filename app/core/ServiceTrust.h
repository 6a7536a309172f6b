// ServiceTrust: the one trust policy for the conference service's servers, shared by every
// https request of HTTPManager and by the service's web pages: the system's roots plus the
// deployment's own authority file, the bundle's "rootca.pem" (private deployments sign their
// servers with it; the media SDK and the chat are given the same file). Tests may name another
// file instead. Any thread.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/web/ServerTrust.h"

class ServiceTrust {
public:
    // The system's roots, plus the file set with setCAFile, or else the bundle's "rootca.pem"
    // when the bundle has one (no further file when it has none).
    static pf::web::TrustPolicy policy();
    // The authority file trusted besides the system's: `caFile`, or the bundle's "rootca.pem"
    // again after nothing. For requests and challenges met afterwards.
    static void setCAFile(std::optional<std::filesystem::path> caFile);
};
