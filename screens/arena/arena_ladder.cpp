/*
 * Runs the arena ladder menus: menuRank offers four ladder pages and BACK, and a chosen page runs
 * RunTekiPlaMenu, which shows a CMenuTekiPla of ten places and BACK over savedScreen. Picking an
 * opponent place asks for the player's squads through PickSquads and stores them, the per-side
 * count and the place into versusState. Each ladder has the player inserted among the built-in
 * platoons; LadderPlatoonAt maps a place to a platoon number, which indexes the name and prefix
 * tables and the data-set entry that LoadArenaPlatoonList imports into the enemy side.
 */
#include "screens/arena/arena_ladder.h"

#include <cstdio>
#include <cstring>

#include "army/field/field_state.h"
#include "army/formation.h"
#include "army/unit_rules.h"
#include "army/items.h"
#include "army/platoon_file.h"
#include "engine/app/frame.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "engine/render/surface.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/modal_guards.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"
#include "screens/arena/arena_state.h"
#include "screens/map/area_map.h"
#include "screens/scene_redraw.h"

// Indexed [ladder][platoon number - 1]; each row ends with nullptr.
const char* const arenaPlatoonNames[2][kLadderPlatoons + 1] = {
    {"Spirial Force",     "GENREI",
     "Diarogue A",        "Padina A",
     "Mond Ritter",       "Dragonnail",
     "Ancient Paladin A", "Schwerer Panzer A",
     "Eisprinzessin",     "Meister Flamme",
     "Diarogue B",        "Padina B",
     "Jet-black Wings A", "Ancient Paladin B",
     "Jet-black Wings B", "MURASAME",
     "Star Orions",       "Schwerer Panzer B",
     "Moon Goddess",      nullptr},
    {"Spirial Force", "GENREI",         "Diarogue",           "Padina",          "Suzaku",
     "Sternenritter", "Elder Morvel A", "Jet-black Darkness", "Eisprinzessin",   "Meister Flamme",
     "God Vital",     "Elder Morvel B", "Zwei Tiger",         "Jet-black Wings", "Ancient Paladin",
     "MURASAME",      "Moon Goddess",   "Devil Knights",      "Dragon Kings",    nullptr},
};
// Same indexing as arenaPlatoonNames; the prefix begins the names of the loaded platoon's units.
const char* const arenaUnitPrefixes[2][kLadderPlatoons + 1] = {
    {"Spirial", "GENREI",   "Diarogue", "Padina",    "Mond",    "Dragonnail", "Ancient",
     "Panzer",  "Eisp",     "Flamme",   "DiarogueB", "PadinaB", "WingA",      "AncientB",
     "WingB",   "MURASAME", "Star",     "PanzerB",   "Moon",    nullptr},
    {"Spirial",  "GENREI",   "Diarogue", "Padina", "Suzaku", "Stern", "Elder",
     "Darkness", "Eisp",     "Flamme",   "Vital",  "ElderB", "Tiger", "Wing",
     "Ancient",  "MURASAME", "Moon",     "Knight", "Dragon", nullptr},
};
// Labels of places 1 to 3 keep the $ sequences that the text drawing interprets.
const char* const arenaRankLabels[3] = {"$01st$-", "$02nd$-", "$03rd$-"};
const uint8_t ladderFirstOpenRow[2] = {1, 1};

CMenuRank menuRank;

namespace {

constexpr int kTextLadderPage = 79; // 79-82: the four ladder pages
constexpr int kTextSquadLabel = 46;
constexpr int kTextArenaHeading = 65;
constexpr int kRowHeight = 42;

int PlayerPlace(int ladder) {
    const int p = gameState.arenaPlace[ladder ? 1 : 0];
    // A stored place outside 1..kArenaLadderRows is treated as the last place.
    return p >= 1 && p <= kArenaLadderRows ? p : kArenaLadderRows;
}

// The first hero's name shortened to 260 pixels of the Japanese font, kept in arenaPathBuffer as
// the name shown for the player's own place.
const char* OwnPlaceName() {
    const CChr& hero = gameState.chrTable[1];
    // The pointer returned stays valid only until arenaPathBuffer is next written, as the arena
    // folder picker does.
    std::snprintf(arenaPathBuffer, sizeof arenaPathBuffer, "%.*s", int(sizeof hero.name), hero.name);
    if (pfFonts[1].glyphSheet.FrameCount() > 0) pfFonts[1].TruncateToWidth(arenaPathBuffer, 260);
    return arenaPathBuffer;
}

void DrawRowText(const SurfaceView& view, int x, int y, const char* text, int font) {
    // Text is drawn 12 pixels right of and 13 below the row's corner.
    DrawShadowText(view, view, x + 12, y + 13, text, -1, 0, 16, font);
}

} // namespace

