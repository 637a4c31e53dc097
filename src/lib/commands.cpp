#include "src/lib/commands.h"

#include "src/lib/contract.h"
#include "src/lib/status.h"

namespace velmora {
namespace {

BridgeAnswer answer_with(const Described<ProductStatus>& status) {
    if (!status) {
        return BridgeAnswer::rejected(status.error());
    }
    return BridgeAnswer::resolved(json_text(to_json(*status)));
}

} // namespace

BridgeAnswer run_command(const AppState& app, AppHandle& /*handle*/, const CommandCall& call) {
    switch (call.command) {
    case CommandName::overview:
        return BridgeAnswer::resolved(json_text(to_json(overview(app))));
    case CommandName::refresh_product:
        return answer_with(refresh_product(app, call.argument));
    case CommandName::install_product:
    case CommandName::cancel_install:
    case CommandName::launch_product:
    case CommandName::uninstall_product:
    case CommandName::open_product_folder:
    case CommandName::open_data_folder:
    case CommandName::open_link:
    case CommandName::check_launcher_update:
    case CommandName::install_launcher_update:
        break;
    }
    return BridgeAnswer::rejected(std::string(kNotAvailableYet));
}

} // namespace velmora
