#include "core/system/path_components.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(PathComponents, ComparesWholeComponentsAsWritten) {
    const struct {
        const char* path;
        const char* folder;
        bool inside;
    } cases[] = {
        {"data/apps/tavelle-engine/1.0", "data/apps", true},
        {"data/apps", "data/apps", true},
        {"data/apps-old/tavelle-engine", "data/apps", false}, // a longer name is not the folder
        {"data/app", "data/apps", false},
        {"data", "data/apps", false},
        {"data/Apps/x", "data/apps", false}, // letter case counts
        {"other/data/apps/x", "data/apps", false},
        {"/data/apps/x", "data/apps", false}, // a root is a component of its own
    };
    for (const auto& c : cases)
        EXPECT_EQ(starts_with_components(c.path, c.folder), c.inside)
            << c.path << " in " << c.folder;
}

} // namespace
} // namespace velmora
