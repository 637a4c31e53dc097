#pragma once

// What a person reads when installing, uninstalling or launching a product (or the launcher's
// own update) goes wrong. Operating-system descriptions and the sentences of the manifest fetch
// and the download (src/net/net_sentences.h) reach the user unchanged; these are the sentences of
// the commands, and the words for what the layers below report as a kind with a detail.

#include "core/placing/place_version.h"

#include <string>
#include <string_view>

namespace velmora::sentences {

// --- any command about one product
inline constexpr std::string_view kUnknownProduct = "Unknown product.";

// --- install, and the launcher's update
inline constexpr std::string_view kAlreadyBeingInstalled = "This is already being installed.";
inline constexpr std::string_view kLauncherNeedsRestart = "The launcher needs to be restarted.";
inline constexpr std::string_view kLauncherAlreadyUpToDate = "The launcher is already up to date.";
inline constexpr std::string_view kSetupNotStarted = "Setup could not be started.";
inline constexpr std::string_view kBuildNotUnpacked = "The build could not be unpacked.";
inline constexpr std::string_view kSetupNotSigned =
    "The downloaded setup program is not signed, although its release says it is.";

inline constexpr std::string_view kInstalledCopyInUse =
    "The installed copy is in use. Close it and try again.";

// A build that could not be unpacked or put in place (core/placing/unpack.h).
inline std::string placing_sentence(const PlacingError& error) {
    switch (error.kind) {
    case PlacingErrorKind::not_unpacked:
        return "The build could not be unpacked: " + error.text + ".";
    case PlacingErrorKind::in_use:
        return std::string(kInstalledCopyInUse);
    case PlacingErrorKind::not_moved:
        return "The unpacked files could not be moved into place (" + error.text + ").";
    case PlacingErrorKind::not_listed:
        break;
    }
    return error.text; // the operating system's own description
}

inline std::string not_published(std::string_view name) {
    return std::string(name) + " has no published build yet.";
}
inline std::string setup_not_started(std::string_view error) {
    return "Setup could not be started (" + std::string(error) + ").";
}
inline std::string older_than_installed(std::string_view name, std::string_view installed,
                                        std::string_view offered) {
    return std::string(name) + " " + std::string(installed) +
           " is installed, and the download server offers only the older " + std::string(offered) +
           ", so the installed copy was kept.";
}
inline std::string install_not_recorded(std::string_view error) {
    return "The install could not be recorded (" + std::string(error) + ").";
}
inline std::string setup_signature_rejected(std::string_view reason) {
    return "The downloaded setup program's signature does not verify (" + std::string(reason) +
           ").";
}
inline std::string setup_signature_unchecked(std::string_view reason) {
    return "The downloaded setup program's signature could not be checked (" + std::string(reason) +
           ").";
}
inline std::string update_not_started(std::string_view error) {
    return "The update could not be started (" + std::string(error) + ").";
}
inline std::string from_package_manager(std::string_view version) {
    return "Version " + std::string(version) +
           " is available from your package manager. Update the velmora-launcher package to "
           "get it.";
}

// --- uninstall
inline constexpr std::string_view kWaitForInstall = "Wait for the current install to finish.";

inline std::string not_removed(std::string_view name) {
    return std::string(name) + " could not be removed. Close it and try again.";
}
inline std::string removal_not_recorded(std::string_view error) {
    return "The removal could not be recorded (" + std::string(error) + ").";
}
inline std::string settings_not_opened(std::string_view error) {
    return "Windows Settings could not be opened (" + std::string(error) + ").";
}

// --- launch, and opening the install folder
inline constexpr std::string_view kFolderNotKnown = "The install folder is not known.";

inline std::string not_installed(std::string_view name) {
    return std::string(name) + " is not installed, or its program file is missing.";
}
inline std::string not_started(std::string_view name, std::string_view error) {
    return std::string(name) + " could not be started (" + std::string(error) + ").";
}

// --- opening a web page (links.h)
inline constexpr std::string_view kUnknownLink = "Unknown link.";

} // namespace velmora::sentences
