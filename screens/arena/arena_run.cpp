/*
 * Plays a prepared arena as a series of versus battles. RunArena clears the enemy side, resets
 * versusState and the area map and runs the menu, then RunArenaMatches loops over arenaBracket.
 * Each pass plays the match's music, shows the bracket page, fills versusState's platoons and side
 * totals through SetUpArenaMatch, rewrites the arena stage row, seeds both random generators and
 * fights one battle. Losers' keys are zeroed, and when a round runs out of pairs the bracket is
 * sorted, shrunk to its survivors and reshuffled when their count is odd. arenaHooks can replace
 * the menu, battle, pages and music.
 */
#include "screens/arena/arena_run.h"

#include <cstdio>
#include <cstring>

#include "army/field/field_loop.h"
#include "army/field/field_state.h"
#include "army/formation.h"
#include "army/game_tables.h"
#include "army/unit_rules.h"
#include "engine/app/frame.h"
#include "engine/app/image_globals.h"
#include "engine/app/random.h"
#include "engine/app/runtime.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"
#include "engine/platform/platform.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "engine/sound/sound.h"
#include "engine/ui/boxes.h"
#include "engine/ui/message_box.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"
#include "screens/arena/arena_ladder.h"
#include "screens/arena/arena_menu.h"
#include "screens/arena/arena_state.h"
#include "screens/campaign/messages.h"
#include "screens/map/area_map.h"
#include "screens/scene_redraw.h"
#include "screens/title.h"

// All hooks start null, which selects the menu, battle, page and music code of this file.
ArenaHooks arenaHooks;
// Eight pictures, so the low three bits of one random draw can pick any of them.
const uint8_t arenaFloorPictures[8] = {2, 3, 6, 7, 8, 11, 12, 13};
const SurfaceView bracketClip{nullptr, 73, 47, 814, 446, 0};

