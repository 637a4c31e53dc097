#pragma once

// Downloaded setup programs and unpacked product programs are written as plain files: archives
// carry no permissions we honour. Windows starts any such file; on Linux a file needs the
// execute permission first, so the launcher grants it to exactly the file it is about to start.

#include <filesystem>

namespace velmora {

// Lets the owner (and whoever may read the file) execute it. Does nothing on Windows. A failure
// is not reported here: starting the file then fails with the system's own description.
void allow_execution(const std::filesystem::path& file);

} // namespace velmora
