/*
 * Runs the arena menu on the area map and turns the player's answer into a prepared arena. Entries
 * are disabled by squad count, turn and whether arenaRankedBattleHook is set. The chosen entry
 * branches into the ladder rank menu, a single or double tournament of the player's squads, the
 * online ranked battle through the hook, or the platoon-file question that loads or saves files.
 * AskArenaChoice records each sub-answer in versusState.platoonsPerSide, and Pick stores squad
 * picks in versusState.selection. RunArenaMenu returns an arena kind, 0 for nothing to play, or -1
 * when the window is closing, and goes back to the menu when a squad-tournament or online
 * sub-question is cancelled.
 */
#include "screens/arena/arena_menu.h"

#include <cstdio>
#include <cstring>

#include "army/field/battle.h"
#include "army/field/field_state.h"
#include "army/formation.h"
#include "army/unit_rules.h"
#include "army/platoon_file.h"
#include "engine/app/frame.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/data/buffer.h"
#include "engine/data/sjis.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "engine/render/surface.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/boxes.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/list_view.h"
#include "engine/ui/message_box.h"
#include "engine/ui/modal_guards.h"
#include "engine/ui/text_entry.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"
#include "screens/arena/arena_files.h"
#include "screens/arena/arena_ladder.h"
#include "screens/arena/arena_state.h"
#include "screens/army/army_screen_state.h"
#include "screens/base/army_panel.h"
#include "screens/campaign/messages.h"
#include "screens/map/area_map.h"
#include "screens/scene_redraw.h"

// Null until set from outside; while null, ArenaMenuDisabledEntries disables the online entry and
// RunArenaMenu ignores a choice of it.
int (*arenaRankedBattleHook)(int squad, int mode, int second) = nullptr;

int ChooseListedSquad(CButtonSet&, int row) {
    // The panel's hover row takes the view's; the view forgets its pointer states.
    armyScreenState.hoveredRow = listView.dragRow;
    listView.dragRow = -1;
    listView.drag.Reset();
    // Negative rows and rows past the list's end do nothing and play no sound.
    if (row < 0 || row >= ArmyListRows()) return 0;
    // A click on a row that first had to be scrolled into view only scrolls; a further click is
    // needed to choose it.
    if (listView.EnsureVisible(row)) {
        PlayUiSound(2);
        return 0;
    }
    const int squad = static_cast<int>(battleObject.armyList[row].item);
    // An empty item, or a squad whose node has no units, is refused with the same sound as a
    // scroll.
    if (squad <= 0 || CountUnitsInNode(squad) == 0) {
        PlayUiSound(2);
        return 0;
    }
    PlayUiSound(3);
    // One frame is pumped after the choosing sound; if it reports closing, -1 replaces the squad.
    if (PumpFrame(0) == -1) return -1;
    return squad;
}