int LadderPlatoonAt(int place, int playerPlace) {
    if (place == playerPlace) return 0;
    // With the player at place 5: place 3 gives platoon 3, place 5 gives 0 and place 8 gives 7.
    return place < playerPlace ? place : place - 1;
}

const char* GetArenaPlatoonName(int ladder, int place) {
    const int l = ladder >= 1 ? 1 : 0;
    const int n = LadderPlatoonAt(place, PlayerPlace(l));
    if (n == 0) return OwnPlaceName();
    // Places that map outside 1..19 yield an empty name.
    if (n < 1 || n > kLadderPlatoons) return "";
    return arenaPlatoonNames[l][n - 1];
}

void FormatLadderPlace(char* out, size_t size, int place) {
    if (place >= 1 && place <= 3)
        std::snprintf(out, size, "%s", arenaRankLabels[place - 1]);
    else
        std::snprintf(out, size, "%dth", place);
}

void FormatArenaPlatoonEntry(char* out, size_t size, int n, int ladder) {
    std::snprintf(out, size, "DATA\\arena%02d.pla%d", n, ladder ? 2 : 1);
}

uint32_t RankMenuDisabledRows() {
    uint32_t mask = 0;
    // Row 0 and row 2 are the first pages of ladders 0 and 1.
    if (PlayerPlace(0) >= 12) mask |= 1u << 0;
    if (PlayerPlace(1) >= 12) mask |= 1u << 2;
    return mask;
}

uint32_t LadderPageDisabledRows(int rankRow) {
    const int ladder = rankRow >= 2 ? 1 : 0;
    // Bit 1 of rankRow picks the ladder and bit 0 the second page, places 11 to 20.
    const int first = (rankRow & 1) ? 11 : 1;
    uint32_t mask = 0;
    // With the player at 5 on page 1, places 1 to 3 are disabled and place 4 stays open; at most
    // ten bits are set per page.
    for (int i = first; i < PlayerPlace(ladder) - 1 && i - first < 10; ++i)
        mask |= 1u << (i - first);
    return mask;
}

int LoadArenaPlatoonList(int perSide, int place) {
    // Enemy units are cleared first, so a failed load leaves the enemy side empty.
    ClearEnemyUnits();
    const int ladder = perSide == 2 ? 1 : 0;
    const int n = LadderPlatoonAt(place, PlayerPlace(ladder));
    // The player's own place maps to 0 and is refused here.
    if (n < 1 || n > kLadderPlatoons) return -1;
    char entry[64];
    FormatArenaPlatoonEntry(entry, sizeof entry, n, ladder);
    PlaRecord record;
    // Only a result of exactly 1 counts as loaded.
    if (LoadPlatoonRecord(entry, ladder, record, true, nullptr) != 1) return -1;
    if (ImportPlatoon(0, record) == 0) return -1;
    const char* prefix = arenaUnitPrefixes[ladder][n - 1];
    const int parent = GetEnemySquadParent();
    const CPlaNode* parentNode = LiveNodeAt(parent);
    int d = 0;
    // Without a live parent node no selection slot is written.
    for (int i = 0; i < perSide && parentNode; ++i) {
        const int squad = parentNode->children[i];
        // The slot is set even when the squad node is not live.
        versusState.selection[perSide + i] = squad;
        const CPlaNode* node = LiveNodeAt(squad);
        if (!node) continue;
        for (int k = 0; k < kNodeMaxChildren; ++k) {
            CChr* c = LiveUnitAt(node->children[k]);
            if (!c) continue;
            // d runs across squads, so numbering continues: after five members in squad one, the
            // next is "<prefix> 06".
            ++d;
            // The upper four bits are kept; the lower four become 3 for a squad's first child and
            // 0 otherwise.
            c->markDormancy = static_cast<uint8_t>((c->markDormancy & 0xF0) | (k == 0 ? 3 : 0));
            std::snprintf(c->name, sizeof c->name, "%s %02d", prefix, d);
            for (uint16_t item : {c->weapon, c->magicWeapon})
                if (ItemInUse(item)) {
                    CItem& it = gameState.itemTable[item];
                    // Each weapon in use takes its kind's name in the current language.
                    std::snprintf(it.name, sizeof it.name, "%s", GetItemKindName(it.kind, IsJapanese()));
                }
            for (uint16_t& use : c->skillUse)
                use = 0;
        }
    }
    return 0;
}

