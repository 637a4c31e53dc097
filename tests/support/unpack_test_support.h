#pragma once

// A product folder in a temporary folder, with its staging and version folders, and a sink
// that records progress reports.

#include "core/placing/unpack.h"
#include "tests/support/recording_sink.h"
#include "tests/support/temp_folder.h"
#include "tests/support/zip_fixtures.h"

#include <ostream>
#include <vector>

namespace velmora {

// So that a failed expectation shows the kind and the detail.
inline std::ostream& operator<<(std::ostream& out, const PlacingError& error) {
    return out << "placing error " << static_cast<int>(error.kind) << ": " << error.text;
}

} // namespace velmora

namespace velmora::testing {

struct UnpackPlace {
    TempFolder temp;
    std::filesystem::path product = temp / "apps" / "tavelle-engine";
    std::filesystem::path staging = product / "1.4.0.partial";
    std::filesystem::path version = product / "1.4.0";
    RecordingSink sink;

    UnpackRequest request(std::string_view fixture) const {
        return UnpackRequest{"tavelle-engine", zip_fixture(fixture), staging, version};
    }
    std::expected<std::filesystem::path, PlacingError> unpack(std::string_view fixture,
                                                              const UnpackSettings& settings = {}) {
        return unpack_and_place(request(fixture), sink, settings);
    }
};

} // namespace velmora::testing
