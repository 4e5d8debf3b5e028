/*
 * Carries out the player's field commands. SetupFieldHudButtons makes the 21-entry button table
 * the active set. FieldCommandFromKeys turns newly pressed keys into a command number.
 * RunFieldCommand executes a command and returns -1 to quit, 0 to stay, 1 to leave or 2 to end the
 * frame's ticks. The menu tabs and the squad comparison go through fieldCommandHooks, and an unset
 * hook is treated as a plain stay. The go-on command and the pause menu both end in the leave
 * prompt or in the route choice.
 */
#include "army/field/field_commands.h"

#include "army/field/field_state.h"
#include "army/field/field_tick.h"
#include "army/game_tables.h"
#include "army/terrain/field_grid.h"
#include "engine/app/clocks.h"
#include "army/field/hero_control.h"
#include "army/session_state.h"
#include "engine/app/frame.h"
#include "engine/app/image_globals.h"
#include "engine/data/text_lines.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "engine/sound/sound.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/message_box.h"
#include "engine/ui/scene_behind.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"

namespace {

// langText entries for the pause menu's two choices; help pages 709..713 are the pages its help
// entry shows.
constexpr int kLeaveText = 619;
constexpr int kHelpText = 620;
constexpr int kFirstHelpPage = 709;
constexpr int kLastHelpPage = 713;

// The go-on command of an area that is over: the leave prompt after the stage's last area, else
// the route choice; refused while a hero is down in an area that is not the last.
int GoOn() {
    const CChr* h1 = GetSideHero(0);
    const CChr* h2 = GetSideHero(1);
    const bool bothUp = h1 && h2 && h1->hp > 0 && h2->hp > 0;
    const bool lastArea = gameState.areaNumber >= GetStage(gameState.currentStage).areaCount;
    const bool over = (fieldState.flags & kFieldAreaOver) != 0;
    // Passes either when the area is over and is the stage's last, or when both heroes are up.
    if (!(over && lastArea) && !bothUp) return 0;
    int r = 0;
    if (lastArea) {
        r = LeaveFieldPrompt(0);
        ResetFpsMeter();
        if (r < 0) return -1;
        return r == 1 ? 1 : 2;
    }
    r = AskNextAreaRoute(0);
    ResetFpsMeter();
    if (r < 0) return -1;
    return (fieldState.flags & kFieldHubLeave) ? 1 : 2;
}

} // namespace

// The 21 entries by command number, and the end entry.
ButtonEntry fieldHudButtons[kFieldHudButtonCount + 1] = {
    UsableEntry(796, 27, 116, 35, 0),  UsableEntry(676, 27, 116, 35, 1),
    UsableEntry(713, 62, 163, 35, 2),  UsableEntry(49, 29, 176, 51, 3),
    UsableEntry(246, 32, 421, 53, 4),  UsableEntry(679, 66, 232, 24, 5),
    UsableEntry(412, 472, 136, 34, 6), UsableEntry(640, 472, 116, 35, 7),
    UsableEntry(203, 472, 116, 35, 8), UsableEntry(0, 0, 10, 10, 9),
    UsableEntry(0, 0, 10, 10, 10),     UsableEntry(0, 0, 10, 10, 11),
    UsableEntry(0, 0, 10, 10, 12),     UsableEntry(0, 0, 10, 10, 13),
    UsableEntry(0, 0, 10, 10, 14),     UsableEntry(0, 0, 10, 10, 15),
    UsableEntry(0, 0, 10, 10, 16),     UsableEntry(0, 0, 10, 10, 17),
    UsableEntry(0, 0, 10, 10, 18),     UsableEntry(385, 91, 190, 32, 19),
    UsableEntry(32, 473, 150, 39, 20), ButtonEntry{},
};

// Both hooks start null; RunFieldCommand checks each one before calling it.
FieldCommandHooks fieldCommandHooks;

// Writes the names of unset hooks into names, never more than cap of them, and returns how many it
// wrote; with a cap of 0 it returns 0 even when hooks are missing.
int MissingFieldCommandHooks(const char** names, int cap) {
    int n = 0;
    auto check = [&](bool set, const char* name) {
        if (!set && n < cap) names[n++] = name;
    };
    check(fieldCommandHooks.runMenuTab != nullptr, "fieldCommandHooks.runMenuTab");
    check(fieldCommandHooks.showSquadComparison != nullptr, "fieldCommandHooks.showSquadComparison");
    return n;
}

void SetupFieldHudButtons() {
    // Only HUD mode 0 resets every entry. In it the list tab is always disabled and go-on stays
    // disabled until the results are shown; other modes keep the entries' earlier states.
    if (fieldState.hudMode == 0) {
        for (int i = 0; i < kFieldHudButtonCount; ++i)
            fieldHudButtons[i].state = kButtonNormal;
        fieldHudButtons[kCommandListTab].state = kButtonDisabled;
        if (!(fieldState.flags & kFieldResultsShown)) fieldHudButtons[kCommandGoOn].state = kButtonDisabled;
    }
    // These two are applied in every mode: no auto control in a versus battle, and entry 20 is
    // never usable.
    if (IsVersusBattle()) fieldHudButtons[kCommandAutoControl].state = kButtonDisabled;
    fieldHudButtons[kCommandUnused].state = kButtonDisabled;
    activeButtons.entries = fieldHudButtons;
    // Hover, key focus and the scene command are cleared, so no command is left over from the
    // screen before.
    activeButtons.hovered = -1;
    activeButtons.keyIndex = -1;
    activeButtons.state = kSetIdle;
    hoveredButtonIndex = -1;
    sceneCommand = -1;
}

