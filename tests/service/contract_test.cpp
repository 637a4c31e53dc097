// The JSON the page receives: member order, nulls written, counts as plain integers.

#include "src/service/contract.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The expected text is compared whole, so a renamed, moved or dropped member fails here; empty
// optionals must still appear as null.
TEST(Contract, ProductStatusWritesEveryMemberInOrder) {
    ProductStatus unknown{"gaming-hub", Availability::unknown, {}, {}, {}, false};
    EXPECT_EQ(json_text(to_json(unknown)),
              R"({"id":"gaming-hub","availability":"unknown","message":null,"latest":null,)"
              R"("installed":null,"updateAvailable":false})");

    // 17179869184 is 2 to the 34th, more than 32 bits hold, so a size narrowed on its way into the
    // JSON would show.
    ProductStatus full{"tavelle-engine",
                       Availability::available,
                       {},
                       LatestBuild{"2.0.0", 17179869184ULL, "spring", PackageKind::installer, true},
                       InstalledCopy{{}, "C:\\Apps\\E", false, true},
                       false};
    // Inside the raw string the doubled backslashes are JSON's own escapes for the single ones in
    // C:\Apps\E. The installed copy has no version, which stays in place as null.
    EXPECT_EQ(json_text(to_json(full)),
              R"({"id":"tavelle-engine","availability":"available","message":null,)"
              R"("latest":{"version":"2.0.0","sizeBytes":17179869184,"releasedAt":"spring",)"
              R"("kind":"installer","codeSigned":true},"installed":{"version":null,)"
              R"("location":"C:\\Apps\\E","managed":false,"canLaunch":true},)"
              R"("updateAvailable":false})");
}

TEST(Contract, OverviewProgressAndUpdate) {
    // The list starts empty and is filled afterwards, so the nested products pass through the same
    // member order as a status written alone.
    Overview overview{"0.1.0", "/home/a/.local/share/Velmora/Launcher", {}};
    overview.products.push_back({"gaming-hub", Availability::unreachable, "No.", {}, {}, false});
    EXPECT_EQ(json_text(to_json(overview)),
              R"({"launcherVersion":"0.1.0","dataFolder":"/home/a/.local/share/Velmora/Launcher",)"
              R"("products":[{"id":"gaming-hub","availability":"unreachable","message":"No.",)"
              R"("latest":null,"installed":null,"updateAvailable":false}]})");
    // The total is the largest unsigned 64-bit number; going through a signed or floating-point
    // type would change its digits.
    EXPECT_EQ(json_text(to_json(InstallProgress{"launcher", InstallPhase::unpacking, 3,
                                                18446744073709551615ULL})),
              R"({"id":"launcher","phase":"unpacking","received":3,"total":18446744073709551615})");
    // A size of zero is written as 0, not as null.
    EXPECT_EQ(json_text(to_json(LauncherUpdate{"0.2.0", 0})),
              R"({"version":"0.2.0","sizeBytes":0})");
}

TEST(Contract, TextThatIsNotUtf8IsRepairedNotRefused) {
    Overview overview{"0.1.0", "/home/\xFFx\u2028", {}};
    // The lone byte FF becomes U+FFFD, whose UTF-8 bytes are EF BF BD, while the valid U+2028
    // beside it passes through unescaped.
    EXPECT_EQ(json_text(to_json(overview)),
              "{\"launcherVersion\":\"0.1.0\",\"dataFolder\":\"/home/\xEF\xBF\xBDx\u2028\","
              "\"products\":[]}");
}

} // namespace
} // namespace velmora
