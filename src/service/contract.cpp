#include "src/service/contract.h"

namespace velmora {
namespace {

Json optional_text(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

std::string_view availability_text(Availability availability) {
    switch (availability) {
    case Availability::unknown:
        return "unknown";
    case Availability::available:
        return "available";
    case Availability::unpublished:
        return "unpublished";
    case Availability::unreachable:
        return "unreachable";
    }
    return "unknown";
}

} // namespace

Json to_json(const LatestBuild& latest) {
    Json json = Json::object();
    json["version"] = latest.version;
    json["sizeBytes"] = latest.size_bytes;
    json["releasedAt"] = optional_text(latest.released_at);
    json["kind"] = latest.kind == PackageKind::archive ? "archive" : "installer";
    json["codeSigned"] = latest.code_signed;
    return json;
}

Json to_json(const InstalledCopy& installed) {
    Json json = Json::object();
    json["version"] = optional_text(installed.version);
    json["location"] = optional_text(installed.location);
    json["managed"] = installed.managed;
    json["canLaunch"] = installed.can_launch;
    return json;
}

Json to_json(const ProductStatus& status) {
    Json json = Json::object();
    json["id"] = status.id;
    json["availability"] = availability_text(status.availability);
    json["message"] = optional_text(status.message);
    json["latest"] = status.latest ? to_json(*status.latest) : Json(nullptr);
    json["installed"] = status.installed ? to_json(*status.installed) : Json(nullptr);
    json["updateAvailable"] = status.update_available;
    return json;
}

Json to_json(const Overview& overview) {
    Json products = Json::array();
    for (const auto& status : overview.products) {
        products.push_back(to_json(status));
    }
    Json json = Json::object();
    json["launcherVersion"] = overview.launcher_version;
    json["dataFolder"] = overview.data_folder;
    json["products"] = std::move(products);
    return json;
}

Json to_json(const InstallProgress& progress) {
    Json json = Json::object();
    json["id"] = progress.id;
    json["phase"] = phase_name(progress.phase);
    json["received"] = progress.received;
    json["total"] = progress.total;
    return json;
}

Json to_json(const LauncherUpdate& update) {
    Json json = Json::object();
    json["version"] = update.version;
    json["sizeBytes"] = update.size_bytes;
    return json;
}

std::string json_text(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace velmora
