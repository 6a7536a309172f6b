// qv_make_dev_certs FOLDER: writes a development certificate authority (ca.pem) and the chat
// service's certificate and key for "localhost" and 127.0.0.1 (server.pem, server.key), with the
// maker's other files, into FOLDER (made when missing). The build runs it for the console run.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/devcerts/CertificateMaker.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    if (ec) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], ec.message().c_str());
        return 1;
    }
    constexpr int kValidDays = 825; // a development set outlives many builds, not a deployment
    if (!devcerts::makeCertificates(devcerts::CertificateFiles(argv[1]), kValidDays)) {
        std::fprintf(stderr, "%s: %s: the certificates could not be made\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
