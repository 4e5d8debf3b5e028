// The real window: the game under a virtual X server (xvfb-run), its start-up question answered
// through X, the screen read back from the X server and compared at a few pixels with the
// headless run's F8 shot.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "game_run.h"

using namespace gamerun;

namespace {

bool OnPath(const char* tool) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= p.size()) {
        const size_t end = p.find(':', start);
        const std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && ::access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

// Children lead process groups of their own, so everything they start is ended with them.
SpawnOptions OwnGroup() {
    SpawnOptions o;
    o.ownGroup = true;
    return o;
}

// The few Xlib calls the test needs, taken from the shared library at run time.
struct XCalls {
    void* lib = nullptr;
    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    Status (*queryTree)(Display*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;
    Status (*getWMName)(Display*, Window, XTextProperty*) = nullptr;
    int (*free)(void*) = nullptr;
    Status (*sendEvent)(Display*, Window, Bool, long, XEvent*) = nullptr;
    KeyCode (*keysymToKeycode)(Display*, KeySym) = nullptr;
    int (*flush)(Display*) = nullptr;
    XErrorHandler (*setErrorHandler)(XErrorHandler) = nullptr;
    XErrorHandler previousHandler = nullptr;

    // A window may close between listing it and reading its title; Xlib's default handler
    // would end the test program on that BadWindow. The calls' own results say enough.
    static int IgnoreError(Display*, XErrorEvent*) { return 0; }

    bool Load() {
        lib = ::dlopen("libX11.so.6", RTLD_NOW);
        if (!lib) return false;
        openDisplay = reinterpret_cast<decltype(openDisplay)>(::dlsym(lib, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<decltype(closeDisplay)>(::dlsym(lib, "XCloseDisplay"));
        queryTree = reinterpret_cast<decltype(queryTree)>(::dlsym(lib, "XQueryTree"));
        getWMName = reinterpret_cast<decltype(getWMName)>(::dlsym(lib, "XGetWMName"));
        free = reinterpret_cast<decltype(free)>(::dlsym(lib, "XFree"));
        sendEvent = reinterpret_cast<decltype(sendEvent)>(::dlsym(lib, "XSendEvent"));
        keysymToKeycode = reinterpret_cast<decltype(keysymToKeycode)>(::dlsym(lib, "XKeysymToKeycode"));
        flush = reinterpret_cast<decltype(flush)>(::dlsym(lib, "XFlush"));
        setErrorHandler = reinterpret_cast<decltype(setErrorHandler)>(::dlsym(lib, "XSetErrorHandler"));
        if (!openDisplay || !closeDisplay || !queryTree || !getWMName || !free || !sendEvent ||
            !keysymToKeycode || !flush || !setErrorHandler)
            return false;
        previousHandler = setErrorHandler(&IgnoreError);
        return true;
    }
    ~XCalls() {
        if (setErrorHandler) setErrorHandler(previousHandler);
        if (lib) ::dlclose(lib);
    }
};

// Finds the top-level window with the given title and presses and releases a key in it.
bool PressKeyInWindow(XCalls& x, Display* d, const char* title, KeySym key) {
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!x.queryTree(d, root, &root, &parent, &children, &count)) return false;
    bool sent = false;
    for (unsigned int i = 0; i < count && !sent; ++i) {
        // The title may be stored as STRING or UTF8_STRING; the bytes of an ASCII title match.
        XTextProperty name{};
        if (x.getWMName(d, children[i], &name) && name.value) {
            if (std::string(reinterpret_cast<const char*>(name.value), name.nitems) == title) {
                XEvent e{};
                e.xkey.display = d;
                e.xkey.window = children[i];
                e.xkey.root = root;
                e.xkey.same_screen = True;
                e.xkey.keycode = x.keysymToKeycode(d, key);
                e.type = KeyPress;
                x.sendEvent(d, children[i], True, KeyPressMask, &e);
                e.type = KeyRelease;
                x.sendEvent(d, children[i], True, KeyReleaseMask, &e);
                x.flush(d);
                sent = true;
            }
            x.free(name.value);
        }
    }
    if (children) x.free(children);
    return sent;
}

// The bright pixels of the title's "- Language -" box in the headless shot: a part of the first
// question that does not pulse and lies away from the pointer.
std::vector<std::pair<int, int>> LanguageBoxPoints(const Picture& headless) {
    std::vector<std::pair<int, int>> points;
    for (int y = 150; y < 196; ++y)
        for (int x = 400; x < 560; ++x)
            if (headless.At(x, y).r > 200 && headless.At(x, y).g > 200) points.emplace_back(x, y);
    return points;
}

// Where the headless picture's box lies on the X screen: every box point matches there.
bool FindTitleScreen(const Picture& p, const Picture& headless,
                     const std::vector<std::pair<int, int>>& points, int* dx, int* dy) {
    if (points.empty()) return false;
    const auto [ax, ay] = points.front();
    const Rgb anchor = headless.At(ax, ay);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            if (!Near(p.At(x, y), anchor, 8)) continue;
            const int ox = x - ax, oy = y - ay;
            bool all = true;
            for (const auto& [px, py] : points) {
                const int sx = px + ox, sy = py + oy;
                if (sx < 0 || sy < 0 || sx >= p.width || sy >= p.height ||
                    !Near(p.At(sx, sy), headless.At(px, py), 8)) {
                    all = false;
                    break;
                }
            }
            if (all) {
                *dx = ox;
                *dy = oy;
                return true;
            }
        }
    return false;
}

} // namespace

TEST(StartupXvfb, RealWindowShowsTheSameTitleScreenAsTheHeadlessRun) {
    if (!OnPath("xvfb-run") || !OnPath("import"))
        GTEST_SKIP() << "xvfb-run or ImageMagick's import is missing";
    XCalls x;
    if (!x.Load()) GTEST_SKIP() << "libX11 is missing";

    // The reference: the headless run's F8 shot of the title's first screen, the language question.
    RunFolder reference;
    const RunResult ref = RunHeadless(reference, "@0 answer no\n@3 key f8 down\n@4 key f8 up\n");
    ASSERT_EQ(ref.status, 0) << ref.err;
    const Picture headless = ReadBmp(reference.path() + "/scr_shot.bmp");
    ASSERT_EQ(headless.width, 960);
    const std::vector<std::pair<int, int>> boxPoints = LanguageBoxPoints(headless);
    ASSERT_GT(boxPoints.size(), 50u) << "the headless shot shows the language question";

    // A virtual X server that stays up while its command sleeps; it tells its display name.
    RunFolder folder;
    const std::string displayFile = folder.path() + "/display";
    const pid_t server = Spawn({"xvfb-run", "-a", "-s", "-screen 0 1280x720x24 -ac", "sh", "-c",
                                "echo \"$DISPLAY\" > '" + displayFile + "'; exec sleep 120"},
                               {}, OwnGroup());
    ASSERT_GT(server, 0);
    std::string display;
    for (int i = 0; i < 400 && display.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream(displayFile) >> display;
    }
    if (display.empty()) {
        EndProcessGroup(server);
        FAIL() << "the virtual X server did not start";
    }

    const pid_t game = Spawn({folder.Exe()}, {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy"}, OwnGroup());
    Display* d = nullptr;
    for (int i = 0; i < 100 && !d; ++i) {
        d = x.openDisplay(display.c_str());
        if (!d) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    bool answered = false;
    for (int i = 0; d && i < 400 && !answered; ++i) {
        answered = PressKeyInWindow(x, d, "MorvelGrisk3 - Window Setting -", XK_Escape);
        if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // Read the screen back until the language question shows (the game needs a moment to start).
    Picture screen;
    int dx = 0, dy = 0;
    bool found = false;
    const std::string shotPath = folder.path() + "/root.ppm";
    for (int i = 0; answered && i < 60 && !found; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const RunResult shot =
            gamerun::Run({"/usr/bin/import", "-display", display, "-window", "root", shotPath}, {}, 30);
        if (shot.status != 0) continue;
        screen = ReadPpm(shotPath);
        found = screen.width > 0 && FindTitleScreen(screen, headless, boxPoints, &dx, &dy);
    }
    const bool opened = d != nullptr;
    if (d) x.closeDisplay(d);
    int gameStatus = 0;
    const bool gameEnded = ::waitpid(game, &gameStatus, WNOHANG) == game;
    EndProcessGroup(game);
    EndProcessGroup(server);

    ASSERT_TRUE(opened) << "cannot open the display " << display;
    ASSERT_TRUE(answered) << "the window question never appeared";
    ASSERT_FALSE(gameEnded) << "the game ended early with status " << gameStatus;
    ASSERT_TRUE(found) << "the language question never appeared on the X screen";
    // The window sits whole on the screen, at the same place every pixel of the image maps to.
    ASSERT_GE(dx, 0);
    ASSERT_GE(dy, 0);
    ASSERT_LE(dx + 960, screen.width);
    ASSERT_LE(dy + 540, screen.height);

    // The box, its lettering and the dark screen around the dialog. The area right and below the
    // screen centre is left out: the X pointer rests there and the game draws its cursor at it.
    std::vector<std::pair<int, int>> points = boxPoints;
    for (const auto& p : {std::pair<int, int>{100, 100}, {900, 500}, {400, 150}, {560, 196}, {300, 450}})
        points.push_back(p);
    for (const auto& [px, py] : points)
        EXPECT_TRUE(Near(screen.At(px + dx, py + dy), headless.At(px, py), 8))
            << "(" << px << ", " << py << "): X " << screen.At(px + dx, py + dy).r << ","
            << screen.At(px + dx, py + dy).g << "," << screen.At(px + dx, py + dy).b << " headless "
            << headless.At(px, py).r << "," << headless.At(px, py).g << "," << headless.At(px, py).b;
}
