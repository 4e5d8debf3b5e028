#include "engine/app/game_loop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/app/frame.h"
#include "engine/app/input.h"
#include "engine/render/pf_font.h"
#include "engine/render/screen_image.h"
#include "engine/app/runtime.h"

GameLoopHooks gameLoopHooks;

namespace {

// Stand-in state while the game state is not linked in.
int32_t fallbackSceneMode = 0;
uint32_t fallbackTurn = 0;
uint32_t fallbackResume = 0;

int PlaceholderTitle() {
    return RunPlaceholderScene("title");
}
int PlaceholderCommonPictures() {
    return 0;
}
int PlaceholderBasePhase(int) {
    return RunPlaceholderScene("base phase");
}
int PlaceholderAreaMap() {
    return RunPlaceholderScene("area map");
}
int PlaceholderFieldBattle(int) {
    return RunPlaceholderScene("battle field");
}
int32_t FallbackSceneMode() {
    return fallbackSceneMode;
}
int32_t FallbackAreaMapResult() {
    return kAreaMapBackToBase;
}
uint32_t FallbackTurn() {
    return fallbackTurn;
}
void FallbackSetTurn(uint32_t t) {
    fallbackTurn = t;
}
void FallbackResume(int on) {
    fallbackResume = on ? 1 : 0;
}

GameLoopHooks Complete(const GameLoopHooks& h) {
    GameLoopHooks r = h;
    if (!r.runTitle) r.runTitle = PlaceholderTitle;
    if (!r.loadCommonPictures) r.loadCommonPictures = PlaceholderCommonPictures;
    if (!r.runBasePhase) r.runBasePhase = PlaceholderBasePhase;
    if (!r.runAreaMap) r.runAreaMap = PlaceholderAreaMap;
    if (!r.runFieldBattle) r.runFieldBattle = PlaceholderFieldBattle;
    if (!r.sceneMode) r.sceneMode = FallbackSceneMode;
    if (!r.areaMapResult) r.areaMapResult = FallbackAreaMapResult;
    if (!r.turnNumber) r.turnNumber = FallbackTurn;
    if (!r.setTurnNumber) r.setTurnNumber = FallbackSetTurn;
    if (!r.setResumeBit) r.setResumeBit = FallbackResume;
    return r;
}

// Takes the return-to-title bit: true (and the bit cleared) when a scene set it.
bool ReturnToTitleRequested() {
    return (sessionFlags & kSessionReturnToTitle) != 0;
}

} // namespace

int RunGameLoop() {
    return RunGameLoop(gameLoopHooks);
}

int RunGameLoop(const GameLoopHooks& hooks) {
    const GameLoopHooks h = Complete(hooks);
    enum class Step { Title, BasePhase, AreaMap, Field, Turn };
    for (;;) {
        if (h.runTitle() == -1) return -1;
        if (h.loadCommonPictures() == -1) return -1;

        int resume = 1;
        auto setResume = [&](int on) {
            resume = on;
            h.setResumeBit(on);
        };
        setResume(1);
        Step step = Step::BasePhase;
        int hub = 0;
        switch (h.sceneMode()) {
        case kSceneAreaMap:
            step = Step::AreaMap;
            break;
        case kSceneField:
            step = Step::Field;
            break;
        case kSceneHub:
            step = Step::Field;
            hub = 1;
            break;
        default:
            break;
        }

        while (step != Step::Title) {
            switch (step) {
            case Step::BasePhase:
                if (h.runBasePhase(resume) == -1) return -1;
                setResume(0);
                step = ReturnToTitleRequested() ? Step::Title : Step::AreaMap;
                break;
            case Step::AreaMap:
                if (h.runAreaMap() == -1) return -1;
                setResume(0);
                if (ReturnToTitleRequested())
                    step = Step::Title;
                else if (h.areaMapResult() == kAreaMapStageChosen) {
                    step = Step::Field;
                    hub = 0;
                } else
                    step = Step::Turn;
                break;
            case Step::Field:
                if (h.runFieldBattle(hub) == -1) return -1;
                setResume(0);
                step = ReturnToTitleRequested() ? Step::Title : Step::Turn;
                break;
            case Step::Turn: {
                uint32_t t = h.turnNumber();
                if (t != 0xFFFFFFFFu) h.setTurnNumber(t + 1);
                setResume(0);
                step = Step::BasePhase;
                break;
            }
            case Step::Title:
                break;
            }
        }
        sessionFlags &= ~kSessionReturnToTitle;
    }
}

int RunPlaceholderScene(const char* name) {
    std::fprintf(stderr, "morvelgrisk3: the %s scene is not built yet (Enter, Esc or a click goes on)\n",
                 name);
    // A dark blue screen with a band saying which scene would run here.
    const uint16_t background = 0x0008, band = 0x3def;
    for (uint16_t& p : screenPixels)
        p = background;
    const int bandWidth = std::min(120 + int(std::strlen(name)) * 24, kScreenWidth);
    for (int y = 250; y < 290; ++y)
        for (int x = 480 - bandWidth / 2; x < 480 + bandWidth / 2; ++x)
            screenPixels[y * kScreenWidth + x] = band;
    char caption[160];
    std::snprintf(caption, sizeof caption, "The %s scene is not built yet", name);
    DrawShadowText(screenView, screenView, 480, 262, caption, -1, 1);
    return RunFrameLoop(
               [](int frame) {
                   if (frame > 0 && (inputState.pressedInput & (kInEnter | kInEsc | kInClick))) return 1;
                   return 0;
               },
               30) == -1
               ? -1
               : 0;
}
