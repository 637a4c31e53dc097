#pragma once

// Which of two version texts is newer, to decide whether an update is offered.

#include <string_view>

namespace velmora {

// Whether version `candidate` is newer than version `current`. Both are trimmed and lose any
// leading "v"/"V". Two semantic versions compare by Semantic Versioning 2.0.0, except that build
// metadata also decides between otherwise equal versions (none is lowest). Otherwise both are
// read as lists of dot-separated numbers up to the first part that is not one, and a candidate
// without a leading number is never newer.
bool is_newer(std::string_view candidate, std::string_view current);

} // namespace velmora
