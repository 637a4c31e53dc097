#include "src/service/product_commands.h"

#include "core/placing/aside_folder.h"
#include "core/records/catalog.h"
#include "core/records/state_store.h"
#include "core/system/detect.h"
#include "core/system/file_ops.h"
#include "core/system/path_components.h"
#include "core/system/process.h"
#include "core/text/utf.h"
#include "src/service/executable_permission.h"
#include "src/service/install_jobs.h"
#include "src/service/links.h"
#include "src/service/product_sentences.h"
#include "src/service/status.h"

#include <optional>

namespace velmora {
namespace {

using namespace sentences;

// The launch program of a managed record, when the record may be launched from: its root lies
// inside the apps folder, it names a launch path, and that path is an existing file.
std::optional<std::filesystem::path> managed_program(const LauncherPaths& paths,
                                                     const InstallRecord& record) {
    if (!record.launch)
        return std::nullopt;
    auto root = path_from_utf8(record.root);
    if (!starts_with_components(root, paths.apps_folder()))
        return std::nullopt;
    auto program = root / path_from_utf8(*record.launch);
    std::error_code error;
    if (!std::filesystem::is_regular_file(program, error))
        return std::nullopt;
    return program;
}

// Removes a managed copy. The product folder is first moved aside whole, then the record is
// removed, then the aside folder is deleted: at no moment does a record name a half-deleted copy,
// and a crash in between leaves either the whole copy with its record (put back at the next
// start) or no record (the aside folder is cleared at the next start). Each step reaches the disk
// before the next one starts, in the order an install uses, so a power cut keeps the same
// promise: the rename aside is flushed before the record changes, and the record (flushed by the
// state store) before anything is deleted. Installs of the product are held back by the caller,
// so the record cannot change in between. A folder another program holds is waited for
// (core/system/patient_rename.h) until `cancel` is set, when there is one.
Described<void> remove_managed_copy(const AppState& state, const ProductEntry& product,
                                    const CancelFlag* cancel) {
    LauncherPaths paths{state.data_folder};
    const auto product_folder = paths.product_folder(product.id);
    std::optional<std::filesystem::path> aside;
    try {
        // A missing folder counts as removed.
        if (path_exists(product_folder)) {
            auto moved = move_aside(product_folder, RenameWait{.cancel = cancel});
            if (!moved)
                return fail(not_removed(product.display_name));
            aside = std::move(*moved);
            // A folder that cannot be flushed does not undo the rename, so the removal goes on.
            (void)sync_folder(paths.apps_folder());
        }
    } catch (const std::exception&) {
        return fail(not_removed(product.display_name));
    }

    auto saved = state.state_file_lock->change(paths.state_file(), [&](State& file) {
        return file.take(std::string(product.id)).has_value();
    });
    if (!saved) {
        // The record stays, so the copy goes back where it names it (or the next start puts it
        // back).
        if (aside && rename_path(*aside, product_folder))
            (void)sync_folder(paths.apps_folder());
        return fail(removal_not_recorded(saved.error()));
    }
    if (aside)
        (void)remove_tree(*aside); // what resists is cleared at the next start
    return {};
}

} // namespace

Described<void> launch_product(const AppState& state, std::string_view id) {
    auto product = find_product(id);
    if (!product)
        return fail(std::string(sentences::kUnknownProduct));

    LauncherPaths paths{state.data_folder};
    State file = state.state_file_lock->load(paths.state_file());
    if (const auto* record = file.find(std::string(product->id))) {
        if (auto program = managed_program(paths, *record)) {
            allow_execution(*program);
            auto started =
                start_program(*program, record->launch_args, path_from_utf8(record->root));
            if (!started)
                return fail(not_started(product->display_name, started.error()));
            return {};
        }
    }

    auto detected = detect_installed(product->registry_match_names);
    if (!detected || !detected->program)
        return fail(not_installed(product->display_name));
    auto started = start_program(*detected->program, {}, std::nullopt);
    if (!started)
        return fail(not_started(product->display_name, started.error()));
    return {};
}

Described<ProductStatus> uninstall_product(const AppState& state, std::string_view id) {
    auto product = find_product(id);
    if (!product)
        return fail(std::string(sentences::kUnknownProduct));

    // Entering the uninstall in the install jobs both answers "is an install running?" and keeps
    // a new install of the product from starting while its folder is being removed. When the
    // table's lock is unusable the question is skipped and the uninstall goes on.
    auto job = JobEntry::begin(*state.install_jobs, product->id);
    if (!job && job.error().kind == JobRefusal::already_running)
        return fail(std::string(kWaitForInstall));

    LauncherPaths paths{state.data_folder};
    if (state.state_file_lock->load(paths.state_file()).find(std::string(product->id))) {
        auto removed =
            remove_managed_copy(state, *product, job ? job->cancel_flag().get() : nullptr);
        if (!removed)
            return fail(std::move(removed.error()));
    } else if (detect_installed(product->registry_match_names)) {
        auto opened = open_app_settings();
        if (!opened)
            return fail(settings_not_opened(opened.error()));
    }
    if (job)
        job->finish();
    return product_status(state, *product);
}

Described<void> open_product_folder(const AppState& state, std::string_view id) {
    auto product = find_product(id);
    if (!product)
        return fail(std::string(sentences::kUnknownProduct));
    auto copy = installed_copy(state, *product);
    if (!copy || !copy->location)
        return fail(std::string(kFolderNotKnown));
    return open_folder(path_from_utf8(*copy->location));
}

Described<void> open_data_folder(const AppState& state) {
    if (auto created = create_folders(state.data_folder); !created)
        return created;
    return open_folder(state.data_folder);
}

Described<void> open_link(std::string_view key) {
    auto address = link_address(key);
    if (!address)
        return fail(std::string(sentences::kUnknownLink));
    return open_https_address(*address);
}

} // namespace velmora
