/*
 * Runs the name-entry screens: the two heroes' names for a new game, one soldier's rename, and the
 * special appearance a name's word can give. Both entry flows load "NAMEENTRY.VH" into a
 * CScreenJob and keep a clean copy in sceneSurfaces[0], so each unit page is rebuilt from it
 * before its portrait and job line are drawn. Every page first waits in WaitOnNamePage, then opens
 * InputTextDialogNoSave with backdropView pointed at workSurface; RestoreOnExit puts the caller's
 * backdrop back on every return. A name refused by IsNameUnused is restored from a kept copy and
 * ShowNameRefused runs. Any -1 from a transition, wait or dialog is passed straight up.
 */
#include "screens/campaign/name_entry.h"

#include <cstring>

#include "army/game_state.h"
#include "army/new_game.h"
#include "army/session_state.h"
#include "engine/app/frame.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/data/sjis.h"
#include "engine/data/text_lines.h"
#include "engine/render/pf_font.h"
#include "engine/render/surface.h"
#include "engine/sound/sound.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/message_box.h"
#include "engine/ui/modal_guards.h"
#include "engine/ui/screen_copy.h"
#include "engine/ui/text_entry.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"
#include "screens/army/army_screen_state.h"
#include "screens/army/soldier_status.h"
#include "screens/campaign/messages.h"
#include "screens/campaign/save_shortcuts.h"
#include "screens/scene_redraw.h"

namespace {

// Name buffers hold kNameBytes bytes; the entry dialog is limited to kNameMaxChars, one less.
constexpr int kNameBytes = 24;
constexpr int kNameMaxChars = 23;
constexpr int kTextRefused = 11;
constexpr int kTextPairQuestion = 12;
constexpr int kTextAgainQuestion = 13;
constexpr int kTextSoldierPrompt = 2;
constexpr int kTextNewAppearance = 668;
constexpr int kPortraitFrame = 13;
constexpr int kNameEntryMusic = 14;
constexpr int kListRenameMusic = 13;

// The word lists of the special appearances: job, first and last language text, appearance.
struct SpecialNameList {
    // Job type, the inclusive range of language texts searched in a name, and the appearance given
    // on a match.
    int type, first, last, appearance;
};
// Type 3 has two lists, scanned in table order: a name holding words from both ranges gets
// appearance 1.
constexpr SpecialNameList kSpecialNames[] = {
    {3, 675, 680, 1},
    {3, 681, 686, 2},
    {4, 687, 691, 3},
    {5, 692, 697, 4},
};

void CopyName(char* dst, const char* src) {
    CopyTextSjis(dst, kNameBytes, src);
}

// Appearances 1..4 map to portrait frames 9..12; without one the job gives the frame, e.g. type 3
// gives frame 2.
int PortraitFrame(const CChr& unit) {
    return unit.appearance ? unit.appearance + 8 : unit.type - 1;
}

// The page that waits for the player: the page picture with a bouncing pointer. 1 back (Esc or the
// right button), 0 type the name, -1 the window is closing.
int WaitOnNamePage() {
    // Any of these held ends the wait; Esc or the right button among them makes it a back request.
    constexpr uint32_t kGo = kInEnter | kInEsc | kInTab | kInClick | kInRightClick | kInSpace;
    for (;;) {
        // The page is copied fresh from workSurface each frame, so the moving pointer leaves no
        // trail.
        workSurface.CopyToView(screenView);
        // The pointer's x follows blinkPhases.phase[1], halved and subtracted from 756.
        mainImage.DrawMirror(screenView, screenView, 756 - int(blinkPhases.phase[1] / 2), 107, 3);
        if (EndFrame(1) == -1) return -1;
        const uint32_t held = inputState.heldInput;
        if (held & kGo) return (held & (kInEsc | kInRightClick)) ? 1 : 0;
    }
}

// The refusal of a name: the screen blurred and language text 11. 0 / -1.
int ShowNameRefused() {
    PlayUiSound(18);
    BlurRect(screenView, 2, 0, 0, 960, 540);
    return ShowMessageBox(screenView, langText.Get(kTextRefused), 0, 0, CurrentLanguageFont(), 0) == -1 ? -1
                                                                                                        : 0;
}

// Copies the clean name-entry picture into the job's background and draws a unit's portrait and
// job line into it.
void ComposeUnitPage(CScreenJob& job, const CChr& unit, int jobText) {
    const SurfaceView bg = job.BackgroundView();
    // The clean copy is absent only if LoadNamePicture has not run; the page is then drawn over
    // whatever the background holds.
    if (sceneSurfaces[0].pixels) sceneSurfaces[0].CopyToView(bg);
    // Frame 13 goes down first as the portrait's frame, then the unit's own portrait at the same
    // spot.
    chrGrpVha.DrawFast(bg, 202, 108, kPortraitFrame);
    chrGrpVha.DrawFast(bg, 202, 108, PortraitFrame(unit));
    pfFonts[CurrentLanguageFont()].DrawText(bg, bg, 372, 152, langText.Get(jobText), 0, 22);
}

// Loads "NAMEENTRY.VH" into the job and keeps a clean copy in sceneSurfaces[0]. 0 / -1.
int LoadNamePicture(CScreenJob& job) {
    if (job.LoadBackground("NAMEENTRY.VH") != 0) return -1;
    CSurface& clean = sceneSurfaces[0];
    // The clean surface is allocated once and reused by later calls.
    if (!clean.pixels && clean.Alloc(960, 540) != 0) return -1;
    CopyViewToSurface(job.BackgroundView(), clean);
    return 0;
}

// Asks both heroes' names. 0 / -1.
int AskHeroNames(CScreenJob& job) {
    // Row 0 names chrTable[1], row 1 chrTable[2]; the job lines are texts 6 and 7.
    int row = 0;
    while (row < 2) {
        CChr& hero = gameState.chrTable[row + 1];
        // Each page starts from an empty name, also when a refusal or a back request brings it
        // round again.
        hero.name[0] = '\0';
        ComposeUnitPage(job, hero, row + 6);
        PlayUiSound(9);
        if (job.Show(kTransitionMelt, 40) == -1) return -1;
        // -1 still waiting, 0 accepted, 1 refused (second hero's page again), 2 back to the first
        // hero.
        int entered = -1;
        while (entered == -1) {
            // Drained so the click that ended the transition does not end the wait.
            if (DrainInput(true) == -1) return -1;
            const int wait = WaitOnNamePage();
            if (wait == -1) return -1;
            // Back on the first hero's page is ignored: it opens the entry like any other key.
            if (wait == 1 && row == 1) {
                entered = 2; // back to the first hero
                break;
            }
            char kept[kNameBytes];
            CopyName(kept, hero.name);
            backdropView = workSurface.GetView();
            const int r =
                InputTextDialogNoSave(hero.name, sizeof hero.name, 8, row, kNameMaxChars, true, true);
            if (r == -1) return -1;
            if (r == 1) continue; // the same page again, without a new transition
            SanitizeText(hero.name, true);
            if (DrainInput(true) == -1) return -1;
            // Only the second hero is checked, with slot 2 passed to IsNameUnused; the first
            // hero's name is taken as typed.
            if (row == 1 && !IsNameUnused(hero.name, 2)) {
                CopyName(hero.name, kept);
                if (ShowNameRefused() == -1) return -1;
                entered = 1; // the second hero's page again
                break;
            }
            entered = 0;
        }
        if (entered == 2) {
            PlayUiSound(1);
            PlayUiSound(17);
            if (job.Show(kTransitionFadeToBlack, 30) == -1) return -1;
            row = 0;
            continue;
        }
        // A refused second name reruns its page with the melt transition but no fade to black
        // first.
        if (entered == 1) continue;
        if (job.Show(kTransitionFadeToBlack, 30) == -1) return -1;
        ++row;
    }
    return 0;
}

// The name is cut to 260 pixels on a copy, so the stored name keeps its full length.
void DrawPairName(const SurfaceView& bg, int x, const char* name) {
    char cut[kNameBytes + 4];
    CopyName(cut, name);
    CPfFont& font = pfFonts[CurrentLanguageFont()];
    font.TruncateToWidth(cut, 260);
    font.DrawText(bg, bg, x, 293, cut, 1, 22);
}

} // namespace

