// A maker of development certificates: a certificate authority, a server certificate it signs
// for "localhost" and 127.0.0.1, a second server certificate of the same authority for another
// host name ("elsewhere.test"), and a second, unrelated authority; all written as PEM files into
// one folder. For tests and for the console run's chat service; never for a deployment.
#pragma once

#include <filesystem>

namespace devcerts {

struct CertificateFiles {
    explicit CertificateFiles(std::filesystem::path folder) : folder(std::move(folder)) {}
    std::filesystem::path folder;
    std::filesystem::path caFile() const { return folder / "ca.pem"; }
    std::filesystem::path otherCaFile() const { return folder / "other-ca.pem"; }
    std::filesystem::path certFile() const { return folder / "server.pem"; }
    std::filesystem::path keyFile() const { return folder / "server.key"; }
    std::filesystem::path otherHostCertFile() const { return folder / "elsewhere.pem"; }
    std::filesystem::path otherHostKeyFile() const { return folder / "elsewhere.key"; }
};

// Makes fresh keys and certificates valid from an hour ago for `validDays` days and writes them
// into `files.folder` (which must exist); false when a step failed (the files may be partial).
bool makeCertificates(const CertificateFiles& files, int validDays);

} // namespace devcerts
