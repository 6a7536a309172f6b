// Certificates made on the spot for trust tests: a root CA, and server certificates it (or
// nobody: self-signed) issues, for chosen names, purposes and validity.
#pragma once

#include <openssl/evp.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/web/Certificate.h"

namespace pf::web::test {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

struct Issued {
    Certificate certificate;
    std::shared_ptr<EVP_PKEY> key;
};

struct ServerOptions {
    std::string subjectAltNames = "DNS:meet.example.test,IP:127.0.0.1";
    std::string extendedKeyUsage = "serverAuth";
    long validFromSeconds = -3600; // relative to now
    long validToSeconds = 30L * 24 * 3600;
};

Issued makeRootCa(const std::string& commonName);
// Issued by `issuer`, or self-signed when it is null.
Issued makeServer(const std::string& commonName, const Issued* issuer, const ServerOptions& options = {});

std::string toPem(const Certificate& certificate);
void writePem(const std::filesystem::path& file, const Certificate& certificate);

} // namespace pf::web::test
