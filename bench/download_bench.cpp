// Downloads one package with download_package, exactly as an install does, and prints the
// seconds it took. The proxy and the trusted CA come from the environment (HTTPS_PROXY,
// SSL_CERT_FILE). Driven by bench/download_bench.py, which compares it with curl.
//
//   bench_download URL SIZE SHA256 DOWNLOADS_FOLDER

#include "core/records/manifest.h"
#include "src/net/package_download.h"

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    using namespace velmora;
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_download URL SIZE SHA256 DOWNLOADS_FOLDER\n");
        return 2;
    }
    Release release;
    release.download_url = argv[1];
    release.file_name = release.download_url.substr(release.download_url.rfind('/') + 1);
    release.size_bytes = std::stoull(argv[2]);
    release.sha256 = argv[3];

    auto client = make_http_client({launcher_user_agent()});
    NoProgress progress;
    CancelFlag cancel{false};
    const auto start = std::chrono::steady_clock::now();
    const auto result =
        download_package(*client, DownloadTarget{argv[4], "bench", progress}, release, cancel);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!result) {
        std::fprintf(stderr, "%s\n", result.error().text.c_str());
        return 1;
    }
    std::printf("%.3f\n", took.count());
    return 0;
}
