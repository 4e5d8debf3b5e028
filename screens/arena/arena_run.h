// The arena mode of the area map: the menu prepares a match, then the matches are fought one by
// one as versus battles on the battle field, with a bracket page before each, and a knock-out
// tournament for the player's own squads or for platoon files.
#pragma once
#include <cstdint>

#include "engine/render/surface.h"
#include "engine/render/surface_view.h"

// What the arena shows between the battles; the tests record these instead of drawing.
enum class ArenaPage : uint8_t {
    kStart,     // the start sound, fade to black, the bracket picture loaded
    kBracket,   // before a match: the bracket page, waiting for a click
    kRoundEnd,  // a round ended: the bracket page again
    kReshuffle, // an odd number of survivors drew new keys (text 57)
    kWinner,    // the file tournament's winner caption
};

struct ArenaHooks {
    // The arena menu (RunArenaMenu when null).
    int (*runMenu)() = nullptr;
    // One versus battle with versusState set up (RunFieldBattle without hub when null): 0, or -1.
    int (*runBattle)() = nullptr;
    // A page between battles (the real drawing when null): 0, or -1.
    int (*showPage)(ArenaPage page) = nullptr;
    // Music (PlayMusic when null).
    int (*playMusic)(int track, int loop) = nullptr;
};
extern ArenaHooks arenaHooks;

// The arena's stage row.
constexpr int kArenaStage = 13;
extern const uint8_t arenaFloorPictures[8];
extern const SurfaceView bracketClip;

// 1 the arena ended normally, 0 nothing was played, -1 window closing. Every way out releases the
// enemy side's units and their items.
int RunArena();
// The matches of a prepared arena (after the menu): 0, or -1.
int RunArenaMatches();
// 0 a match is set up in versusState, 1 none remains (or a file cannot be used: its message was
// shown), -1 window closing.
int SetUpArenaMatch();
// Platoons per side in the bracket: 2 in a double squad tournament, else 1.
int BracketPlatoonsPerSide();
// The music of the coming match: 15, or in the final 12 / 16 by kind.
int ArenaMatchMusic(bool final);
// Rewrites the arena's stage row for a match from randState.
void SetArenaStageRow(bool final);

void DrawArenaBracket(const CSurface& picture);
void DrawBracketPlate(const SurfaceView& view, const SurfaceView& clip, int x, int y, const char* name,
                      int force);
void DrawBracketSquad(const SurfaceView& view, const SurfaceView& clip, int x, int y, int squad);
void DrawBracketRoundCaption(const SurfaceView& view, const SurfaceView& clip, int y, bool final, int number);
int ArenaBracketFrame(int frame);