int NameHeroes() {
    // Each pass starts both names again with a fresh job; "no" followed by OK to the second
    // question comes back here.
    for (;;) {
        CScreenJob job;
        job.InitForScene();
        // Restores the caller's backdrop at the end of each pass as well as on return.
        const RestoreOnExit<SurfaceView> keepBackdrop(backdropView);
        backdropView = workSurface.GetView();
        if (LoadNamePicture(job) != 0) return -1;
        if (AskHeroNames(job) == -1) return -1;

        if (job.LoadBackground("GH_RENKETU.VH") != 0) return -1;
        DrawPairName(job.BackgroundView(), 232, gameState.chrTable[1].name);
        DrawPairName(job.BackgroundView(), 728, gameState.chrTable[2].name);
        PlayUiSound(10);
        if (job.Show(kTransitionBlocks, 40) == -1) return -1;

        for (;;) {
            if (job.WaitClick(1) == -1) return -1;
            PlayUiSound(6);
            const int pair =
                MessageDialog(0, langText.Get(kTextPairQuestion), kDialogYesNo, kBackdropNone, 0, 1);
            if (pair == -1) return -1;
            if (pair == 0) {
                PlayUiSound(10);
                PlayUiSound(68);
                if (job.Show(kTransitionFadeToWhite, 15) == -1) return -1;
                if (job.Show(kTransitionFadeToBlack, 15) == -1) return -1;
                // A failed save has shown its own message and keeps the game marked unsaved.
                SaveToCurrentSlot();
                return 0;
            }
            if (job.Show(kTransitionDissolve, 60) == -1) return -1;
            PlayUiSound(6);
            // 0 breaks out to rename both heroes; any other answer dissolves back to waiting on
            // the pair page.
            const int again =
                MessageDialog(0, langText.Get(kTextAgainQuestion), kDialogOkCancel, kBackdropDimBlur, 0, 1);
            if (again == -1) return -1;
            if (again == 0) break; // both names again
            PlayUiSound(20);
            if (job.Show(kTransitionDissolve, 60) == -1) return -1;
        }
    }
}

