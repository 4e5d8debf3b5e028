#include "army/army_setup.h"

#include <cstdint>

#include "army/field/field_setup.h"
#include "army/field/field_workers.h"
#include "army/field_hooks.h"
#include "army/formation.h"
#include "army/game_state.h"
#include "army/platoon_file.h"
#include "army/save_game.h"
#include "army/session_state.h"
#include "engine/app/frame.h"
#include "engine/app/game_loop.h"
#include "engine/app/options.h"
#include "engine/ui/text_entry.h"
#include "engine/app/mouse_cursor.h"
#include "engine/app/startup.h"
#include "engine/platform/platform.h"
#include "engine/render/pf_font.h"
#include "engine/render/render_tables.h"
#include "engine/app/runtime.h"
#include "engine/data/sjis.h"
#include "engine/sound/sound.h"

namespace {

// Names are cut to the pixel width of the font they will be drawn in.
void FitToFont(char* dst, size_t cap, const char* src, int width, int font) {
    CopyTextSjis(dst, cap, src);
    pfFonts[font == 1 ? 1 : 0].TruncateToWidth(dst, cap, width);
}

uint32_t SquadStrength(int node) {
    const int force = SumSquadForce(node);
    return force > 0 ? static_cast<uint32_t>(force) : 0;
}

// Run when the colour tables are built at start-up: a fresh session with the play clock
// starting now and the pointer cursor.
int StartSession() {
    sessionFlags = 0;
    playClockRef = GetMilliseconds();
    cursorShape = 2;
    return 0;
}

// The scene cycle's view of the campaign: the scene and the turn live in the game state, so a
// loaded save resumes where it was made; the resume bit and the area map's result in the
// session's run-time words.
int32_t StoredScene() {
    return gameState.sceneMode;
}
void StoreScene(int32_t mode) {
    gameState.sceneMode = static_cast<uint8_t>(mode);
}
int32_t AreaMapResult() {
    return areaMapResult;
}
uint32_t TurnNumber() {
    return gameState.turnNumber;
}
void SetTurnNumber(uint32_t turn) {
    gameState.turnNumber = turn;
}
void SetResumeBit(int on) {
    if (on)
        campaignFlags |= kCampaignResume;
    else
        campaignFlags &= ~kCampaignResume;
}
void ClearSceneCommand() {
    sceneCommand = -1;
}

} // namespace

int SaveAfterTextEntry() {
    const int r = SaveGame(CurrentSlot() + 1);
    if (r != 0) MarkUnsaved();
    return r;
}

void InstallArmyHooks() {
    AddRenderStartupStep(StartSession);
    fieldHooks.fitText = FitToFont;
    SetSquadStrengthHook(SquadStrength);
    BindCurrentMusic(&gameState.currentMusic);

    gameLoopHooks.sceneMode = StoredScene;
    gameLoopHooks.areaMapResult = AreaMapResult;
    gameLoopHooks.turnNumber = TurnNumber;
    gameLoopHooks.setTurnNumber = SetTurnNumber;
    gameLoopHooks.setResumeBit = SetResumeBit;
    startupHooks.setSceneMode = StoreScene;
    startupHooks.stopFieldWorkers = StopFieldWorkers;
    frameHooks.clearSceneCommand = ClearSceneCommand;
    textEntrySaveHook = SaveAfterTextEntry;
    // The battle field's own start-up steps and hooks.
    InstallFieldHooks();
}
