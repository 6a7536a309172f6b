// Development certificates, made with OpenSSL 3's key generation and X509 APIs.
#include "tools/devcerts/CertificateMaker.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace devcerts {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509* cert) const { X509_free(cert); }
};
// A unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileClose {
    void operator()(FILE* file) const { std::fclose(file); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

// Builds the extension from OpenSSL's text form of its value and appends it (-1 means at the end).
// X509_add_ext stores a copy, so the local extension is freed whether or not adding it worked.
bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension) return false;
    bool added = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate for `name` with `key`, signed by `issuerKey` (itself when issuer is null). A
// server certificate names the hosts of `altNames` ("DNS:...,IP:...").
Cert makeCertificate(const char* name, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, const char* altNames,
                     int validDays) {
    Cert cert(X509_new());
    // The field counts from zero: 2 means X.509 v3, the version that allows the extensions added
    // below.
    X509_set_version(cert.get(), 2);
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the number below 2^63, so its DER integer needs no leading zero
    // byte: a first byte of 0xFF becomes 0x7F.
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get()));
    BN_free(number);
    // Offsets are in seconds from now. Starting an hour back lets a peer whose clock runs slightly
    // behind accept a fresh certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    // The cast comes first so that the product is computed as long; 825 days give 71,280,000
    // seconds.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(validDays) * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* subject = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name), -1,
                               -1, 0);
    // A self-signed certificate is its own signer, so its subject must be filled in before the
    // issuer name is copied from it.
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    // Null altNames selects the authority's extensions, anything else a server's. Each chain stops
    // at the first extension that fails.
    bool extended =
        !altNames ? addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE") &&
                        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign")
                  : addExtension(cert.get(), signer, NID_basic_constraints, "CA:FALSE") &&
                        addExtension(cert.get(), signer, NID_subject_alt_name, altNames) &&
                        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    // Signing comes last because the signature covers every field set above; a later change would
    // invalidate it.
    if (!extended || X509_sign(cert.get(), issuerKey, EVP_sha256()) == 0) return nullptr;
    return cert;
}

bool writeCertificate(const std::filesystem::path& path, X509* cert) {
    std::unique_ptr<FILE, FileClose> file(std::fopen(path.c_str(), "w"));
    return file && PEM_write_X509(file.get(), cert) == 1;
}

// With no cipher and no passphrase given, the key is written as unencrypted PEM.
bool writeKey(const std::filesystem::path& path, EVP_PKEY* key) {
    std::unique_ptr<FILE, FileClose> file(std::fopen(path.c_str(), "w"));
    return file && PEM_write_PrivateKey(file.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
}

} // namespace

// The authorities come first because both server certificates need ca's name and caKey. The two
// authority keys are never written, so nothing more can be signed with them after the return.
bool makeCertificates(const CertificateFiles& files, int validDays) {
    Key caKey(EVP_EC_gen("P-256"));
    Key serverKey(EVP_EC_gen("P-256"));
    Key elsewhereKey(EVP_EC_gen("P-256"));
    Key otherKey(EVP_EC_gen("P-256"));
    if (!caKey || !serverKey || !elsewhereKey || !otherKey) return false;
    Cert ca = makeCertificate("chatd test CA", caKey.get(), nullptr, caKey.get(), nullptr, validDays);
    Cert other = makeCertificate("unrelated test CA", otherKey.get(), nullptr, otherKey.get(), nullptr, validDays);
    if (!ca || !other) return false;
    Cert server = makeCertificate("localhost", serverKey.get(), ca.get(), caKey.get(), "DNS:localhost,IP:127.0.0.1",
                                  validDays);
    Cert elsewhere = makeCertificate("elsewhere.test", elsewhereKey.get(), ca.get(), caKey.get(),
                                     "DNS:elsewhere.test", validDays);
    // The writes run in order and stop at the first failure, leaving earlier files in place.
    return server && elsewhere && writeCertificate(files.caFile(), ca.get()) &&
           writeCertificate(files.otherCaFile(), other.get()) && writeCertificate(files.certFile(), server.get()) &&
           writeKey(files.keyFile(), serverKey.get()) && writeCertificate(files.otherHostCertFile(), elsewhere.get()) &&
           writeKey(files.otherHostKeyFile(), elsewhereKey.get());
}

} // namespace devcerts
