/*
 * Maps each install phase to fixed lower-case text; a value outside the enum falls through to
 * "downloading".
 */
#include "core/progress.h"

namespace velmora {

std::string_view phase_name(InstallPhase phase) {
    switch (phase) {
    case InstallPhase::downloading:
        return "downloading";
    case InstallPhase::unpacking:
        return "unpacking";
    case InstallPhase::installing:
        return "installing";
    }
    return "downloading";
}

} // namespace velmora
