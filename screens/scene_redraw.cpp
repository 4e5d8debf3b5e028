/*
 * Redraws the current scene behind menus and dialogs, and runs the menu tabs, all through hooks in
 * sceneRedrawHooks. Scene-specific code fills in those hooks, and any hook left unset is skipped.
 * gameState.sceneMode chooses which hook draws or which menu runs. The title scene copies
 * backdropView instead of calling a hook. The file also keeps the base screen's button table:
 * SetBaseMenuStates sets each button's state from the base menu's inputs and installs the table as
 * the active button set.
 */
#include "screens/scene_redraw.h"

#include <algorithm>
#include <cstring>

#include "army/game_state.h"
#include "engine/app/frame.h"
#include "engine/app/game_loop.h"
#include "engine/render/alpha_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/screen_image.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"

// Filled in by the scenes' code; MissingSceneRedrawHooks lists the ones that are still unset.
SceneRedrawHooks sceneRedrawHooks;
// The picture the title scene redraws from; without pixels, CopyBackdrop leaves the target as it
// was.
SurfaceView backdropView;

namespace {

constexpr int kMenuSound = 22;

void SetState(int index, uint8_t state) {
    baseButtons[index].state = state;
}

void SetAll(uint8_t state) {
    for (int i = 0; i < kBaseButtonCount; ++i)
        SetState(i, state);
}

void CopyBackdrop(const SurfaceView& target) {
    if (!backdropView.pixels || !target.pixels || backdropView.width <= 0) return;
    // Rows are limited by the screen, the backdrop, and the target's height when it gives one.
    // Columns are limited the same way, so a 640-wide backdrop fills only 640 columns of a wider
    // target. Each row steps by its own surface's width.
    const int rows = std::min(kScreenHeight, target.height > 0 ? std::min(target.height, backdropView.height)
                                                               : backdropView.height);
    const int cols = std::min({kScreenWidth, target.width, backdropView.width});
    for (int y = 0; y < rows; ++y)
        std::memmove(target.pixels + size_t(y) * target.width,
                     backdropView.pixels + size_t(y) * backdropView.width, size_t(cols) * sizeof(uint16_t));
}

} // namespace

// Entries are indexed by button number, and SetBaseMenuStates changes buttons 2, 8, 10 and 11 by
// number. The extra empty entry after kBaseButtonCount ends the table.
ButtonEntry baseButtons[kBaseButtonCount + 1] = {
    UsableEntry(796, 27, 116, 35),
    UsableEntry(676, 27, 116, 35),
    UsableEntry(713, 62, 163, 35),
    UsableEntry(49, 29, 176, 51),
    UsableEntry(27, 96, 229, 81),
    UsableEntry(5, 177, 229, 83),
    UsableEntry(0, 261, 226, 80),
    UsableEntry(6, 341, 229, 80),
    UsableEntry(48, 266, 172, 42),
    UsableEntry(48, 462, 172, 42),
    UsableEntry(58, 360, 174, 46),
    UsableEntry(54, 360, 178, 46),
    ButtonEntry{},
};

const char* const* MissingSceneRedrawHooks(int* count) {
    // The returned array is static and is rewritten on each call; its first *count entries name
    // the unset hooks in check order.
    static const char* names[20];
    int n = 0;
    const SceneRedrawHooks& h = sceneRedrawHooks;
    auto check = [&](bool set, const char* name) {
        if (!set) names[n++] = name;
    };
    check(h.drawBasePhase, "drawBasePhase");
    check(h.drawAreaMap, "drawAreaMap");
    check(h.drawFieldScreen, "drawFieldScreen");
    check(h.drawHub, "drawHub");
    check(h.refreshBasePhaseHud, "refreshBasePhaseHud");
    check(h.refreshAreaMapHud, "refreshAreaMapHud");
    check(h.buildFieldHud, "buildFieldHud");
    check(h.refreshHubHud, "refreshHubHud");
    check(h.runSettings, "runSettings");
    check(h.runFieldPauseMenu, "runFieldPauseMenu");
    check(h.runHubHelpMenu, "runHubHelpMenu");
    check(h.runHelpMenu, "runHelpMenu");
    check(h.chooseListSortOrder, "chooseListSortOrder");
    check(h.runBaseListTab, "runBaseListTab");
    check(h.runMonsterInfoMenu, "runMonsterInfoMenu");
    check(h.runRecordsScreen, "runRecordsScreen");
    check(h.controlledHeroHp, "controlledHeroHp");
    check(h.baseMenuInputs, "baseMenuInputs");
    if (count) *count = n;
    return names;
}

