#include "core/system/long_path.h"
#include "core/system/os_error.h"
#include "core/system/patient_rename.h"

#include <algorithm>
#include <windows.h>

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The first pauses are short, as most holds are; later ones are capped so that a cancel or the
// other program letting go is noticed within a tenth of a second.
constexpr milliseconds kFirstPause{10};
constexpr milliseconds kLongestPause{100};

// What a rename meets while another program holds the folder or a file inside it. A folder
// renamed over nothing gives no other code for a hold, so these never hide a real failure long.
bool is_held(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_LOCK_VIOLATION;
}

bool cancelled(const RenameWait& wait) {
    return wait.cancel && wait.cancel->load(std::memory_order_relaxed);
}

} // namespace

Described<void> rename_folder_patiently(const std::filesystem::path& from,
                                        const std::filesystem::path& to, const RenameWait& wait) {
    const std::wstring source = windows_api_path(from.native());
    const std::wstring target = windows_api_path(to.native());
    const Clock::time_point deadline = Clock::now() + wait.limit;
    milliseconds pause = kFirstPause;
    for (;;) {
        if (MoveFileExW(source.c_str(), target.c_str(), 0))
            return {};
        const DWORD error = GetLastError();
        const Clock::time_point now = Clock::now();
        if (!is_held(error) || now >= deadline || cancelled(wait))
            return fail(describe_os_error(static_cast<int>(error)));
        const auto left = std::chrono::ceil<milliseconds>(deadline - now);
        Sleep(static_cast<DWORD>(std::min(pause, left).count()));
        pause = std::min(pause * 2, kLongestPause);
    }
}

} // namespace velmora
