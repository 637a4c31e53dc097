// Where the GTK window host asks the engine to paint.

#include "src/host/tile_painting_gtk.h"
#include "tests/support/temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(TilePainting, ARenderNodeIsAGpuAndACardAloneIsNot) {
    testing::TempFolder temp;
    auto dri = temp.path() / "dri";
    EXPECT_FALSE(gpu_render_node_present(dri)) << "no folder at all";
    // Creates dri as well, which the files below need: ofstream makes no folders.
    std::filesystem::create_directories(dri / "by-path");
    std::ofstream(dri / "card0").put('\n');
    EXPECT_FALSE(gpu_render_node_present(dri)) << "a display card without a render node";
    // An ordinary file takes the place of the device, so the name is what decides.
    std::ofstream(dri / "renderD128").put('\n');
    EXPECT_TRUE(gpu_render_node_present(dri));
}

TEST(TilePainting, ProcessorPaintingOnlyWithoutAGpuAndNeverOverTheUsersChoice) {
    // The first argument tells whether a GPU is present, the second is the user's setting, null
    // when unset. Either value, once set, is left alone.
    EXPECT_TRUE(should_paint_on_cpu(false, nullptr));
    EXPECT_FALSE(should_paint_on_cpu(true, nullptr));
    EXPECT_FALSE(should_paint_on_cpu(false, "0")) << "the user asked for GPU painting";
    EXPECT_FALSE(should_paint_on_cpu(true, "1")) << "already chosen: nothing to set";
}

} // namespace
} // namespace velmora