void RefreshSceneHud() {
    const SceneRedrawHooks& h = sceneRedrawHooks;
    switch (gameState.sceneMode) {
    case kSceneBasePhase:
        // The base phase refreshes into workSurface, unlike the other scenes, whose HUD refresh
        // takes no surface.
        if (h.refreshBasePhaseHud) h.refreshBasePhaseHud(workSurface, 0);
        break;
    case kSceneAreaMap:
        if (h.refreshAreaMapHud) h.refreshAreaMapHud();
        break;
    case kSceneField:
        if (h.buildFieldHud) h.buildFieldHud();
        break;
    case kSceneHub:
        if (h.refreshHubHud) h.refreshHubHud();
        break;
    default:
        break;
    }
}

void DimScene(int shade, bool darkenFirst, int refreshHud) {
    DrawSceneBackground(screenView, refreshHud);
    // darkenFirst chooses whether the shade is applied before or after the blur.
    if (darkenFirst) ApplyShadeTable(screenView, shade);
    BlurRect(screenView, 2, 0, 0, screenView.width, screenView.height);
    if (!darkenFirst) ApplyShadeTable(screenView, shade);
}

void DrawSceneBackground(const SurfaceView& target, int refreshHud) {
    const SceneRedrawHooks& h = sceneRedrawHooks;
    // The title scene always redraws from the backdrop and ignores refreshHud.
    if (gameState.sceneMode == kSceneTitle) {
        CopyBackdrop(target);
        return;
    }
    if (refreshHud) RefreshSceneHud();
    switch (gameState.sceneMode) {
    case kSceneBasePhase:
        if (h.drawBasePhase) h.drawBasePhase(target, 1, 0, 1);
        break;
    case kSceneAreaMap:
        if (h.drawAreaMap) h.drawAreaMap(target, 1);
        break;
    case kSceneField:
        if (h.drawFieldScreen) h.drawFieldScreen(target, 1);
        break;
    case kSceneHub:
        if (h.drawHub) h.drawHub(target);
        break;
    default: // the battle result's popups draw over the picture already there
        break;
    }
}

