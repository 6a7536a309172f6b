// An X.509 certificate (OpenSSL's X509, shared and immutable), read from PEM or DER. A server
// trust carries a chain of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Result.h"

struct x509_st; // OpenSSL's X509, kept out of our headers

namespace pf::web {

class Certificate {
public:
    // Every certificate of a PEM text, in order. Fails when there is none or one is damaged.
    static Result<std::vector<Certificate>> chainFromPem(std::string_view pem);
    static Result<Certificate> fromDer(const std::vector<std::uint8_t>& der);
    // Takes a reference of its own; `x509` stays the caller's.
    static Certificate fromX509(x509_st* x509);

    std::string subjectName() const; // one line, e.g. "CN=meet.example.test"
    x509_st* x509() const { return m_x509.get(); }

private:
    explicit Certificate(std::shared_ptr<x509_st> x509) : m_x509(std::move(x509)) {}

    std::shared_ptr<x509_st> m_x509;
};

} // namespace pf::web