namespace {

constexpr int kTextSquadLabel = 46;
constexpr int kTextFileUnusable = 56;
constexpr int kTextReshuffle = 57;
constexpr int kTextWinner = 58;
// The final's floor is one of these five, chosen by RandBelow(5).
constexpr uint8_t kFinalFloors[5] = {11, 2, 8, 12, 13};

// The bracket page picture, loaded for one RunArena.
CSurface bracketPicture;

int ShowPage(ArenaPage page) {
    // A showPage hook replaces every page, the picture load included.
    if (arenaHooks.showPage) return arenaHooks.showPage(page);
    switch (page) {
    case ArenaPage::kStart: {
        PlayUiSound(68);
        if (FadeToBlack(screenView, 40) == -1) return -1;
        CScreenJob loader;
        if (loader.LoadBackground("ARENA.VH") != 0) return -1;
        const CSurface& b = loader.Background();
        // The background is copied at 2 bytes per pixel into bracketPicture, which the later pages
        // draw from until RunArena frees it.
        if (bracketPicture.Alloc(b.width, b.height) != 0) return -1;
        std::memcpy(bracketPicture.pixels, b.pixels, size_t(b.width) * size_t(b.height) * 2);
        return 0;
    }
    case ArenaPage::kBracket:
    case ArenaPage::kRoundEnd: {
        // Both pages redraw the bracket from bracketPicture and show it through a screen job on
        // workSurface; only the page before a match runs ArenaBracketFrame while waiting.
        DrawArenaBracket(bracketPicture);
        CScreenJob job(&workSurface);
        if (job.Show(1, 30) == -1) return -1;
        PlayUiSound(2);
        if (page == ArenaPage::kBracket) return job.WaitClick(1, ArenaBracketFrame);
        return job.WaitClick(1);
    }
    case ArenaPage::kReshuffle:
        PlayUiSound(20);
        ApplyShadeTable(screenView, 3);
        return ShowMessageBox(screenView, langText.Get(kTextReshuffle), 0, 0, 0, 0) == -1 ? -1 : 0;
    case ArenaPage::kWinner: {
        if (StopMusic() == -1) return -1;
        DrawArenaBracket(bracketPicture);
        CScreenJob job(&workSurface);
        if (job.Show(1, 30) == -1) return -1;
        PlayUiSound(111);
        const int side = (versusState.flags & kVersusSide1Won) ? 1 : 0;
        // The winner's entry in the last match, e.g. match 0 won by side 1 is entry 1.
        const int entry = 2 * versusState.match + side;
        const int file = static_cast<int>(arenaBracket[entry].item);
        char text[256];
        FormatText(text, langText.Get(kTextWinner),
                   {file >= 0 && file < kArenaFileMax ? arenaFileList[file].owner : ""});
        const SurfaceView view = workSurface.GetView();
        DrawCaptionBand(view, 0, 100, text, 1);
        if (CrossFadeBands(screenView, view, 0.25f, 15) == -1) return -1;
        // The captioned view becomes the backdrop of the click-wait loop.
        backdropView = view;
        return RunFrameLoop(WaitClickFrame, 30) == -1 ? -1 : 0;
    }
    }
    return 0;
}

int PlayArenaMusic(int track) {
    // Loop flag 1 is passed either way.
    return arenaHooks.playMusic ? arenaHooks.playMusic(track, 1) : PlayMusic(track, 1);
}

int RunBattle() {
    if (arenaHooks.runBattle) return arenaHooks.runBattle();
    // Any result except -1 counts as a finished battle.
    return RunFieldBattle(0) == -1 ? -1 : 0;
}

// The squads of a side in the current match (platoons 0 and 1).
CPlaNode* SidePlatoon(int side, int platoon) {
    return platoon == 0 ? versusState.firstPlatoon[side] : versusState.secondPlatoon[side];
}

// Clears the squad's orders, fought and deployed flags, target and buffs, and resets each live
// member, so a winning squad's next match starts from these cleared values; null does nothing.
void RestoreSquad(CPlaNode* squad) {
    if (!squad) return;
    squad->order &= ~kSquadOrderMask;
    squad->order &= ~kNodeOrderFought;
    squad->lineFlags &= ~kNodeDeployed;
    squad->targetX = 0;
    for (int16_t& b : squad->buffs)
        b = 0;
    for (uint16_t member : squad->children)
        if (CChr* c = LiveUnitAt(member)) ChrResetForBattle(*c);
}

void SetSideName(int side, const char* name) {
    // A null name clears the side name; longer names are cut to the field.
    std::snprintf(versusState.side[side].name, sizeof versusState.side[side].name, "%s", name ? name : "");
}

void NameSideBySquad(int side) {
    const CPlaNode* squad = SidePlatoon(side, 0);
    // With no squad or no leader the side name stays as it was.
    if (!squad) return;
    const CChr* leader = LiveUnitAt(GetFirstMember(squad->index));
    if (!leader) return;
    char name[sizeof leader->name + 1];
    // Bounded by the size of the name field, so a field without a terminator is still read safely
    // within its bounds.
    std::snprintf(name, sizeof name, "%.*s", int(sizeof leader->name), leader->name);
    char text[sizeof versusState.side[0].name];
    FormatText(text, langText.Get(kTextSquadLabel), {name});
    SetSideName(side, text);
}

CPlaNode* EntryNode(int entry) {
    // Out-of-range entries and dead nodes give null; a missing first platoon then makes
    // SetUpArenaMatch return 1.
    if (entry < 0 || entry > ArenaBracketLast() || entry >= arenaBracket.capacity) return nullptr;
    CPlaNode* n = LiveNodeAt(static_cast<int>(arenaBracket[entry].item));
    return n;
}

} // namespace

int BracketPlatoonsPerSide() {
    // Only the double squad tournament pairs bracket entries per side; ladder and online doubles
    // take their squads from selection, so the bracket counts one entry per side for them.
    return versusState.kind == kArenaSquads && versusState.platoonsPerSide == 2 ? 2 : 1;
}

