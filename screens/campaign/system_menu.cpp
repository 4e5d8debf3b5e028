/*
 * Holds the help menu and the system menu reached from it. The help menu opens help pages, the
 * system menu and the export of the army as a CSV file. The system menu saves into slot group 1,
 * returns to the last saved state, starts over, or opens the save transfer. A result of 1 from
 * either menu means the scene must end: the kSessionReturnToTitle bit is set before it returns.
 * The CSV rows come from the player units of chrTable, with free-text fields quoted.
 */
#include "screens/campaign/system_menu.h"

#include <cstring>

#include "army/formation.h"
#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/new_game.h"
#include "army/save_game.h"
#include "army/skills.h"
#include "army/unit_rules.h"
#include "army/army_totals.h"
#include "engine/app/clocks.h"
#include "engine/app/frame.h"
#include "engine/app/game_loop.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/app/user_paths.h"
#include "engine/data/file.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/render/surface.h"
#include "engine/sound/sound.h"
#include "engine/ui/boxes.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/message_box.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"
#include "screens/army/squad_rows.h"
#include "screens/army/status_rows.h"
#include "screens/campaign/save_shortcuts.h"
#include "screens/campaign/story_events.h"
#include "screens/map/area_map.h"
#include "screens/online/save_transfer.h"
#include "screens/scene_redraw.h"
#include "screens/title.h"

namespace {

constexpr const char* kCsvName = "soldier_data.csv";
// The bit of gameState.flags set before a save from the system menu.
constexpr uint32_t kFlagSystemSave = 1u << 3;

int InitialEntry() {
    // The help menu opens with entry -1 given as the initial entry in pointer mode, entry 0
    // otherwise.
    return InPointerMode() ? -1 : 0;
}

// The current scene redrawn into view and blurred.
void DrawBlurredScene(const SurfaceView& view) {
    DrawSceneBackground(view, 0);
    BlurRect(view, 2, 0, 0, 960, 540);
}

// The current scene redrawn into view, blurred and darkened under a menu.
void DrawDimmedScene(const SurfaceView& view) {
    DrawBlurredScene(view);
    RemapRect(view, 0, 0, 960, 540, shadeTables[3]);
}

// One field and its comma. A field holding a comma, a quote or a line break is quoted, its
// quotes doubled: names, squad names and language texts are free text, and written raw such a
// field would split into two columns or start a new row, shifting every column after it. Plain
// fields, the usual case, are written as they stand. (No Shift-JIS trail byte is one of these four
// bytes, so the test cannot cut a double-byte letter.)
void AppendField(std::string& line, const char* text) {
    const bool quote = std::strpbrk(text, ",\"\r\n") != nullptr;
    if (!quote) {
        line += text;
    } else {
        line += '"';
        for (const char* p = text; *p; ++p) {
            // Each quote is doubled inside the quoted field, so a"b becomes "a""b".
            if (*p == '"') line += '"';
            line += *p;
        }
        line += '"';
    }
    line += ',';
}

void AppendMarkupField(std::string& line, const char* text) {
    char plain[256];
    // Markup codes are removed before the field is quoted.
    StripTextMarkup(plain, text);
    AppendField(line, plain);
}

void AppendNumber(std::string& line, long long value) {
    line += std::to_string(value);
    line += ',';
}

void AppendItem(std::string& line, int slot) {
    const CItem& item = GetItem(slot);
    // The item's name field has no terminator of its own, so it is copied into a buffer one byte
    // larger.
    char name[sizeof item.name + 1];
    std::memcpy(name, item.name, sizeof item.name);
    name[sizeof item.name] = '\0';
    // An upgraded item is written as its name followed by "+" and the level, for example "+3".
    if (item.upgrade != 0) {
        char text[48];
        FormatText(text, "%s+%d", {name, int(item.upgrade)});
        AppendField(line, text);
    } else {
        AppendField(line, name);
    }
}

} // namespace

