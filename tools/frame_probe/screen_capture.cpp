/*
 * Reads windows and pixels from an X display through Xlib and its shared-memory extension. open()
 * connects, checks the pixel format the other methods depend on and subscribes to window events on
 * the root; take_mapped_window() later drains those events, and capture() copies a rectangle of
 * the root window into a Frame. The connection and the current shared image live in State, which
 * is owned by one ScreenCapture and closes both when destroyed.
 */
#include "tools/frame_probe/screen_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace velmora::probe {

// One shared-memory image per capture size; the window keeps its size while we watch it, so it
// is made once.
struct ScreenCapture::State {
    Display* display = nullptr;
    Window root = 0;
    // Null while no usable image exists; release_image() and capture() both test for that.
    XImage* image = nullptr;
    XShmSegmentInfo segment{};

    // Harmless to call without an image. XDestroyImage frees the image structure but not the
    // shared memory behind it, so the segment is detached and removed separately.
    void release_image() {
        if (!image) {
            return;
        }
        XShmDetach(display, &segment);
        XDestroyImage(image);
        shmdt(segment.shmaddr);
        shmctl(segment.shmid, IPC_RMID, nullptr);
        image = nullptr;
    }

    bool make_image(int width, int height) {
        release_image();
        int screen = DefaultScreen(display);
        // Passes no data pointer: the image first works out its row length, which gives the size
        // of the segment to allocate and attach below.
        image =
            XShmCreateImage(display, DefaultVisual(display, screen),
                            static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, nullptr,
                            &segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!image) {
            return false;
        }
        segment.shmid =
            shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height,
                   IPC_CREAT | 0600);
        segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
        segment.readOnly = False;
        // shmat reports failure as (void*)-1, an integer made a pointer by its interface.
        if (segment.shmid < 0 ||
            segment.shmaddr == reinterpret_cast<char*>(-1) || // NOLINT(performance-no-int-to-ptr)
            !XShmAttach(display, &segment)) {
            XDestroyImage(image);
            image = nullptr;
            return false;
        }
        return true;
    }

    // Also runs when open() returns early with an error, so the display may still be null here.
    ~State() {
        if (display) {
            release_image();
            XCloseDisplay(display);
        }
    }
};

ScreenCapture::ScreenCapture(std::unique_ptr<State> state) : m_state(std::move(state)) {}
// The move operations and the destructor are defined here because unique_ptr needs the complete
// State to delete it, and the header merely declares that type.
ScreenCapture::ScreenCapture(ScreenCapture&&) noexcept = default;
ScreenCapture& ScreenCapture::operator=(ScreenCapture&&) noexcept = default;
ScreenCapture::~ScreenCapture() = default;

std::expected<ScreenCapture, std::string> ScreenCapture::open() {
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay(nullptr);
    if (!state->display) {
        return std::unexpected("the display could not be opened (is DISPLAY set?)");
    }
    if (!XShmQueryExtension(state->display)) {
        return std::unexpected("the X server does not share memory (MIT-SHM)");
    }
    int screen = DefaultScreen(state->display);
    Visual* visual = DefaultVisual(state->display, screen);
    // With these masks a pixel value already is 0xRRGGBB, so paint_desktop() and capture() need no
    // colour conversion.
    if (DefaultDepth(state->display, screen) != 24 || visual->red_mask != 0xff0000 ||
        visual->green_mask != 0xff00 || visual->blue_mask != 0xff) {
        return std::unexpected("the screen is not 24-bit true colour");
    }
    // A window may go away between its map event and our questions about it; Xlib's default
    // handler would end the probe for that. A failed request answers false instead.
    XSetErrorHandler(+[](Display*, XErrorEvent*) -> int { return 0; });
    state->root = RootWindow(state->display, screen);
    // Makes the server report children of the root being mapped, which is what
    // take_mapped_window() waits for.
    XSelectInput(state->display, state->root, SubstructureNotifyMask);
    // Waits until the server has handled the subscription, so a program started after open()
    // cannot map its window unnoticed. False keeps events already queued.
    XSync(state->display, False);
    return ScreenCapture(std::move(state));
}

Rect ScreenCapture::screen() const {
    int screen = DefaultScreen(m_state->display);
    return {0, 0, DisplayWidth(m_state->display, screen), DisplayHeight(m_state->display, screen)};
}

void ScreenCapture::paint_desktop(std::uint32_t colour) {
    XSetWindowBackground(m_state->display, m_state->root, colour);
    XClearWindow(m_state->display, m_state->root);
    // Without this wait, a capture made right afterwards could still show the old background.
    XSync(m_state->display, False);
}

std::optional<Rect> ScreenCapture::take_mapped_window() {
    std::optional<Rect> found;
    while (XPending(m_state->display) > 0) {
        XEvent event;
        XNextEvent(m_state->display, &event);
        // Once a window is found the loop goes on emptying the queue, so later map events in the
        // same batch are dropped and do not turn up in the next call.
        if (event.type != MapNotify || event.xmap.override_redirect || found) {
            continue;
        }
        XWindowAttributes attributes;
        // The map event carries no size, so the server is asked; the answer is the geometry at
        // this moment, not at mapping time.
        if (XGetWindowAttributes(m_state->display, event.xmap.window, &attributes) &&
            attributes.width >= 100 && attributes.height >= 100) {
            found = Rect{attributes.x, attributes.y, attributes.width, attributes.height};
        }
    }
    return found;
}

std::expected<Frame, std::string> ScreenCapture::capture(const Rect& area) {
    State& state = *m_state;
    // Rebuilds the image when the size changes and otherwise reuses it. Capturing a 1920 by 1080
    // screen and then an 800 by 600 window repeatedly builds two images in all.
    if ((!state.image || state.image->width != area.width || state.image->height != area.height) &&
        !state.make_image(area.width, area.height)) {
        return std::unexpected("no shared-memory image of the window's size could be made");
    }
    if (!XShmGetImage(state.display, state.root, state.image, area.x, area.y, AllPlanes)) {
        return std::unexpected("the screen could not be read");
    }
    // The pixels are copied out because the next capture of the same size overwrites the shared
    // segment.
    Frame frame{area.width, area.height, {}};
    frame.pixels.resize(static_cast<std::size_t>(area.width) * area.height);
    for (int y = 0; y < area.height; ++y) {
        // Rows are found by bytes_per_line, not by width, since the server's format may pad them.
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            state.image->data + static_cast<std::size_t>(y) * state.image->bytes_per_line);
        for (int x = 0; x < area.width; ++x) {
            // Clears the unused top byte, so that frames compare equal when their colours do.
            frame.pixels[static_cast<std::size_t>(y) * area.width + x] = row[x] & 0xffffff;
        }
    }
    return frame;
}

} // namespace velmora::probe