int RenameSoldier(int unitIndex, int fromList) {
    CChr* unit = GetChr(unitIndex);
    // No unit in the slot: nothing is shown and 0 is returned.
    if (!unit) return 0;
    armyScreenState.subView = kSubViewHudCopy;
    PlayUiSound(68);
    // The music playing now is put back once the page closes, whichever track the page started.
    const int music = CurrentMusic();
    // From the status page the entry music starts before the fade; from a list the list music
    // starts only once the page is composed.
    if (!fromList) PlayMusic(kNameEntryMusic, 1);
    if (FadeToBlack(screenView, 50) == -1) return -1;

    {
        CScreenJob job;
        job.InitForScene();
        const RestoreOnExit<SurfaceView> keepBackdrop(backdropView);
        backdropView = workSurface.GetView();
        if (LoadNamePicture(job) != 0) return -1;
        ComposeUnitPage(job, *unit, unit->type + 5);
        // The current name is printed on the page so the player sees what is being replaced.
        pfFonts[CurrentLanguageFont()].DrawText(job.BackgroundView(), job.BackgroundView(), 368, 116,
                                                unit->name, 0, 22);
        if (fromList) PlayMusic(kListRenameMusic, 1);
        PlayUiSound(9);
        if (job.Show(kTransitionMelt, 60) == -1) return -1;
        if (DrainInput(true) == -1) return -1;
        const int wait = WaitOnNamePage();
        if (wait == -1) return -1;
        char kept[kNameBytes];
        CopyName(kept, unit->name);
        // Back on the waiting page leaves the name as it was, with the closing sounds and fade.
        if (wait == 1) {
            PlayUiSound(1);
            PlayUiSound(17);
            if (job.Show(kTransitionFadeToBlack, 50) == -1) return -1;
        } else {
            for (;;) {
                backdropView = workSurface.GetView();
                // The entry works on a copy: the unit keeps its name until the rules accept the
                // new one.
                char typed[kNameBytes];
                CopyName(typed, unit->name);
                const int r = InputTextDialogNoSave(typed, sizeof typed, 8, kTextSoldierPrompt, kNameMaxChars,
                                                    true, true);
                if (r == -1) return -1;
                // A cancelled entry leaves the loop with the name unchanged and no closing
                // transition.
                if (r == 1) break;
                SanitizeText(typed, true);
                if (DrainInput(true) == -1) return -1;
                // The unit's own index is passed, so its own name does not count against the
                // check.
                if (IsNameUnused(typed, unit->index)) {
                    // Saved as soon as the rules accept it, so the new name survives the window
                    // closing before the scene's next save; a refused or cancelled name never
                    // reaches the file. A failed save has shown its own message and leaves the
                    // game marked unsaved for the next save to try again.
                    CopyName(unit->name, typed);
                    MarkUnsaved();
                    SaveToCurrentSlot();
                    PlayUiSound(10);
                    PlayUiSound(68);
                    if (job.Show(kTransitionFadeToBlack, 50) == -1) return -1;
                    break;
                }
                CopyName(unit->name, kept);
                if (ShowNameRefused() == -1) return -1;
            }
        }
    }

    // From a list the subview returns to the list screen and no special-name check runs.
    PlayMusic(music, 1);
    if (fromList) {
        armyScreenState.subView = kSubViewListScreen;
        return 0;
    }
    // The check runs whether or not the name changed, so a name already holding a word shows the
    // message again.
    if (CheckSpecialName(unitIndex) == -1) return -1;
    return ShowSoldierStatusPage() == -1 ? -1 : 0;
}

int SpecialNameAppearance(int type, int level, const char* name) {
    // Below level 10 no name gives an appearance; e.g. a level 9 unit gets 0 whatever its name.
    if (level < 10 || !name) return 0;
    for (const SpecialNameList& list : kSpecialNames) {
        if (list.type != type) continue;
        // The first text in the range found anywhere in the name wins, e.g. a type 4 unit of level
        // 12 whose name contains text 689 gets appearance 3; a type not in the table always gets
        // 0.
        for (int t = list.first; t <= list.last; ++t)
            if (std::strstr(name, langText.Get(t))) return list.appearance;
    }
    return 0;
}

int CheckSpecialName(int unitIndex) {
    CChr* unit = GetChr(unitIndex);
    if (!unit) return 0;
    const int appearance = SpecialNameAppearance(unit->type, unit->level, unit->name);
    if (appearance == 0) return 0;
    // Set even when the unit already has this appearance; the message is darkened through
    // shadeTables[3].
    unit->appearance = uint8_t(appearance);
    PlayUiSound(20);
    return ShowMessage(kTextNewAppearance, 3, 0, 0) == -1 ? -1 : 0;
}