int RunMenuTab(int tab) {
    const SceneRedrawHooks& h = sceneRedrawHooks;
    const int scene = gameState.sceneMode;
    // No menu opens while the hero the player controls is down.
    if (scene == kSceneField && (!h.controlledHeroHp || h.controlledHeroHp() <= 0)) return 0;
    switch (tab) {
    case 0:
        PlayUiSound(kMenuSound);
        DrawSceneBackground(screenView, 0);
        BlurRect(screenView, 2, 0, 0, kScreenWidth, kScreenHeight);
        if (h.runSettings && h.runSettings(0) == -1) return -1;
        DrawSceneBackground(screenView, 0); // changed options show at once
        break;
    case 1:
        // In the field and the hub the tab's own menu result is returned directly, with no
        // EndFrame.
        if (scene == kSceneField) return h.runFieldPauseMenu ? h.runFieldPauseMenu() : 0;
        if (scene == kSceneHub) return h.runHubHelpMenu ? h.runHubHelpMenu() : 0;
        PlayUiSound(kMenuSound);
        DrawSceneBackground(screenView, 0);
        if (h.runHelpMenu) {
            const int r = h.runHelpMenu();
            if (r == -1) return -1;
            // A help menu result of 1 is passed up as 2.
            if (r == 1) return 2;
        }
        break;
    case 2: {
        // The list tab never makes a scene leave.
        int r = 0;
        if (scene == kSceneAreaMap || scene == kSceneHub) {
            if (h.chooseListSortOrder) r = h.chooseListSortOrder();
        } else if (scene == kSceneBasePhase || scene == kSceneField) {
            if (h.runBaseListTab) r = h.runBaseListTab();
        }
        if (r == -1) return -1;
        break;
    }
    case 3:
        if (scene == kSceneField) {
            if (h.runMonsterInfoMenu && h.runMonsterInfoMenu() == -1) return -1;
        } else {
            if (h.runRecordsScreen && h.runRecordsScreen() == -1) return -1;
            PlayUiSound(kMenuSound);
            // The HUD is refreshed here because the records screen may have changed what it shows.
            DrawSceneBackground(screenView, 1); // the records screen may have given rewards
        }
        break;
    default:
        break;
    }
    // After every other path one frame is ended, so the tab returns 0, or -1 when the window is
    // closing.
    return EndFrame(1) == -1 ? -1 : 0;
}

bool IsLateGame() {
    // Turn 20 or later counts, as does any value in the low four bits of sealCount; 0x10 alone
    // does not.
    return gameState.turnNumber > 19 || (gameState.sealCount & 0x0f) > 0;
}

void SetBaseMenuStates(const BaseMenuInputs& in) {
    // For any other subView the buttons keep their earlier states, apart from the changes after
    // this switch.
    switch (in.subView) {
    case 0:
        SetAll(kButtonNormal);
        SetState(2, in.panelTab >= 4 && in.panelTab <= 7 ? kButtonNormal : kButtonDisabled);
        SetState(8, kButtonDisabled);
        break;
    case 2:
        SetAll(kButtonDisabled);
        SetState(8, kButtonNormal);
        SetState(2, in.listKind >= 2 && in.listKind <= 5 ? kButtonNormal : kButtonDisabled);
        break;
    case 4:
        SetAll(kButtonNormal);
        SetState(2, kButtonDisabled);
        SetState(8, kButtonDisabled);
        break;
    default:
        break;
    }
    // Buttons 10 and 11 start disabled in every case; only the compare and late-game checks below
    // turn them on.
    SetState(10, kButtonDisabled);
    SetState(11, kButtonDisabled);
    const bool compare = (in.flags & kArmyFlagItemCompare) != 0;
    const bool late = IsLateGame();
    if (compare) {
        SetState(2, kButtonDisabled);
        if (late) SetState(10, kButtonNormal);
    }
    if ((in.listKind == 4 || in.listKind == 5) && !compare && late) SetState(11, kButtonNormal);
    // The terminator is reset, and the hover and key selection are cleared, so no stale highlight
    // carries over to the new states.
    baseButtons[kBaseButtonCount] = ButtonEntry{};
    activeButtons.entries = baseButtons;
    activeButtons.hovered = -1;
    activeButtons.keyIndex = -1;
    activeButtons.state = kSetIdle;
    hoveredButtonIndex = -1;
}

void SetBaseMenuStates() {
    // When the hook is unset, default inputs are used.
    SetBaseMenuStates(sceneRedrawHooks.baseMenuInputs ? sceneRedrawHooks.baseMenuInputs() : BaseMenuInputs{});
}

void DrawValuePair(const SurfaceView& view, int x, int a, int b) {
    // The two numbers are drawn at a fixed height on either side of x, with the slash at x − 8,
    // six pixels lower.
    DrawNumber(view, view, x - 6, 94, a, 15, 2);
    DrawNumber(view, view, x + 5, 94, b, 14, 0);
    DrawAlphaText(view, view, x - 8, 100, "/", 4);
}
