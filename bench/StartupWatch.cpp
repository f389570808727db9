// Starts a program and prints, in milliseconds, how long it took until it mapped a top-level
// window of at least the given size on the X display (windows smaller than that, such as the
// toolkit's helpers, do not count); then ends the program.
// Usage: startup_watch <min-width> <min-height> <program> [arguments...]
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kTimeoutMs = 60000;

using Clock = std::chrono::steady_clock;

// Whether the window just mapped is a shown top-level window of at least the size asked for.
bool isShownWindow(Display* display, Window window, int minWidth, int minHeight) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    return attributes.map_state == IsViewable && attributes.width >= minWidth && attributes.height >= minHeight;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <min-width> <min-height> <program> [arguments...]\n", argv[0]);
        return 2;
    }
    const int minWidth = std::atoi(argv[1]);
    const int minHeight = std::atoi(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    // Every window mapped on the root (no window manager runs on the virtual display).
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[3], argv + 3);
        std::perror("execvp");
        _exit(127);
    }
    if (child < 0) {
        std::perror("fork");
        return 2;
    }

    double shownMs = -1;
    pollfd wait{ConnectionNumber(display), POLLIN, 0};
    while (shownMs < 0) {
        while (XPending(display) > 0 && shownMs < 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect &&
                isShownWindow(display, event.xmap.window, minWidth, minHeight))
                shownMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        if (shownMs >= 0)
            break;
        const int left = kTimeoutMs - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          Clock::now() - start)
                                          .count());
        int status = 0;
        if (left <= 0 || waitpid(child, &status, WNOHANG) == child)
            break;
        poll(&wait, 1, 100);
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    if (shownMs < 0) {
        std::fprintf(stderr, "%s showed no window\n", argv[3]);
        return 1;
    }
    std::printf("%.1f\n", shownMs);
    return 0;
}
