// One tick of the battle field, the unit of game time of a battle: effects, the units, and the
// check whether the area or the versus battle is over, whose end sequence (banners, messages,
// rewards, stage progress) the tick runs itself. Also the way on to the next area with the
// recovery between areas, the route choice, the leave prompts and the score-attack result.
#pragma once
#include <cstdint>

#include "army/game_state.h"
#include "engine/render/surface_view.h"

// Steps of the end sequences that belong to the campaign's screens, beside those of
// fieldSceneHooks; set by the program entry. An unset entry is skipped (tests leave them unset);
// MissingAreaEndHooks names them for the game's start-up check.
struct AreaEndHooks {
    // The seal event after a stage boss falls. 0, or -1.
    int (*runSealEvent)() = nullptr;
    // A story page of the ending (220 ..). 0, or -1.
    int (*runEndingMessage)(int page) = nullptr;
    // The members window of a platoon after a versus battle. 0, or -1.
    int (*showSquadMembers)(CPlaNode* platoon, int dx, int dy, int mode) = nullptr;
    // The score ranking exchange with the server (its online half). 0, or -1.
    int (*sendScoreRanking)(uint32_t highScore) = nullptr;
    // The report of an online ranked battle's end to the server, started on onlineWorker.
    // 0, or -1 when its reply buffer cannot be made.
    int (*startOnlineReport)() = nullptr;
    // The items an online ranked battle gives at its end. 0.
    int (*giveOnlineRewards)() = nullptr;
};
extern AreaEndHooks areaEndHooks;
const char* const* MissingAreaEndHooks(int* count);

// 0 go on; 1 leave the field; 2 redraw (no more ticks this frame); -1 the window is closing.
int FieldTick();
// The place of the running tick in its frame, 0 for the first (and for a tick run on its own);
// the field loop sets it. Only a frame's first tick takes a command from the keys.
extern int fieldTickInFrame;
// Walks on to the next area, through the hub when viaHub. 0, or -1.
int AdvanceToNextArea(int viaHub);
// HP and SP recovery of the field platoon between areas (Revital revives the fallen).
void ApplyAreaEndRecovery();
// The route choice at the end of an area. 1 went on, 0 stayed or the hub asked to leave, -1.
int AskNextAreaRoute(int announce);
// Entry icon of the route choice; the x shift of the entry's text (8).
int DrawNextAreaChoiceIcon(const SurfaceView& view, int entry, int x, int y);
// reason 0 asked by the player, 1 after a hero fell, 2 first clear, 3 cleared again or gates
// opened. 1 leave, 0 stay, -1.
int LeaveFieldPrompt(int reason);
// The score-attack world's result page (dead halves the score). 0, or -1.
int ShowScoreAttackResult(int dead);
// The score ranking. 0, or -1.
int ShowScoreRanking();

// ---- pieces of the tick and the end sequences, open for tests and benchmarks ----

// The HUD's part of the player's command: the button set follows the pointer and the entry under
// it becomes sceneCommand (-1 none). The entry clicked, or -1.
int UpdateFieldHudPointer();

// The state an area end records: downed units revived, the area over, hero lights lowered, the
// stage's best area and its clear. Returns 1 when the stage was cleared now, 2 when that was its
// first clear, else 0.
int RecordAreaEnd();
// The state a versus end records: the area over and which side won. Returns the winning side.
int RecordVersusEnd();
// The end of a versus battle, once a side has no force left: the winner's caption, the wait for
// a click, the winning platoons' members and the result. 1 back to the arena (a platoon-file
// match), 2 the results were shown, -1 the window is closing.
int RunVersusEnd();
// The caption of a versus battle's end over the field's picture: "Winner" and the winning
// side's name.
void DrawVersusWinnerCaption(const SurfaceView& view, int winner);
// The "Winner" box in the winning side's corner, over the darkened field above its members.
void DrawVersusWinnerBox(const SurfaceView& view, int winner);
// The ending story page after a kind-2 stage by its area-name code (220 + n).
int EndingPageForAreaCode(int areaCode);
// The text of the area's "Last Kill" line into out, or false when there was no last kill.
bool FormatLastKillLine(char* out, size_t cap);