std::string BuildSoldierCsv() {
    std::string csv =
        "Name,Job,Growth (%),Force,Equ.Force,HP,SP,WP,Atk,Def,Tec,Equ.Atk,Equ.Def,Hit,Eva,Skill1,"
        "Skill2,Skill3,Weapon,Magic Weapon,Platoon,Formation,Spirit,Mon.Kill,Arena.Kill,\r\n";
    for (int i = 1; i <= kLastPlayerUnit; ++i) {
        const CChr& u = gameState.chrTable[i];
        // Empty slots and volunteers get no row.
        if (u.index == 0 || (u.flags & kChrVolunteer)) continue;
        std::string line;
        char name[sizeof u.name + 1];
        std::memcpy(name, u.name, sizeof u.name);
        name[sizeof u.name] = '\0';
        AppendField(line, name);
        // Types from 10 up have no type row and are named "Monster".
        AppendField(line, u.type < 10 ? GetChrType(u.type).name : "Monster");
        AppendNumber(line, ChrGrowthPercent(&u));
        AppendNumber(line, ChrComputeForce(u, 0));
        AppendNumber(line, ChrComputeForce(u, 1));
        for (int v : {int(u.maxHp), int(u.maxSp), int(u.wp), int(u.atk), int(u.def), int(u.tec),
                      int(u.equAtk), int(u.equDef), int(u.equHit), int(u.equEva)})
            AppendNumber(line, v);
        for (int k = 0; k < 3; ++k) {
            char skill[64] = "";
            FormatSkillName(skill, sizeof skill, u.skillId[k], u.skillLevel[k]);
            AppendField(line, skill);
        }
        AppendItem(line, u.weapon);
        AppendItem(line, u.magicWeapon);
        // Units 1 and 2 show fixed texts 86, 89 and 93 in place of a squad, formation row and
        // spirit.
        const bool hero = i <= 2;
        if (hero) {
            AppendMarkupField(line, langText.Get(86));
            AppendMarkupField(line, langText.Get(89));
            AppendMarkupField(line, langText.Get(93));
        } else {
            char squad[128] = "";
            FormatSquadName(squad, NodeAt(u.node));
            AppendMarkupField(line, squad);
            // The formation row picks text 90 + row and the spirit picks text 94 + spirit.
            AppendMarkupField(line, langText.Get(90 + ChrFormationRow(u)));
            AppendMarkupField(line, langText.Get(94 + ChrSpirit(u)));
        }
        // The casts fix the widths the counts are read at: the monster kills as unsigned 32 bits
        // and the arena kills as unsigned 16 bits.
        AppendNumber(line, static_cast<uint32_t>(u.monsterKills));
        AppendNumber(line, static_cast<uint16_t>(u.arenaKills));
        line += "\r\n";
        csv += line;
    }
    return csv;
}

int ExportSoldierCsv() {
    // Recounted first, so the force and totals written are current.
    RecountArmy();
    const std::string csv = BuildSoldierCsv();
    const char* path = MakeUserFilePath(kCsvName, 1);
    // An empty user path and a failed write both show error text 27 and return 0.
    if (!*path || WriteFileAtomic(path, csv.data(), csv.size()) != 0) {
        PlayUiSound(18);
        return MessageDialog(0, langText.Get(27), kDialogOk, kBackdropNone, 0, 1) == -1 ? -1 : 0;
    }
    PlayUiSound(20);
    RemapRect(screenView, 0, 0, 960, 540, shadeTables[3]);
    DrawCaptionBand(screenView, 0, 100, nullptr, 0);
    char text[256];
    // The confirmation names the file that was written.
    FormatText(text, "Save completed!\n[ $0%s$- ]", {kCsvName});
    return ShowMessageBox(screenView, text, 0, 0, 0, 0) == -1 ? -1 : 0;
}