namespace {

// Indices into langText; a list of entries starts at its first index, e.g. the four main entries
// are texts 65 to 68.
constexpr int kTextNamePrompt = 5;
constexpr int kTextDefaultFileName = 47;
constexpr int kTextPairing = 50;
constexpr int kTextSaved = 51;
constexpr int kTextLoadExplained = 52;
constexpr int kTextLoaded = 53;
constexpr int kTextLoadedFull = 54;
constexpr int kTextTooFewFiles = 55;
constexpr int kTextMenuFirst = 65;
constexpr int kTextSingleDouble = 69;
constexpr int kTextOnlineSingleDouble = 73;
constexpr int kTextFileEntries = 75;
constexpr int kTextNotOpen = 657;
// A bit of gameState.flags, set once the load explanation has been shown so that it appears only
// the first time.
constexpr uint32_t kLoadExplainedFlag = 0x400;
constexpr uint16_t kHeadingBorder = 0x7fc2;

void DrawHeading(const char* text, int dy, int font) {
    DrawAutoTextBox(screenView, 0, dy, text, font, kHeadingBorder);
}

// The pick count goes into selection before picking, and the picks are copied into
// selection[0..count-1] afterwards, zeros of a short pick included.
int Pick(uint16_t* picks, int count, const char* prompt) {
    versusState.selection[0] = 0;
    versusState.selection[kSelPickCount] = count;
    const int r = PickSquads(picks, count, prompt);
    for (int i = 0; i < count; ++i)
        versusState.selection[i] = picks[i];
    return r;
}

// The squad's leader's name, without mark-up, as the default file name.
void DefaultFileName(char* out, size_t size, int squad) {
    // A dead or missing leader gives an empty name; the %.*s bound keeps the copy inside the name
    // field even when that field has no terminator.
    const CChr* leader = LiveUnitAt(GetFirstMember(squad));
    char name[32];
    std::snprintf(name, sizeof name, "%.*s", leader ? int(sizeof leader->name) : 0,
                  leader ? leader->name : "");
    char text[256];
    // Text 47 formats the leader's name, and StripTextMarkup writes the plain result into out,
    // bounded by size.
    FormatText(text, langText.Get(kTextDefaultFileName), {name});
    StripTextMarkup(out, size, text);
}

// Saving n platoons as a file: 0 saved or gone back to the file question (1), -1.
int SavePlatoons(int n, bool pointerMode) {
    for (;;) {
        uint16_t picks[2] = {0, 0};
        // The prompt is text 74 + n + 2, i.e. 77 for one platoon and 78 for two.
        if (Pick(picks, n, langText.Get(74 + n + 2)) == -1) return -1;
        // A short pick, with the last slot still 0, returns to the file question.
        if (picks[n - 1] == 0) return 1;
        DrawAreaMap(screenView, 1);
        if (EndFrame(1) == -1) return -1;
        char name[256];
        DefaultFileName(name, sizeof name, picks[0]);
        ApplyShadeTable(screenView, 2);
        BlurRect(screenView, 2, 0, 0, screenView.width, screenView.height);
        DrawHeading(langText.Get(kTextNamePrompt), -186, 1);
        // A confirmed name saves the game, as every text entry outside the hero naming does.
        const int typed = InputTextDialog(name, sizeof name, 0, -1, 31, false, true);
        if (typed == -1) return -1;
        // Puts the pointer-mode input flag back to its state when the file question was answered,
        // before picking again.
        auto again = [&] {
            if (pointerMode)
                inputState.inputFlags |= kPointerMode;
            else
                inputState.inputFlags &= ~kPointerMode;
        };
        // A result of 1 from the text dialog goes back to picking squads rather than to the file
        // question.
        if (typed == 1) {
            again();
            continue;
        }
        // The name becomes a file name: nothing in it may name a folder.
        SanitizeText(name, true);
        char folder[kArenaPathSize];
        char path[kArenaPathSize + 16];
        // A folder or path that cannot be made shows the write error and ends the save with 0.
        if (EnsurePlatoonFolder(folder, sizeof folder) != 0 ||
            !FormatPlatoonSavePath(path, sizeof path, folder, name, n))
            return ShowPlatoonWriteError() == -1 ? -1 : 0;
        // -1 is closing, 0 is a declined overwrite that goes back to picking, anything else
        // writes.
        const int ok = ConfirmPlatoonOverwrite(path);
        if (ok == -1) return -1;
        if (ok == 0) {
            again();
            continue;
        }
        CBuffer image;
        // The second platoon is passed only when two were picked; with one, 0 is passed.
        const int size = BuildPlatoonFile(image, name, picks[0], n == 2 ? picks[1] : 0);
        // A size of -1 with no buffer allocated ends with -1 like a closing window; any other
        // failure, a size of 0 included, shows the write error.
        if (size == -1 && image.data == nullptr) return -1;
        if (size < 1 || WritePlatoonFile(path, image.data, static_cast<size_t>(size)) != 0)
            return ShowPlatoonWriteError() == -1 ? -1 : 0;
        // The map is redrawn, shaded and blurred behind the saved message, as it was behind the
        // name prompt.
        DrawAreaMap(screenView, 1);
        ApplyShadeTable(screenView, 2);
        BlurRect(screenView, 2, 0, 0, screenView.width, screenView.height);
        PlayUiSound(0);
        PlayUiSound(20);
        char text[512];
        FormatText(text, langText.Get(kTextSaved), {name});
        return ShowMessageBox(screenView, text, 0, 0, 0, 0) == -1 ? -1 : 0;
    }
}

// Loading files of n platoons: the kind 4 when a tournament is prepared, 0 nothing to play,
// 1 back to the file question, -1.
int LoadPlatoons(int n, bool pointerMode) {
    versusState.selection[kSelPickCount] = n;
    // The flag is set before the message is shown, so it stays set even if the window closes
    // during it.
    if ((gameState.flags & kLoadExplainedFlag) == 0) {
        ApplyShadeTable(screenView, 2);
        gameState.flags |= kLoadExplainedFlag;
        PlayUiSound(25);
        if (ShowMessageBox(screenView, langText.Get(kTextLoadExplained), 0, 0, 0, 500) == -1) return -1;
    }
    const int picked = PickPlatoonFolder();
    if (picked == -1) return -1;
    // 0 from the folder picker puts pointer mode back and returns to the file question.
    if (picked == 0) {
        if (pointerMode)
            inputState.inputFlags |= kPointerMode;
        else
            inputState.inputFlags &= ~kPointerMode;
        return 1;
    }
    DrawAreaMap(screenView, 1);
    const int count = ListPlatoonFiles(n == 2 ? "*.pla2" : "*.pla1");
    // The count is stored before it is checked, -1 included.
    versusState.selection[kSelFileCount] = count;
    if (count == -1) return -1;
    char text[256];
    // With one file or none no match can be made; text 55 shows the count and nothing is played.
    if (count <= 1) {
        PlayUiSound(18);
        ApplyShadeTable(screenView, 2);
        FormatText(text, langText.Get(kTextTooFewFiles), {count});
        return ShowMessageBox(screenView, text, 0, 0, 0, 200) == -1 ? -1 : 0;
    }
    PlayUiSound(25);
    // A full list of kArenaFileMax files also shades the screen and shows text 54 instead of 53.
    if (count == kArenaFileMax) ApplyShadeTable(screenView, 2);
    FormatText(text, langText.Get(count == kArenaFileMax ? kTextLoadedFull : kTextLoaded), {count});
    if (ShowMessageBox(screenView, text, 0, 0, 0, 200) == -1) return -1;
    DrawAreaMap(screenView, 1);
    return kArenaFiles;
}

// Wraps ChoiceDialog with the arena's sounds (0 to choose, 1 to cancel); the dialog starts with no
// entry highlighted in pointer mode and on the first entry otherwise.
int ChoiceOf(const char* const* texts, int count, uint32_t disabled, ChoiceEntryDrawFn draw,
             ChoiceFrameFn frame) {
    ChoiceDialogArgs args;
    args.texts = texts;
    args.count = count;
    args.chooseSound = 0;
    args.cancelSound = 1;
    args.disabledMask = disabled;
    args.extraKind = 1;
    args.drawEntry = draw;
    args.japaneseFont = IsJapanese();
    args.initial = InPointerMode() ? -1 : 0;
    args.frameCallback = frame;
    return ChoiceDialog(args);
}

} // namespace