void SetUpRankMenu() {
    menuRank.x = 90;
    menuRank.y = 120;
    menuRank.width = 300;
    menuRank.height = 210;
    menuRank.rowHeight = kRowHeight;
    // Four ladder pages and BACK.
    menuRank.rowCount = 5;
    menuRank.framesOpen = 0;
    menuRank.selected = -1;
    menuRank.disabledMask = RankMenuDisabledRows();
    // Input pressed before the menu opens is discarded.
    inputState.pressedInput = 0;
}

int CMenuRank::OnDecide(const SurfaceView&, int row) {
    // Row -1 goes back only after 30 frames open, so an early cancel does nothing.
    if (row == -1) return framesOpen > 30 ? kMenuListBack : 0;
    if (row == rowCount - 1) return kMenuListBack;
    PlayUiSound(3);
    const int r = RunTekiPlaMenu(row);
    if (r == -1) return -1;
    // Back from the page redraws this menu and keeps it open.
    if (r == 1) {
        RedrawOverBackground();
        return 0;
    }
    return kMenuListChosen;
}

void CMenuRank::DrawItem(const SurfaceView& view, int ix, int iy, int row) {
    if (row == rowCount - 1) {
        DrawBackItem(view, ix, iy);
        return;
    }
    DrawRowText(view, ix, iy, langText.Get(kTextLadderPage + row), CurrentLanguageFont());
}

void CMenuRank::Draw(const SurfaceView& view) {
    CMenuList::Draw(view);
    char title[256];
    std::snprintf(title, sizeof title, " - %s - ", langText.Get(kTextArenaHeading));
    DrawTitleBalloon(view, title);
}

void CMenuRank::Redraw(const SurfaceView& view, int animate) {
    DrawSceneBackground(view, animate);
    // The scene is shaded and blurred so the menu stands over a dimmed background.
    ApplyShadeTable(view, 3);
    BlurRect(view, 2, 0, 0, view.width, view.height);
    Draw(view);
}

int CMenuTekiPla::OnDecide(const SurfaceView&, int row) {
    if (row == -1) return framesOpen > 30 ? kMenuListBack : 0;
    if (row == rowCount - 1) return kMenuListBack;
    const int place = row + firstPlace;
    // The player's own place plays sound 2 and leaves the page open.
    if (place == PlayerPlace(ladder)) {
        PlayUiSound(2);
        return 0;
    }
    PlayUiSound(3);
    if (place < ladderFirstOpenRow[ladder]) {
        PlayUiSound(5);
        if (MessageDialog(0, "Sorry... Coming soon!", kDialogOk, kBackdropDim, 3, 3) == -1) return -1;
        RedrawOverBackground();
        return 0;
    }
    const int perSide = ladder + 1;
    versusState.selection[0] = 0;
    versusState.selection[kSelPickCount] = perSide;
    char prompt[512];
    // The prompt uses the page text of this ladder and half: ladder 1's second page is text 82.
    const int page = kTextLadderPage + 2 * ladder + (firstPlace != 1);
    std::snprintf(prompt, sizeof prompt, "%s\n  VS [ $0%s$- ]", langText.Get(page),
                  GetArenaPlatoonName(ladder, place));
    uint16_t picks[2] = {0, 0};
    if (PickSquads(picks, perSide, prompt) == -1) return -1;
    for (int i = 0; i < perSide; ++i)
        versusState.selection[i] = picks[i];
    // Only a final nonzero pick confirms; the area map is drawn and a frame ended before the
    // choice is returned.
    if (picks[perSide - 1] != 0) {
        DrawAreaMap(screenView, 1);
        if (EndFrame(1) == -1) return -1;
        return kMenuListChosen;
    }
    RedrawOverBackground();
    return 0;
}

