/*
 * Runs the scene cycle through hook pointers. Each pass shows the title and loads the shared
 * pictures, then starts at the scene the stored mode names. From there it goes base phase, area
 * map, then the field or straight to the turn step, and back to base phase, until a scene sets the
 * return-to-title flag. Any hook returning -1 ends everything with -1.
 */
#include "engine/app/game_loop.h"

#include <cstdio>

#include "engine/app/runtime.h"

GameLoopHooks gameLoopHooks;

namespace {

void ReportMissingHook(const std::string& name, const char* what) {
    std::fprintf(stderr, "morvelgrisk3: %s cannot run: the game has not set %s\n", what, name.c_str());
}

// True when a scene has asked to go back to the title.
bool ReturnToTitleRequested() {
    return (sessionFlags & kSessionReturnToTitle) != 0;
}

} // namespace

std::vector<std::string> MissingGameLoopHooks(const GameLoopHooks& h) {
    std::vector<std::string> missing;
    auto need = [&](bool set, const char* name) {
        if (!set) missing.push_back(std::string("gameLoopHooks.") + name);
    };
    need(h.runTitle, "runTitle");
    need(h.loadCommonPictures, "loadCommonPictures");
    need(h.runBasePhase, "runBasePhase");
    need(h.runAreaMap, "runAreaMap");
    need(h.runFieldBattle, "runFieldBattle");
    need(h.sceneMode, "sceneMode");
    need(h.areaMapResult, "areaMapResult");
    need(h.turnNumber, "turnNumber");
    need(h.setTurnNumber, "setTurnNumber");
    need(h.setResumeBit, "setResumeBit");
    return missing;
}

int32_t StoredSceneMode() {
    if (!gameLoopHooks.sceneMode) {
        ReportMissingHook("gameLoopHooks.sceneMode", "the scene data");
        return -1;
    }
    return gameLoopHooks.sceneMode();
}

int RunGameLoop() {
    return RunGameLoop(gameLoopHooks);
}

// Every hook is checked before the title runs, so a partly filled set never starts a scene.
int RunGameLoop(const GameLoopHooks& h) {
    const std::vector<std::string> missing = MissingGameLoopHooks(h);
    if (!missing.empty()) {
        for (const std::string& name : missing)
            ReportMissingHook(name, "the scene cycle");
        return -1;
    }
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
        // kSceneHub starts at the field with hub 1; any other value, the title and base phase
        // included, starts at the base phase.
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
                    // A field reached from the area map is never a hub; hub 1 comes only from the
                    // stored mode.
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
                // A turn of 0xFFFFFFFF stays as it is rather than wrapping to 0.
                if (t != 0xFFFFFFFFu) h.setTurnNumber(t + 1);
                setResume(0);
                step = Step::BasePhase;
                break;
            }
            case Step::Title:
                break;
            }
        }
        // Cleared before the next title, or the first scene of the next pass would end that pass
        // at once.
        sessionFlags &= ~kSessionReturnToTitle;
    }
}
