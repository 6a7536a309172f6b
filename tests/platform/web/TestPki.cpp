// Building X.509 certificates with OpenSSL for the trust tests.
#include "TestPki.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>

namespace pf::web::test {
namespace {

// Both factories draw a fresh key and hand it to one builder, which fills in an X.509 certificate,
// adds the extensions of a CA or of a server, and signs it last. The key is returned beside the
// certificate, so that a CA made here can sign others later. Without an issuer, the certificate's
// own name and key take the issuer's place. The PEM functions turn a finished certificate into
// text, and that text into a file.
struct X509Free {
    void operator()(X509* x509) const { X509_free(x509); }
};

std::shared_ptr<EVP_PKEY> newKey() {
    return std::shared_ptr<EVP_PKEY>(EVP_EC_gen("P-256"), EVP_PKEY_free);
}

void addExtension(X509* subject, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The context lets a value such as "hash" read the subject's public key, so the key must be
    // set on the certificate before extensions are added.
    X509V3_set_ctx(&context, issuer, subject, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    // ASSERT_NE needs a function returning void and leaves only this one: the test is marked as
    // failed while the caller continues.
    ASSERT_NE(extension, nullptr) << value;
    // The certificate stores its own copy, appended at the end by -1, so the local extension still
    // has to be freed.
    X509_add_ext(subject, extension, -1);
    X509_EXTENSION_free(extension);
}

Issued make(const std::string& commonName, const std::shared_ptr<EVP_PKEY>& key, const Issued* issuer,
            bool isCa, const ServerOptions& options) {
    static long serial = 1;
    std::unique_ptr<X509, X509Free> x509(X509_new());
    // Versions count from zero: 2 means X.509 v3, the version that has extensions.
    X509_set_version(x509.get(), 2);
    // The counter is shared by all calls, so two certificates from the same CA do not get the same
    // serial number.
    ASN1_INTEGER_set(X509_get_serialNumber(x509.get()), serial++);
    // Both limits are offsets in seconds from now; -3600 makes the certificate valid since an hour
    // ago.
    X509_gmtime_adj(X509_getm_notBefore(x509.get()), options.validFromSeconds);
    X509_gmtime_adj(X509_getm_notAfter(x509.get()), options.validToSeconds);
    X509_set_pubkey(x509.get(), key.get());
    X509_NAME* name = X509_get_subject_name(x509.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    X509* issuerX509 = issuer ? issuer->certificate.x509() : x509.get();
    X509_set_issuer_name(x509.get(), X509_get_subject_name(issuerX509));
    addExtension(x509.get(), issuerX509, NID_subject_key_identifier, "hash");
    if (isCa) {
        addExtension(x509.get(), issuerX509, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(x509.get(), issuerX509, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(x509.get(), issuerX509, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(x509.get(), issuerX509, NID_key_usage, "critical,digitalSignature");
        addExtension(x509.get(), issuerX509, NID_ext_key_usage, options.extendedKeyUsage);
        addExtension(x509.get(), issuerX509, NID_subject_alt_name, options.subjectAltNames);
    }
    EVP_PKEY* signer = issuer ? issuer->key.get() : key.get();
    // The signature covers the fields set above, so a change after this step would invalidate it.
    // X509_sign returns the signature's size, and 0 on failure.
    EXPECT_GT(X509_sign(x509.get(), signer, EVP_sha256()), 0);
    return Issued{Certificate::fromX509(x509.get()), key};
}

} // namespace

Issued makeRootCa(const std::string& commonName) {
    // Only the validity matters here, since the CA branch does not use the names or the extended
    // key usage.
    ServerOptions validity;
    validity.validToSeconds = 365L * 24 * 3600;
    return make(commonName, newKey(), nullptr, true, validity);
}

Issued makeServer(const std::string& commonName, const Issued* issuer, const ServerOptions& options) {
    return make(commonName, newKey(), issuer, false, options);
}

std::string toPem(const Certificate& certificate) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate.x509());
    char* data = nullptr;
    // The pointer leads into the BIO's own memory, which has no terminating zero, so the text is
    // copied by length before the BIO is freed.
    long length = BIO_get_mem_data(bio, &data);
    std::string pem(data, std::size_t(length));
    BIO_free(bio);
    return pem;
}

void writePem(const std::filesystem::path& file, const Certificate& certificate) {
    std::ofstream(file) << toPem(certificate);
}

} // namespace pf::web::test