int FieldCommandFromKeys(const InputState& in) {
    // The first matching check wins: Tab with Esc gives settings, and Enter counts only once the
    // area is over.
    const uint32_t k = in.pressedInput;
    if (k & kInTab) return kCommandSettings;
    if ((k & kInEnter) && (fieldState.flags & kFieldAreaOver)) return kCommandGoOn;
    if (k & kInEsc) return kCommandPauseMenu;
    if (k & (kInRightClick | kInSpace | kInX)) return kCommandSwitchHero;
    if (k & kInD) return kCommandMonsterInfo;
    if (k & kInZ) return kCommandAutoControl;
    // The wheel orders the controlled hero's squad: hero 1's order while bit 0 of fieldControl is
    // clear, hero 2's otherwise. A and S are read only when the wheel has not moved.
    if (in.wheel != 0) return (gameState.fieldControl & 1) == 0 ? kCommandHero1Order : kCommandHero2Order;
    if (k & kInA) return kCommandHero2Order;
    if (k & kInS) return kCommandHero1Order;
    return -1;
}

int RunFieldCommand(int command) {
    int result = 0;
    switch (command) {
    case kCommandSettings:
    case kCommandPauseMenu:
    case kCommandListTab:
    case kCommandMonsterInfo: {
        const int r = fieldCommandHooks.runMenuTab ? fieldCommandHooks.runMenuTab(command) : 0;
        // The tab's answer is mapped: -1 quits, 1 or 2 leaves the field, and anything else,
        // including 0 from a stay or a missing hook, ends this frame's ticks (2).
        return r < 0 ? -1 : r == 1 || r == 2 ? 1 : 2;
    }
    case kCommandCompareSquads:
        if (fieldCommandHooks.showSquadComparison && fieldCommandHooks.showSquadComparison() < 0) return -1;
        break;
    case kCommandAutoControl:
        // In a versus battle only a sound plays; otherwise bit 1 of fieldControl flips, with sound
        // 25 when it turns on and 5 when it turns off.
        if (IsVersusBattle()) {
            PlaySoundSlot(2);
        } else {
            gameState.fieldControl ^= 2;
            PlaySoundSlot((gameState.fieldControl & 2) ? 25 : 5);
        }
        break;
    case kCommandSwitchHero:
        SwitchHero();
        // Returns before the hover and scene command below are cleared.
        return 2;
    case kCommandHero1Order:
        ToggleSquadOrder(1);
        break;
    case kCommandHero2Order:
        ToggleSquadOrder(2);
        break;
    case kCommandGoOn:
        result = GoOn();
        // A non-zero answer returns at once, leaving hover and scene command as they are.
        if (result != 0) return result;
        break;
    default:
        break; // 9-18 do nothing
    }
    // Every command that reaches the end clears the hover and the chosen command, so the same
    // command does not run again next tick.
    ClearButtonHover(activeButtons);
    sceneCommand = -1;
    return result;
}

int DrawPauseMenuIcon(const SurfaceView& view, int entry, int x, int y) {
    // Entry 0 gets icon 17, entry 1 icon 8, and each row is 8 pixels taller.
    if (entry == 0)
        sysImage.Draw(view, view, x + 4, y + 2, 17);
    else if (entry == 1)
        sysImage.Draw(view, view, x + 10, y + 8, 8);
    return 8;
}

int RunFieldPauseMenu() {
    const bool firstStageUncleared =
        gameState.currentStage == 1 && !(gameState.stageProgress[1].flags & kStageCleared);
    const bool versusRunning = IsVersusBattle() && !(fieldState.flags & kFieldAreaOver);
    // Bit 0 disables the leave entry: on stage 1 before it is cleared, and while a versus battle
    // is still running.
    const uint32_t disabled = firstStageUncleared || versusRunning ? 1u : 0u;
    const char* texts[2];
    for (;;) {
        PlayUiSound(21);
        {
            BattleLogFreeze hidden;
            DrawSceneBehind(screenView, 0);
            RemapRect(screenView, 0, 0, kScreenWidth, kScreenHeight, shadeTables[3]);
            BlurRect(screenView, 2, 0, 0, kScreenWidth, kScreenHeight);
            if (EndFrame(0) < 0) return -1;
        }
        texts[0] = langText.Get(kLeaveText);
        texts[1] = langText.Get(kHelpText);
        ChoiceDialogArgs args;
        args.yOffset = -10;
        args.texts = texts;
        args.count = 2;
        args.disabledMask = disabled;
        args.drawEntry = DrawPauseMenuIcon;
        // In pointer mode the dialog starts at -1 instead of entry 0.
        args.initial = (inputState.inputFlags & kPointerMode) ? -1 : 0;
        const int choice = ChoiceDialog(args);
        if (choice < 0) return -1;
        // The dialog's 2 is the help entry; once the pages are shown, the loop returns to the
        // menu.
        if (choice == 2) {
            BattleLogFreeze hidden;
            if (ShowHelpPages(langText, kFirstHelpPage, kLastHelpPage) < 0) return -1;
            continue;
        }
        // The dialog's 1 is the leave entry; any prompt answer but 1 falls through to stay.
        if (choice == 1) {
            const int r = LeaveFieldPrompt(0);
            if (r < 0) return -1;
            if (r == 1) return 1;
        }
        DrawSceneBehind(screenView, 0);
        return 0;
    }
}
