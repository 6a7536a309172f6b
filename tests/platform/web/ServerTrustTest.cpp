// Certificates read from PEM and DER, and server trust evaluated for real by OpenSSL: chains to
// the system's roots or to given CA files, host names, purposes and validity.
#include <gtest/gtest.h>

#include <openssl/x509.h>
#include <unistd.h>

#include <filesystem>

#include "TestPki.h"
#include "platform/web/ServerTrust.h"

namespace pf::web {
namespace {

namespace fs = std::filesystem;

// Certificates generated in the test process are parsed from text and bytes, then judged as server
// chains. The fixture makes two unrelated root CAs and writes each to a PEM file before a test
// runs, because a trust policy names extra roots by file path. Server certificates are issued by
// the first root, while the second plays a CA that signed none of them. The files live in a
// directory of their own, removed after each test.
class ServerTrustTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time from overwriting or
        // deleting each other's files.
        m_dir = fs::temp_directory_path() / ("qv-trust-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        test::writePem(m_dir / "ca.pem", m_ca.certificate);
        test::writePem(m_dir / "other-ca.pem", m_otherCa.certificate);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
    test::Issued m_ca = test::makeRootCa("Quorvane Test Root");
    test::Issued m_otherCa = test::makeRootCa("Someone Else's Root");
};

TEST_F(ServerTrustTest, ReadsChainsFromPemAndDer) {
    auto server = test::makeServer("meet.example.test", &m_ca);
    std::string pem = test::toPem(server.certificate) + test::toPem(m_ca.certificate);
    auto chain = Certificate::chainFromPem(pem);
    ASSERT_TRUE(chain.ok()) << chain.error().message;
    ASSERT_EQ(chain->size(), 2u);
    // The order of the PEM text is kept: the leaf was written first and comes back at index 0, its
    // issuer at index 1.
    EXPECT_EQ(chain.value()[0].subjectName(), "CN = meet.example.test");
    EXPECT_EQ(chain.value()[1].subjectName(), "CN = Quorvane Test Root");

    unsigned char* der = nullptr;
    // Given a null pointer, i2d_X509 allocates the buffer itself and returns its length. The bytes
    // are copied into a vector below before OPENSSL_free releases them.
    int length = i2d_X509(server.certificate.x509(), &der);
    ASSERT_GT(length, 0);
    auto fromDer = Certificate::fromDer(std::vector<std::uint8_t>(der, der + length));
    OPENSSL_free(der);
    ASSERT_TRUE(fromDer.ok());
    EXPECT_EQ(X509_cmp(fromDer->x509(), server.certificate.x509()), 0);

    std::string damaged = pem;
    // The first match is the end of the leaf's BEGIN line. The match is 6 characters long, so an
    // offset of 40 lands on the 35th character of the first base64 line, and '*' is not in that
    // alphabet. The markers stay intact, so the text still looks like a certificate but cannot be
    // decoded, and one bad block fails the whole chain.
    damaged[damaged.find("-----\n") + 40] = '*';
    struct Case {
        std::string text;
        const char* reason;
    };
    const Case bad[] = {{"", "no certificate"}, {"just text", "no certificate"}, {damaged, "damaged"}};
    for (const Case& c : bad) {
        SCOPED_TRACE(c.text.substr(0, 20));
        auto result = Certificate::chainFromPem(c.text);
        ASSERT_FALSE(result.ok());
        EXPECT_NE(result.error().message.find(c.reason), std::string::npos) << result.error().message;
    }
    EXPECT_FALSE(Certificate::fromDer({0x30, 0x03, 0x01}).ok());
}

TEST_F(ServerTrustTest, EvaluatesChainsAgainstSystemRootsAndGivenCaFiles) {
    test::ServerOptions expired;
    // Both ends lie in the past, from two hours ago to one hour ago, so the certificate has
    // expired rather than not yet begun.
    expired.validFromSeconds = -7200;
    expired.validToSeconds = -3600;
    test::ServerOptions clientOnly;
    clientOnly.extendedKeyUsage = "clientAuth";
    auto server = test::makeServer("meet.example.test", &m_ca).certificate;
    // Without an issuer the certificate is signed with its own key, so no CA stands behind it.
    auto selfSigned = test::makeServer("meet.example.test", nullptr).certificate;
    auto expiredServer = test::makeServer("meet.example.test", &m_ca, expired).certificate;
    auto clientServer = test::makeServer("meet.example.test", &m_ca, clientOnly).certificate;
    const Certificate& ca = m_ca.certificate;
    fs::path caFile = m_dir / "ca.pem";
    fs::path otherCaFile = m_dir / "other-ca.pem";

    struct Case {
        const char* name;
        std::vector<Certificate> chain;
        std::string host;
        TrustPolicy policy;
        const char* failure; // nullptr: trusted
    };
    const Case cases[] = {
        {"self-signed chain, system roots", {server, ca}, "meet.example.test", {}, "self-signed"},
        {"self-signed leaf, system roots", {selfSigned}, "meet.example.test", {}, "self-signed"},
        {"chain with its CA given", {server, ca}, "meet.example.test", {true, {caFile}}, nullptr},
        {"leaf alone, CA given", {server}, "meet.example.test", {false, {caFile}}, nullptr},
        {"another CA given", {server, ca}, "meet.example.test", {true, {otherCaFile}}, "self-signed"},
        {"IP address in the names", {server}, "127.0.0.1", {false, {caFile}}, nullptr},
        {"host not named", {server}, "evil.example.test", {false, {caFile}}, "mismatch"},
        {"IP not named", {server}, "10.0.0.1", {false, {caFile}}, "mismatch"},
        {"expired", {expiredServer}, "meet.example.test", {false, {caFile}}, "expired"},
        {"not for servers", {clientServer}, "meet.example.test", {false, {caFile}}, "purpose"},
        {"no roots at all", {server, ca}, "meet.example.test", {false, {}}, "self-signed"},
        {"no certificate", {}, "meet.example.test", {}, "no certificate presented"},
        {"missing CA file", {server}, "meet.example.test", {false, {m_dir / "nope.pem"}}, "nope.pem"},
        {"empty host", {server}, "", {false, {caFile}}, "host name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = ServerTrust::create(c.chain, c.host)->evaluate(c.policy);
        if (!c.failure) {
            EXPECT_TRUE(result.ok()) << result.error().message;
            continue;
        }
        ASSERT_FALSE(result.ok());
        // The code is the same for every failing row, even for an empty chain or an unreadable CA
        // file, so only the message tells the causes apart.
        EXPECT_EQ(result.error().code, -1202);
        EXPECT_NE(result.error().message.find(c.failure), std::string::npos) << result.error().message;
    }
}

} // namespace
} // namespace pf::web