int ArenaMatchMusic(bool final) {
    // Every match before the final plays 15; in the final the ladder plays 12 at place 1 and 16
    // elsewhere, squads 15 and other kinds 12.
    if (!final) return 15;
    switch (versusState.kind) {
    case kArenaLadder:
        return versusState.selection[kSelPlace] == 1 ? 12 : 16;
    case kArenaSquads:
        return 15;
    default:
        return 12;
    }
}

void SetArenaStageRow(bool final) {
    StageRow& row = stageTable[kArenaStage];
    if (!final) {
        // Three draws are taken for every non-final match, whichever picture comes out.
        const uint32_t r1 = RandNext(randState), r2 = RandNext(randState), r3 = RandNext(randState);
        row.floorPicture = arenaFloorPictures[r1 & 7];
        // Example: r1 & 7 = 2 selects picture 6, with colours 4 or 24 and 12 or 14; any other
        // picture gets 0 or 2 and 4 or 6.
        if (row.floorPicture == 6) {
            row.colourIndex = (r2 & 1) ? 4 : 24;
            row.colourIndex2 = 12 + ((r3 & 1) ? 0 : 2);
        } else {
            row.colourIndex = (r2 & 1) ? 0 : 2;
            row.colourIndex2 = 4 + ((r3 & 1) ? 0 : 2);
        }
        row.floorType = 2;
        return;
    }
    row.floorPicture = kFinalFloors[RandBelow(5)];
    row.colourIndex = 34;
    row.colourIndex2 = 26;
    // With a seal count of 6 or more in its low four bits, half of the finals switch to picture 2
    // with colours 32 and 52; RandBelow(100) is drawn only when the seal test passes.
    if ((gameState.sealCount & 0xF) >= 6 && RandBelow(100) < 50) {
        row.colourIndex = 32;
        row.colourIndex2 = 52;
        row.floorPicture = 2;
    }
    row.floorType = 1;
}

int SetUpArenaMatch() {
    // Cleared first, so a failed setup cannot keep the last match's squads.
    for (int s = 0; s < 2; ++s)
        versusState.firstPlatoon[s] = versusState.secondPlatoon[s] = nullptr;
    const int m = versusState.match;
    switch (versusState.kind) {
    case kArenaSquads: {
        const int a = BracketPlatoonsPerSide();
        // First entry of the match: single m = 2 gives entries 4 and 5; double m = 1 gives 4 and 5
        // to side 0 and 6 and 7 to side 1.
        const int c = 2 * a * m;
        if (a == 1) {
            versusState.firstPlatoon[0] = EntryNode(c);
            versusState.firstPlatoon[1] = EntryNode(c + 1);
        } else {
            versusState.firstPlatoon[0] = EntryNode(c);
            versusState.secondPlatoon[0] = EntryNode(c + 1);
            versusState.firstPlatoon[1] = EntryNode(c + 2);
            versusState.secondPlatoon[1] = EntryNode(c + 3);
        }
        NameSideBySquad(0);
        NameSideBySquad(1);
        break;
    }
    case kArenaFiles: {
        // Enemy units are cleared before both sides are imported from files.
        ClearEnemyUnits();
        for (int s = 0; s < 2; ++s) {
            const int entry = 2 * m + s;
            // An entry past the last is skipped; the first-platoon check after the switch decides
            // whether a match remains.
            if (entry > ArenaBracketLast()) continue;
            const int index = static_cast<int>(arenaBracket[entry].item);
            if (index < 0 || index >= kArenaFileMax) return 1;
            const ArenaFileEntry& file = arenaFileList[index];
            PlaRecord record;
            const int r = LoadPlatoonRecord(file.path, versusState.platoonsPerSide == 2 ? 1 : 0, record,
                                            false, nullptr);
            if (r == -1) return -1;
            // A record that fails to load or import shows text 56 and ends the tournament with 1.
            if (r == 0 || ImportPlatoon(s, record) == 0) {
                PlayUiSound(18);
                return ShowMessageBox(screenView, langText.Get(kTextFileUnusable), 0, 0, 0, 0) == -1 ? -1 : 1;
            }
            SetSideName(s, file.owner);
        }
        break;
    }
    case kArenaLadder:
    case kArenaOnline: {
        gameState.fieldControl &= ~1u;
        versusState.firstPlatoon[0] = LiveNodeAt(versusState.selection[0]);
        // A single match takes selection 0 and 1; a double takes 0 and 1 for side 0 and 2 and 3
        // for side 1.
        if (versusState.platoonsPerSide == 2) {
            versusState.firstPlatoon[1] = LiveNodeAt(versusState.selection[2]);
            versusState.secondPlatoon[0] = LiveNodeAt(versusState.selection[1]);
            versusState.secondPlatoon[1] = LiveNodeAt(versusState.selection[3]);
        } else {
            versusState.firstPlatoon[1] = LiveNodeAt(versusState.selection[1]);
        }
        // Side 0 bears the name in chrTable[1], bounded like the leader names.
        char hero[sizeof gameState.chrTable[1].name + 1];
        std::snprintf(hero, sizeof hero, "%.*s", int(sizeof gameState.chrTable[1].name),
                      gameState.chrTable[1].name);
        SetSideName(0, hero);
        if (versusState.kind == kArenaLadder)
            SetSideName(1, GetArenaPlatoonName(versusState.platoonsPerSide == 2 ? 1 : 0,
                                               versusState.selection[kSelPlace]));
        else
            SetSideName(1, versusState.opponentName);
        break;
    }
    default:
        return 1;
    }
    // Both sides need a first platoon; otherwise no match remains.
    if (!versusState.firstPlatoon[0] || !versusState.firstPlatoon[1]) return 1;
    for (int s = 0; s < 2; ++s) {
        VersusSide& side = versusState.side[s];
        side.force = side.hp = side.sp = 0;
        for (int p = 0; p < 2; ++p) {
            const CPlaNode* squad = SidePlatoon(s, p);
            if (!squad) continue;
            side.force += SumSquadForce(squad->index);
            int hp = 0, sp = 0;
            SumSquadHpSp(squad->index, &hp, &sp);
            side.hp += hp;
            side.sp += sp;
        }
        // Totals start full: the maxima are the sums at the start of the match.
        side.hpMax = side.hp;
        side.spMax = side.sp;
    }
    return 0;
}

