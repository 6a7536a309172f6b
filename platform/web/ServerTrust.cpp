// Certificate-chain verification with an X509_STORE built per evaluation (system roots and/or
// CA files), the host checked by OpenSSL's own name matching (DNS names or an IP address).
#include "platform/web/ServerTrust.h"

#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include "platform/web/OpenSslReason.h"

namespace pf::web {
namespace {

// Builds a new OpenSSL store from the trust policy, then verifies the presented chain against it
// for one host. The first certificate is the one to be proved; the others only help to find a path
// to a root and bring no trust of their own. OpenSSL objects sit in unique_ptrs with matching
// deleters, so the early error returns release them. Failures share one code, and only the text
// tells them apart.
constexpr int kUntrusted = -1202; // same code as a rejected server certificate in a navigation

struct StoreFree {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
struct StoreContextFree {
    void operator()(X509_STORE_CTX* context) const { X509_STORE_CTX_free(context); }
};
struct StackFree {
    // sk_X509_push() takes no reference, so sk_X509_pop_free() here would release certificates
    // that the chain still holds.
    void operator()(STACK_OF(X509) * stack) const { sk_X509_free(stack); } // certificates not owned
};

Result<std::unique_ptr<X509_STORE, StoreFree>> makeStore(const TrustPolicy& policy) {
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    if (!store) return Error{kUntrusted, "server trust: out of memory"};
    if (policy.systemRoots && X509_STORE_set_default_paths(store.get()) != 1)
        return Error{kUntrusted, "server trust: cannot load the system roots: " + opensslReason()};
    // One unreadable file fails the whole evaluation rather than being skipped. With systemRoots
    // off and no files the store stays empty, so no chain can verify.
    for (const auto& file : policy.caFiles) {
        if (X509_STORE_load_file(store.get(), file.c_str()) != 1)
            return Error{kUntrusted, file.string() + ": cannot load CA file: " + opensslReason()};
    }
    return store;
}

bool isIpAddress(const std::string& host) {
    ASN1_OCTET_STRING* ip = a2i_IPADDRESS(host.c_str());
    if (!ip) {
        // An ordinary DNS name fails to parse, which is no error here; the queue is cleared so
        // that a later message cannot pick up this reason.
        ERR_clear_error();
        return false;
    }
    ASN1_OCTET_STRING_free(ip);
    return true;
}

} // namespace

std::shared_ptr<ServerTrust> ServerTrust::create(std::vector<Certificate> chain, std::string host) {
    return std::shared_ptr<ServerTrust>(new ServerTrust(std::move(chain), std::move(host)));
}

ServerTrust::ServerTrust(std::vector<Certificate> chain, std::string host)
    : m_chain(std::move(chain)), m_host(std::move(host)) {}

Result<void> ServerTrust::evaluate(const TrustPolicy& policy) const {
    // Must come first: m_chain[0] is read below without another check.
    if (m_chain.empty())
        return Error{kUntrusted, "server trust for " + m_host + ": no certificate presented"};
    auto store = makeStore(policy);
    if (!store) return store.error();
    std::unique_ptr<STACK_OF(X509), StackFree> untrusted(sk_X509_new_null());
    // Starts at 1 because the leaf goes to the context separately; a chain of three pushes
    // certificates 1 and 2.
    for (std::size_t i = 1; i < m_chain.size(); ++i)
        sk_X509_push(untrusted.get(), m_chain[i].x509());

    // Declared after the store and the stack, which it only borrows, so it is destroyed before
    // them.
    std::unique_ptr<X509_STORE_CTX, StoreContextFree> context(X509_STORE_CTX_new());
    if (!context || X509_STORE_CTX_init(context.get(), store->get(), m_chain[0].x509(), untrusted.get()) != 1)
        return Error{kUntrusted, "server trust: cannot start verification: " + opensslReason()};
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
    X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
    int named = isIpAddress(m_host) ? X509_VERIFY_PARAM_set1_ip_asc(param, m_host.c_str())
                                    : X509_VERIFY_PARAM_set1_host(param, m_host.c_str(), 0);
    // OpenSSL takes an empty host as "check no name" and reports success, so it is refused
    // explicitly; otherwise a valid chain for some other host would pass.
    if (m_host.empty() || named != 1)
        return Error{kUntrusted, "server trust: unusable host name \"" + m_host + "\""};

    if (X509_verify_cert(context.get()) == 1) return {};
    int code = X509_STORE_CTX_get_error(context.get());
    int depth = X509_STORE_CTX_get_error_depth(context.get());
    // Null when the failure belongs to no particular certificate, hence the "?". Depth 0 is the
    // leaf, 1 its issuer.
    X509* culprit = X509_STORE_CTX_get_current_cert(context.get());
    std::string subject = culprit ? Certificate::fromX509(culprit).subjectName() : "?";
    ERR_clear_error();
    return Error{kUntrusted, "server trust for " + m_host + ": " + X509_verify_cert_error_string(code) +
                                 " (depth " + std::to_string(depth) + ", " + subject + ")"};
}

} // namespace pf::web
