// Certificates for the TLS tests, in a fresh temporary folder, valid for a day.
#include "tests/tools/chatd/support/TestCertificates.h"

#include <openssl/rand.h>

#include <cstdio>

#include "tools/devcerts/CertificateMaker.h"

namespace chatd::test {

TestCertificates::TestCertificates() {
    unsigned char nonce[6];
    RAND_bytes(nonce, sizeof nonce);
    char name[32];
    std::snprintf(name, sizeof name, "chatd-tls-%02x%02x%02x%02x%02x%02x", nonce[0], nonce[1], nonce[2],
                  nonce[3], nonce[4], nonce[5]);
    m_folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(m_folder);
    const devcerts::CertificateFiles files(m_folder);
    m_ok = devcerts::makeCertificates(files, 1); // the files' names are those of the getters above
}

TestCertificates::~TestCertificates() {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

} // namespace chatd::test
