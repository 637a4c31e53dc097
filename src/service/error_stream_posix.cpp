#include "src/service/error_stream.h"

namespace velmora {

void connect_error_stream() {
    // Standard error is inherited as it is.
}

} // namespace velmora