// Bit i disables entry i + 1. Example: one squad at turn 5 sets bits 1, 0, 2 and 3, i.e. 0xF,
// which RunArenaMenu answers with the not-open text; three squads at turn 10 with no hook give
// 0x4.
uint32_t ArenaMenuDisabledEntries(int squadCount, int turn) {
    uint32_t mask = 0;
    if (squadCount <= 1) mask |= 1u << 1;
    if (turn < 9) mask |= (1u << 0) | (1u << 2) | (1u << 3);
    // The ranked battle needs the online screens' entry.
    if (!arenaRankedBattleHook) mask |= 1u << 2;
    return mask;
}

// kind is the heading minus 64, as AskArenaChoice passes it. With one squad or none, the file
// question loses only its fourth entry and the other questions their second and fourth; two squads
// give the squad tournament the same mask, 0xA.
uint32_t ArenaChoiceDisabledEntries(int kind, int squadCount) {
    if (squadCount <= 1) return kind == kArenaFiles ? (1u << 3) : ((1u << 1) | (1u << 3));
    if (squadCount == 2 && kind == kArenaSquads) return (1u << 1) | (1u << 3);
    return 0;
}

int BuildSquadBracket(bool keepOrder) {
    const CPlaNode* parent = LiveNodeAt(GetPlayerSquadParent());
    if (!parent) return 0;
    // Dead nodes and squads without a first member are left out of the bracket.
    for (int slot = 0; slot < kNodeMaxChildren; ++slot) {
        const int child = parent->children[slot];
        if (!LiveNodeAt(child) || GetFirstMember(child) == 0) continue;
        // After the descending sort, keepOrder keeps slot order because slot 0 gets key 100, slot
        // 1 key 99 and so on; otherwise each squad gets a random key from 10 up.
        AddBracketEntry(child, keepOrder ? 100 - slot : RandRange(10, 2147483647), 0);
    }
    const int count = ArenaBracketCount();
    // The sort takes the last index, and with one entry or none there is nothing to order.
    if (count >= 2) arenaBracket.SortDescending(count - 1);
    return count;
}

