/*
 * Answers an engine's request for a page file out of the embedded files. The address is cut down
 * to a path, the path is looked up and the file decoded, and a failure at any of these steps ends
 * in the same 404. Both outcomes take their headers from one helper, so the 404 carries the
 * content security policy too.
 */
#include "src/host/page_response.h"

#include "src/host/embedded_assets.h"
#include "src/host/page_policy.h"

#include <optional>

namespace velmora {
namespace {

std::optional<std::string_view> request_path(std::string_view address, std::string_view origin) {
    if (!is_page_address(address, origin)) {
        return std::nullopt;
    }
    std::string_view path = address.substr(origin.size());
    path = path.substr(0, path.find_first_of("?#"));
    return path.empty() ? std::string_view("/") : path;
}

PageResponse with_headers(int status, std::string_view reason, std::string body,
                          std::string_view type, std::string_view cache_control) {
    // The response keeps only a view of the reason, so pass text that outlives it, such as a
    // literal.
    PageResponse response{status, reason, std::move(body), {}};
    response.headers = {{"Content-Type", std::string(type)},
                        {"Content-Security-Policy", std::string(kContentSecurityPolicy)},
                        {"X-Content-Type-Options", "nosniff"},
                        {"Cache-Control", std::string(cache_control)}};
    return response;
}

} // namespace

PageResponse page_response(std::string_view address, std::string_view origin) {
    const auto path = request_path(address, origin);
    const EmbeddedFile* file = path ? find_embedded_file(*path) : nullptr;
    if (file) {
        // A file that does not decode would mean a broken build; it is answered as missing.
        if (auto bytes = decode_embedded_file(*file)) {
            return with_headers(200, "OK", std::move(*bytes), mime_type_for(file->path),
                                cache_control_for(file->path));
        }
    }
    return with_headers(404, "Not Found", "Not found", "text/plain; charset=utf-8", "no-store");
}

} // namespace velmora
