/*
 * Fetches a folder's release with the build's keys, then submits its version to the seen-versions
 * lock shared through AppState, which lets it pass or names the version that blocks it. Unreadable
 * keys end the call before any request is made.
 */
#include "src/service/checked_release.h"

#include "core/records/catalog.h"
#include "core/signing/release_signature.h"
#include "src/net/release_client.h"
#include "src/net/release_keys.h"

namespace velmora {

std::string rollback_sentence(std::string_view offered, std::string_view seen) {
    return safety_check_sentence("release " + std::string(offered) + " is older than " +
                                 std::string(seen) + ", which this launcher has already seen");
}

Described<std::optional<Release>> fetch_checked_release(const AppState& state,
                                                        std::string_view folder) {
    const Described<std::vector<EcPublicKey>>& keys = release_public_keys();
    // A program linked with keys it cannot read must not fall back to trusting every manifest.
    if (!keys)
        return fail(safety_check_sentence(kSignatureMismatch));
    auto fetched = fetch_release(*state.http_client, folder, *keys);
    // A build without keys, a failed fetch and an answer holding no release all leave here
    // unchanged, before any version is recorded.
    if (keys->empty() || !fetched || !*fetched)
        return fetched;
    const std::string& version = (*fetched)->version;
    const LauncherPaths paths{state.data_folder};
    // A value from admit means refusal.
    if (auto seen = state.seen_versions_lock->admit(paths.seen_versions_file(), folder, version))
        return fail(rollback_sentence(version, *seen));
    return fetched;
}

} // namespace velmora