int AskArenaChoice(int heading, int first, int count) {
    // Cleared first, so a cancelled or closing question leaves 0.
    versusState.platoonsPerSide = 0;
    DimScene(3);
    char text[256];
    std::snprintf(text, sizeof text, " - %s - ", langText.Get(heading));
    // The heading rises with the entry count: 2 entries put it at -96, 4 at -148.
    DrawHeading(text, -44 - 26 * count, 0);
    const char* texts[4];
    for (int i = 0; i < count && i < 4; ++i)
        texts[i] = langText.Get(first + i);
    // Recounted before the mask is built, since ArenaChoiceDisabledEntries reads
    // armySummary.squads.
    RecountArmy();
    PlayUiSound(6);
    const int r = ChoiceOf(texts, count, ArenaChoiceDisabledEntries(heading - 64, armySummary.squads),
                           nullptr, nullptr);
    if (r == -1) return -1;
    // Results outside 1..count count as a cancel.
    if (r < 1 || r > count) return 0;
    versusState.platoonsPerSide = static_cast<uint8_t>(r);
    return r;
}

int DrawArenaMenuIcon(const SurfaceView& view, int entry, int x, int y) {
    switch (entry) {
    case 0:
        sysImage.DrawSoft(view, view, x + 8, y + 8, 10);
        break;
    case 1:
        sysImage.DrawSoft(view, view, x + 8, y + 8, 10);
        mainImage.DrawSoft(view, view, x - 8, y - 4, 38);
        break;
    case 2:
        sysImage.DrawSoft(view, view, x + 8, y + 8, 12);
        break;
    case 3:
        sysImage.DrawSoft(view, view, x + 8, y + 8, 10);
        sysImage.DrawSoft(view, view, x + 14, y + 6, 15);
        sysImage.DrawSoft(view, view, x + 22, y + 10, 16);
        break;
    default:
        break;
    }
    // 12 is returned for every entry, including those drawn without an icon.
    return 12;
}

uint32_t onlinePointerTurn = 0;

int ArenaMenuFrame(int) {
    // Nothing is drawn before turn 20 or once the first online best rank is set.
    if (gameState.turnNumber < 20 || gameState.onlineBestRank[0] != 0) return 0;
    // The first call that qualifies fixes the turn; on any later turn the pointer stays hidden for
    // the rest of this run.
    if (onlinePointerTurn == 0) onlinePointerTurn = gameState.turnNumber;
    if (onlinePointerTurn != gameState.turnNumber) return 0;
    const ButtonEntry& third = choiceDialogState.entries[2];
    // Half the blink phase moves the picture 0 to 7 pixels right of the third entry's x + 468,
    // e.g. phase 15 gives +7.
    const int t = static_cast<int>(blinkPhases.phase[1]); // 0..15..0
    mainImage.DrawMirror(screenView, screenView, third.x + 468 + t / 2, third.y + 8, 3);
    return 0;
}

