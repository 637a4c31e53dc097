#pragma once

// Where WebKitGTK paints the page's tiles. By default it paints them through OpenGL; on a machine
// without a GPU that OpenGL is Mesa's software rasteriser, which paints the same tiles several
// times slower than the engine's own processor painter (bench/run startup: the library showed
// about 0.8 s later and cost about 1 s more processor time). The engine reads its choice from an
// environment variable once, when its web process starts.

#include <filesystem>

namespace velmora {

// The variable the engine reads; "1" paints tiles on the processor.
inline constexpr const char* kCpuPaintingVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// Whether the kernel offers a GPU to render with: a DRM render node (renderD*) in dri_folder.
bool gpu_render_node_present(const std::filesystem::path& dri_folder);

// Whether to ask for processor painting: only without a GPU, and never over a choice the user
// made in the environment (user_choice is the variable's value, null when it is not set).
bool should_paint_on_cpu(bool render_node_present, const char* user_choice);

// Sets the variable for the engine's processes when should_paint_on_cpu says so. Call it before
// any thread starts: it changes this process's environment.
void choose_tile_painting();

} // namespace velmora