int RunArenaMatches() {
    if (ShowPage(ArenaPage::kStart) == -1) return -1;
    for (;;) {
        const int a = BracketPlatoonsPerSide();
        const int last = ArenaBracketLast();
        // Final when the last index is at most 2a, e.g. a single tournament of three entries (last
        // 2) or fewer.
        const bool final = last <= 2 * a;
        const int track = ArenaMatchMusic(final);
        if (PlayArenaMusic(track) == -1) return -1;
        stageTable[kArenaStage].music = static_cast<uint8_t>(track);
        if (ShowPage(ArenaPage::kBracket) == -1) return -1;
        const int set = SetUpArenaMatch();
        if (set == -1) return -1;
        // 1, for no match left or an unusable file, ends the matches without an error.
        if (set != 0) return 0;
        // Side 1's squads are put on side 1 before the battle.
        for (CPlaNode* squad : {versusState.firstPlatoon[1], versusState.secondPlatoon[1]})
            if (squad) SetNodeSide(1, squad->index);
        SetArenaStageRow(final);
        // Each match starts from the same generators whatever was played before it.
        SeedRand(randState2, GetMilliseconds());
        SeedRand(randState, GetMilliseconds());
        // kVersusBattle is set only for the battle itself.
        versusState.flags |= kVersusBattle;
        const int fought = RunBattle();
        versusState.flags &= ~kVersusBattle;
        if (fought == -1) return -1;

        const int m = versusState.match;
        // Side 0 loses unless side 1 is flagged as the winner.
        const int loser = (versusState.flags & kVersusSide1Won) ? 0 : 1;
        // First bracket entry of the losing side: single m = 1 with loser 1 gives entry 3; double
        // m = 0 with loser 1 gives entries 2 and 3.
        const int loserFirst = 2 * a * m + a * loser;
        auto knockOutEntries = [&] {
            for (int e = loserFirst; e < loserFirst + a && e <= last; ++e) {
                // A key of 0 sinks the entry at the next sort and ends the survivor count; a file
                // also loses its strength and soldiers.
                arenaBracket[e].key = 0;
                if (versusState.kind == kArenaFiles) {
                    const int index = static_cast<int>(arenaBracket[e].item);
                    if (index >= 0 && index < kArenaFileMax)
                        arenaFileList[index].strength = arenaFileList[index].soldiers = 0;
                }
            }
        };
        // With last below 2a the match just played was the bracket's only one; the file tournament
        // marks its loser and shows the winner, other kinds end without knocking out.
        if (last < 2 * a) {
            if (versusState.kind == kArenaFiles) {
                knockOutEntries();
                if (ShowPage(ArenaPage::kWinner) == -1) return -1;
            }
            return 0;
        }
        knockOutEntries();
        if (versusState.kind == kArenaFiles) {
            ClearEnemyUnits();
        } else {
            const int winner = 1 - loser;
            RestoreSquad(SidePlatoon(winner, 0));
            RestoreSquad(SidePlatoon(winner, 1));
        }
        RecountArmy();
        ++versusState.match;
        // The round ends once the next match's last entry would lie past last: single with 5
        // entries (last 4) ends when match becomes 2, as 4 < 1 + 4, leaving entry 4 unpaired but
        // alive.
        if (last < (a == 1 ? 1 : 3) + 2 * a * versusState.match) {
            if (ShowPage(ArenaPage::kRoundEnd) == -1) return -1;
            arenaBracket.SortDescending(last);
            int survivors = 0;
            // Survivors are counted from the front of the sorted bracket up to the first zero key.
            while (survivors <= last && arenaBracket[survivors].key != 0)
                ++survivors;
            ArenaBracketCount() = survivors;
            ArenaBracketLast() = survivors - 1;
            versusState.match = 0;
            // An odd survivor count, e.g. 5 entries less 2 losers, gives every survivor a new
            // random key and reorders them before the next round.
            if (survivors & 1) {
                for (int e = 0; e < survivors; ++e)
                    arenaBracket[e].key = RandRange(10, 2147483647);
                arenaBracket.SortDescending(survivors - 1);
                if (ShowPage(ArenaPage::kReshuffle) == -1) return -1;
            }
        }
    }
}