int RunArenaMenu() {
    for (;;) {
        // Each pass redraws the menu; a cancelled sub-question or a back from the rank menu lands
        // here.
        DimScene(3, false, 1);
        DrawHeading(" - Arena Menu - ", -148, 0);
        RecountArmy();
        const uint32_t disabled =
            ArenaMenuDisabledEntries(armySummary.squads, static_cast<int>(gameState.turnNumber));
        // With all four entries disabled, text 657 is shown instead of the menu and nothing is
        // played.
        if (disabled == 0xF) return ShowMessage(kTextNotOpen, 3, 0, 0) == -1 ? -1 : 0;
        const char* texts[4];
        for (int i = 0; i < 4; ++i)
            texts[i] = langText.Get(kTextMenuFirst + i);
        PlayUiSound(6);
        const int entry = ChoiceOf(texts, 4, disabled, DrawArenaMenuIcon, ArenaMenuFrame);
        if (entry == -1) return -1;
        if (entry < 1 || entry > 4) return 0;
        // The bracket, match index and pick count are reset before any branch fills them.
        if (ResetArenaBracket() != 0) return -1;
        versusState.match = 0;
        versusState.selection[kSelPickCount] = 0;
        versusState.kind = static_cast<uint8_t>(entry);

        if (entry == kArenaLadder) {
            SetUpRankMenu();
            const SurfaceView view = savedScreen.GetView();
            // Without saved-screen pixels the arena ends with -1.
            if (!savedScreen.pixels) return -1;
            menuRank.background = &savedScreen;
            menuRank.Redraw(view, 1);
            // The battle log stays frozen while the rank menu runs; RestoreOnExit puts the old
            // flags back on every return from this branch.
            const RestoreOnExit<uint8_t> keepLog(battleLog.flags);
            battleLog.flags |= kBattleLogFrozen;
            const int r = menuRank.Run(&savedScreen, 0);
            if (r == -1) return -1;
            if (r == kMenuListBack) {
                PlayUiSound(1);
                continue;
            }
            versusState.kind = kArenaLadder;
            // The ladder's opponents are loaded from versusState's platoons per side and place.
            if (LoadArenaPlatoonList(versusState.platoonsPerSide, versusState.selection[kSelPlace]) == -1)
                return -1;
            return kArenaLadder;
        }
        if (entry == kArenaSquads) {
            for (;;) {
                // A cancel goes back to the arena menu, -1 ends it.
                const int c = AskArenaChoice(66, kTextSingleDouble, 2);
                if (c <= 0) {
                    if (c == -1) return -1;
                    break;
                }
                bool keepOrder = false;
                // A double tournament asks a second question: 0 goes back to single or double, 2
                // keeps the squads' order, and any other answer draws random keys.
                if (c == 2) {
                    const int order = AskTwoChoices();
                    if (order == -1) return -1;
                    if (order == 0) continue;
                    keepOrder = order == 2;
                }
                versusState.platoonsPerSide = static_cast<uint8_t>(c);
                versusState.kind = kArenaSquads;
                // The entry count is not checked here; with fewer than two squads this entry is
                // disabled in the menu.
                BuildSquadBracket(keepOrder);
                return kArenaSquads;
            }
            continue;
        }
        if (entry == kArenaOnline) {
            // Reached only if the entry was chosen while the hook was null; back to the menu.
            if (!arenaRankedBattleHook) continue;
            int c = AskArenaChoice(67, kTextOnlineSingleDouble, 2);
            if (c == -1) return -1;
            if (c == 0) continue;
            // A pick left short asks the question again; its new answer is the one registered,
            // and a cancel goes back to the menu.
            uint16_t picks[2] = {0, 0};
            for (;;) {
                char prompt[256];
                FormatText(prompt, langText.Get(72 + c), {""});
                if (Pick(picks, c, prompt) == -1) return -1;
                SetAreaMapMode(kAreaMapNotice);
                RefreshAreaMapHud();
                // A full pick ends the loop; otherwise the single or double question is asked
                // again.
                if (picks[c - 1] != 0) break;
                c = AskArenaChoice(67, kTextOnlineSingleDouble, 2);
                if (c <= 0) break;
            }
            if (c == -1) return -1;
            if (c == 0) continue;
            DrawAreaMap(screenView, 1);
            versusState.kind = kArenaOnline;
            // Mode is 2 for double and 1 otherwise; picks[1] stays 0 in a single battle.
            const int r = arenaRankedBattleHook(picks[0], c == 2 ? 2 : 1, picks[1]);
            if (r == -1) return -1;
            // 1 means the registration failed with its text already shown, so nothing is played.
            return r == 1 ? 0 : kArenaOnline;
        }
        // Platoon files.
        bool back = false;
        while (!back) {
            const int c = AskArenaChoice(68, kTextFileEntries, 4);
            if (c == -1) return -1;
            if (c == 0) {
                back = true;
                break;
            }
            // Read before loading or saving, so either can put pointer mode back when it returns
            // to this question.
            const bool pointerMode = InPointerMode();
            versusState.kind = kArenaFiles;
            // Entries 1 and 2 load one- or two-platoon files; 3 and 4 save one or two platoons.
            const int r = c <= 2 ? LoadPlatoons(c, pointerMode) : SavePlatoons(c - 2, pointerMode);
            if (r == -1) return -1;
            // 1 from either means back to this file question.
            if (r == 1) continue;
            // After a load the platoons per side follow the file kind; a save keeps
            // AskArenaChoice's 3 or 4 and returns 0, so nothing is played.
            if (c <= 2) versusState.platoonsPerSide = static_cast<uint8_t>(c);
            return r;
        }
    }
}