int DrawHelpMenuIcon(const SurfaceView& view, int entry, int x, int y) {
    switch (entry) {
    case 0:
        sysImage.Draw(view, view, x + 10, y + 8, 8);
        break;
    case 1:
        sysImage.Draw(view, view, x + 10, y + 6, 6);
        break;
    case 2:
        sysImage.Draw(view, view, x + 8, y + 8, 13);
        break;
    case 3:
        chrImages[3].Draw(view, view, x - 86, y - 69, 40);
        sysImage.Draw(view, view, x + 28, y + 8, 15);
        break;
    default:
        break;
    }
    return 12;
}

int DrawSystemMenuIcon(const SurfaceView& view, int entry, int x, int y) {
    switch (entry) {
    case 0:
        sysImage.Draw(view, view, x - 4, y + 2, 15);
        sysImage.Draw(view, view, x + 24, y + 12, 16);
        break;
    case 1:
        sysImage.Draw(view, view, x + 6, y + 4, 5);
        break;
    case 2:
        sysImage.Draw(view, view, x + 8, y + 8, 13);
        break;
    default:
        break;
    }
    return 24;
}

int DrawSaveMenuIcon(const SurfaceView& view, int entry, int x, int y) {
    // Only entries 0 and 1 get an icon.
    if (entry == 0 || entry == 1) sysImage.Draw(view, view, x + 2, y + 7, entry == 0 ? 15 : 16);
    return 8;
}

int ReturnToSavedState() {
    const int slot = CurrentSlot();
    // The system save comes first: ShowSavingAndSave(1) writes slot 10 + CurrentSlot() + 1. For
    // example, slot 2 tries slot 13 first, then the regular slot 3.
    int r = LoadGameToPlay(11 + slot);
    if (r == 1) {
        // A failed load leaves the game as it left it, so a new game is started before the next
        // try, and again if that slot is empty too.
        StartNewGame();
        r = LoadGameToPlay(slot + 1);
        if (r == 1) StartNewGame();
    }
    if (r == -1) return -1;
    // 1 tells the caller to leave the scene. The game to resume is the one now in memory.
    sessionFlags |= kSessionReturnToTitle | kSessionResumeInMemory;
    return 1;
}

int StartOverKeepingLink() {
    const uint32_t links = gameState.campaignBits;
    // Only the transfer id and the LinkID bit are carried across the new game. The other
    // campaignBits are as StartNewGame leaves them.
    const uint64_t transfer = GetTransferId();
    if (StartNewGame() == -1) return -1;
    SetTransferId(transfer);
    gameState.campaignBits = (gameState.campaignBits & ~kLinkIdEntered) | (links & kLinkIdEntered);
    return 0;
}