void CMenuTekiPla::DrawItem(const SurfaceView& view, int ix, int iy, int row) {
    if (row == rowCount - 1) {
        DrawBackItem(view, ix, iy);
        return;
    }
    const int place = row + firstPlace;
    const int own = PlayerPlace(ladder);
    // The player's own row is greyed and places above it get frame 21 at the right end.
    if (place == own) GrayscaleRect(view, ix, iy, width - 1, rowHeight - 2);
    char label[32];
    FormatLadderPlace(label, sizeof label, place);
    char name[128];
    FormatText(name, langText.Get(kTextSquadLabel), {GetArenaPlatoonName(ladder, place)});
    char text[192];
    std::snprintf(text, sizeof text, "%s : %s", label, name);
    DrawRowText(view, ix, iy, text, 1);
    if (place < own) sysImage.Draw(view, view, ix + width - 58, iy - 4, 21);
}

void CMenuTekiPla::Redraw(const SurfaceView& view, int) {
    // A fixed counter freezes the cursor pulse: (98 & 31) / 2 is 1, so the scale is (1 + 2) * 0.03
    // = 0.09.
    frameCounter = 98;
    DrawSceneBackground(view, 1);
    ApplyShadeTable(view, 3);
    BlurRect(view, 2, 0, 0, view.width, view.height);
    menuRank.Draw(view);
    // The rank row that opened this page stays lit behind it: its highlight drawn as if held.
    if (menuRank.selected >= 0 && menuRank.selected < menuRank.rowCount) {
        ButtonEntry& entry = menuRank.rows[menuRank.selected];
        if (entry.draw) {
            const uint8_t state = entry.state;
            // State 5 is set only for this call and restored so the rank menu's own state is
            // unchanged.
            entry.state = 5;
            entry.draw(view, entry, frameCounter);
            entry.state = state;
        }
    }
    const int t = static_cast<int>((frameCounter & 31) / 2);
    menuRank.cursor.DrawCursor(static_cast<float>(((t >= 8 ? 16 - t : t) + 2) * 0.03), view);
    // A second shade darkens the rank menu before this page is drawn over it.
    ApplyShadeTable(view, 3);
    CMenuList::Draw(view);
}

int RunTekiPlaMenu(int rankRow) {
    CMenuTekiPla page;
    page.ladder = rankRow >= 2 ? 1 : 0;
    // Rank row 3 opens ladder 1 at places 11 to 20.
    page.firstPlace = (rankRow & 1) ? 11 : 1;
    page.x = 360;
    page.y = 40;
    page.width = 400;
    page.height = 462;
    page.rowHeight = kRowHeight;
    page.rowCount = 11;
    page.disabledMask = LadderPageDisabledRows(rankRow);
    // Without a saved screen there is nothing to draw the page over, so it reports window closing.
    if (!savedScreen.pixels) return -1;
    const SurfaceView view = savedScreen.GetView();
    page.Redraw(view, 1);
    const int r = page.Run(&savedScreen, 0);
    if (r == -1) return -1;
    if (r != kMenuListChosen) {
        PlayUiSound(1);
        return 1;
    }
    versusState.platoonsPerSide = static_cast<uint8_t>(page.ladder + 1);
    // The chosen place is the row plus the page's first place: row 2 on a second page is place 13.
    versusState.selection[kSelPlace] = page.selected + page.firstPlace;
    return 0;
}
