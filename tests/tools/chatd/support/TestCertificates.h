// A throw-away certificate authority and a server certificate it signed, for "localhost" and
// 127.0.0.1, made with the development certificate maker at test start and written as PEM files
// into a temporary folder that is removed with the object. A second certificate of the same
// authority names another host ("elsewhere.test"), and a second, unrelated authority serves
// refusal tests.
#pragma once

#include <filesystem>
#include <string>

namespace chatd::test {

class TestCertificates {
public:
    TestCertificates();
    ~TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    bool ok() const { return m_ok; }
    std::string caFile() const { return (m_folder / "ca.pem").string(); }
    std::string otherCaFile() const { return (m_folder / "other-ca.pem").string(); }
    std::string certFile() const { return (m_folder / "server.pem").string(); }
    std::string keyFile() const { return (m_folder / "server.key").string(); }
    std::string otherHostCertFile() const { return (m_folder / "elsewhere.pem").string(); }
    std::string otherHostKeyFile() const { return (m_folder / "elsewhere.key").string(); }
    const std::filesystem::path& folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
    bool m_ok = false;
};

} // namespace chatd::test