int RunArena() {
    // Whatever an earlier arena or battle left on the enemy side goes, with its items.
    ClearEnemyUnits();
    // Saved before the arena changes the music; a negative value means none was playing.
    const int music = gameState.currentMusic;
    gameState.currentStage = kArenaStage;
    // Every arena starts from an empty versusState.
    versusState = VersusState{};
    auto prepareMap = [] {
        // With a menu hook the area map is left untouched, here and after a cancel.
        if (arenaHooks.runMenu) return;
        SetAreaMapMode(kAreaMapNotice);
        InitAreaMapMenu();
        areaMapState.listFocus = 0;
        InitAreaMapMenu();
        areaMapButtonSet.keyIndex = 5;
        areaMapButtonSet.hovered = 5;
        RefreshAreaMapHud();
    };
    prepareMap();
    RecountArmy();
    // With no squads nothing is played and the menu never opens.
    if (armySummary.squads == 0) return 0;
    const int chosen = arenaHooks.runMenu ? arenaHooks.runMenu() : RunArenaMenu();
    if (chosen <= 0) {
        ClearEnemyUnits();
        // Only a plain cancel puts the map back; -1 returns at once.
        if (chosen == 0) prepareMap();
        return chosen;
    }
    const int r = RunArenaMatches();
    // The bracket picture is released whatever the matches returned.
    bracketPicture.Free();
    ClearEnemyUnits();
    if (r == -1) return -1;
    // The music that played before the arena, or silence when none did.
    if ((music >= 0 ? PlayArenaMusic(music) : StopMusic()) == -1) return -1;
    gameState.currentStage = 0;
    return 1;
}
