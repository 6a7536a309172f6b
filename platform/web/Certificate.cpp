// PEM and DER reading through OpenSSL; the error text quotes OpenSSL's own reason.
#include "platform/web/Certificate.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "platform/web/OpenSslReason.h"

namespace pf::web {
namespace {

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

std::shared_ptr<X509> own(X509* x509) {
    return std::shared_ptr<X509>(x509, X509_free);
}

} // namespace

Result<std::vector<Certificate>> Certificate::chainFromPem(std::string_view pem) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), int(pem.size())));
    if (!bio) return Error{-1, "certificate PEM: out of memory"};
    ERR_clear_error();
    std::vector<Certificate> chain;
    while (X509* x509 = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr))
        chain.push_back(Certificate(own(x509)));
    // The loop ends at the first block that is not a certificate: at the end of the text that
    // is "no start line", anything else means a damaged certificate.
    unsigned long last = ERR_peek_last_error();
    bool endOfText =
        last == 0 || (ERR_GET_LIB(last) == ERR_LIB_PEM && ERR_GET_REASON(last) == PEM_R_NO_START_LINE);
    if (!endOfText)
        return Error{-1, "certificate PEM: certificate " + std::to_string(chain.size() + 1) +
                             " is damaged: " + opensslReason()};
    ERR_clear_error();
    if (chain.empty()) return Error{-1, "certificate PEM: no certificate in the text"};
    return chain;
}

Result<Certificate> Certificate::fromDer(const std::vector<std::uint8_t>& der) {
    const unsigned char* p = der.data();
    X509* x509 = d2i_X509(nullptr, &p, long(der.size()));
    if (!x509) return Error{-1, "certificate DER: " + opensslReason()};
    return Certificate(own(x509));
}

Certificate Certificate::fromX509(x509_st* x509) {
    X509_up_ref(x509);
    return Certificate(own(x509));
}

std::string Certificate::subjectName() const {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    X509_NAME_print_ex(bio.get(), X509_get_subject_name(m_x509.get()), 0,
                       XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, std::size_t(length));
}

} // namespace pf::web
