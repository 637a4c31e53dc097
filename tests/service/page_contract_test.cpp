// The service's side of the contract with the page, checked against the contract file the page's
// own tests read too (ui/src/bridge/contract.json): the command names and their arguments, the
// event, the launcher's id, the catalogue, the link keys and the sentences the page matches.

#include "core/records/catalog.h"
#include "src/net/net_sentences.h"
#include "src/service/command_table.h"
#include "src/service/contract.h"
#include "src/service/links.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace velmora {
namespace {

using nlohmann::json;

// The contract file, or an empty object (and a failure) when it cannot be read.
json page_contract() {
    std::ifstream in(std::filesystem::path(VELMORA_PAGE_CONTRACT));
    auto contract = json::parse(in, nullptr, false);
    if (contract.is_discarded() || !contract.is_object()) {
        ADD_FAILURE() << VELMORA_PAGE_CONTRACT << " is missing or not a JSON object";
        return json::object();
    }
    return contract;
}

std::vector<std::string> strings_at(const char* pointer) {
    return page_contract().value(json::json_pointer(pointer), std::vector<std::string>{});
}

TEST(PageContract, TheCommandTableHasTheContractsCommandsAndArguments) {
    using Row = std::pair<std::string, std::string>; // name, argument ("" for none)
    std::vector<Row> table;
    for (const auto& command : command_table()) {
        table.emplace_back(command.name, argument_text(command.argument));
        EXPECT_NE(command.handler, nullptr) << command.name;
    }
    std::vector<Row> contract;
    for (const auto& command : page_contract().value("commands", json::array())) {
        const auto& argument = command.at("argument");
        contract.emplace_back(command.at("name").get<std::string>(),
                              argument.is_null() ? "" : argument.get<std::string>());
    }
    EXPECT_EQ(table, contract);
}

TEST(PageContract, TheCatalogueAndTheLinksHaveTheContractsIds) {
    std::vector<std::string> products;
    for (const auto& product : catalog())
        products.emplace_back(product.id);
    EXPECT_EQ(products, strings_at("/products"));

    std::vector<std::string> keys;
    for (const auto& link : links())
        keys.emplace_back(link.key);
    EXPECT_EQ(keys, strings_at("/links"));
}

TEST(PageContract, TheTextsThePageMatchesAreTheServices) {
    const std::pair<const char*, std::string_view> cases[] = {
        {"/event", kInstallProgressEvent},
        {"/launcherId", kLauncherId},
        {"/sentences/downloadCancelled", kDownloadCancelled},
    };
    for (const auto& [pointer, text] : cases) {
        EXPECT_EQ(page_contract().value(json::json_pointer(pointer), std::string()), text)
            << pointer;
    }
}

} // namespace
} // namespace velmora