int RunSystemMenu() {
    for (;;) {
        DrawDimmedScene(screenView);
        PlayUiSound(21);
        const char* entries[3] = {langText.Get(626), langText.Get(627), langText.Get(628)};
        const int choice =
            ChoiceDialog(0, -40, entries, 3, true, 0, 1, 0, 1, 500, DrawSystemMenuIcon, true, 0, nullptr);
        if (choice == -1) return -1;
        // Choices outside 1..3, such as a cancel, close the menu.
        if (choice < 1 || choice > 3) return 0;

        if (choice == 1) {
            // A fresh picture of the scene, blurred only: the save menu's dialog dims it itself,
            // and darkening it here as well would sink the scene twice.
            DrawBlurredScene(screenView);
            PlayUiSound(6);
            const char* saves[2] = {langText.Get(629), langText.Get(630)};
            const int save = ChoiceDialog(0, -20, saves, 2, true, 0, 1, 0, 1, 0, DrawSaveMenuIcon,
                                          IsJapanese(), 0, nullptr);
            if (save == -1) return -1;
            if (save == 1) {
                // Set before the save, so the written game carries the bit.
                gameState.flags |= kFlagSystemSave;
                return ShowSavingAndSave(1) == -1 ? -1 : 0;
            }
            // Any other answer of the save dialog shows the system menu again.
            if (save != 2) continue;
            PlayUiSound(6);
            DrawSceneBackground(screenView, 0);
            GrayscaleRect(screenView, 0, 0, 960, 540);
            const int r = MessageDialog(-20, langText.Get(752), kDialogOkCancel, kBackdropNone, 0, 1);
            if (r == -1) return -1;
            // A cancel shows the system menu again.
            if (r != 0) continue;
            PlayUiSound(17);
            if (FadeToBlack(screenView, 30) == -1) return -1;
            PlayUiSound(20);
            DrawCaptionBand(screenView, 0, 100, systemText.Get(0), 0);
            PresentWithHook();
            return ReturnToSavedState();
        }

        if (choice == 2) {
            GrayscaleRect(screenView, 0, 0, 960, 540);
            // The music is paused while the question shows and resumed if it is cancelled.
            ToggleMusicPause();
            PlayUiSound(25);
            PlayUiSound(6);
            const int r = MessageDialog(0, langText.Get(754), kDialogOkCancel, kBackdropDimBlur, 0, 1);
            if (r == -1) return -1;
            if (r != 0) {
                ToggleMusicPause();
                continue;
            }
            if (StartOverKeepingLink() == -1) return -1;
            StopMusic();
            PlayOneShot("DATA\\death.ogg");
            PlayUiSound(17);
            if (FadeToBlack(screenView, 30) == -1) return -1;
            sessionFlags |= kSessionHideCursor;
            // The new game is written to the current regular slot before returning to the title.
            SaveGame(CurrentSlot() + 1);
            sessionFlags |= kSessionReturnToTitle;
            return 1;
        }
        // The save transfer; after a download the game in memory is the downloaded one.
        const int transfer = RunSaveTransferMenu();
        if (transfer == -1) return -1;
        // Any nonzero result but -1 ends the scene.
        if (transfer != 0) {
            sessionFlags |= kSessionReturnToTitle;
            return 1;
        }
    }
}

int RunHelpMenu() {
    // No system menu in the hub, nor while the area map picks squads: giving up or going back to
    // the saved state must not cut into either.
    uint32_t disabled = 0;
    const bool picking = gameState.sceneMode == kSceneAreaMap && areaMapState.mode == kAreaMapSquadPick;
    // Bit 2 greys out the third entry, the system menu.
    if (gameState.sceneMode == kSceneHub || picking) disabled |= 1u << 2;
    int initial = InitialEntry();
    for (;;) {
        PlayUiSound(21);
        DimScene(3, true);
        // The dimmed scene is presented, and the help sheet loaded, on every pass before the
        // dialog opens.
        if (EndFrame(0) == -1) return -1;
        if (LoadHelpSheet() == -1) return -1;
        const char* entries[4] = {langText.Get(703), langText.Get(704), langText.Get(705), langText.Get(707)};
        const int choice = ChoiceDialog(0, -30, entries, 4, false, 0, 1, disabled, 1, 0, DrawHelpMenuIcon,
                                        IsJapanese(), initial, nullptr);
        if (choice == -1) return -1;
        // A cancel leaves through the music check below.
        if (choice < 1 || choice > 4) break;
        // The saved screen is refreshed with the dimmed scene before the chosen entry runs.
        if (savedScreen.pixels) DrawDimmedScene(savedScreen.GetView());
        // The menu reopens on the entry picked last.
        initial = choice - 1;
        if (choice == 1) {
            if (ShowHelpPages(langText, 709, 713) == -1) return -1;
        } else if (choice == 2) {
            if (ShowHelpPages(langText, 714, 717) == -1) return -1;
        } else if (choice == 3) {
            const int r = RunSystemMenu();
            if (r == -1) return -1;
            // Returns at once when the scene must end, skipping the music check.
            if (r == 1) return 1;
        } else {
            if (ExportSoldierCsv() == -1) return -1;
            // The export leaves the menu after its message.
            break;
        }
    }
    // Track 1 in the base phase, 2 elsewhere. It is restarted only when it is not already the one
    // playing.
    const int track = gameState.sceneMode == kSceneBasePhase ? 1 : 2;
    if (!(CurrentMusic() == track && (musicState & kMusicPlaying))) PlayMusic(track, 1);
    return 0;
}
