// Entering a ranked battle: the registration with the web server behind a "Connecting" picture,
// and the wait for the battle's report at the result.
#pragma once
#include <cstdint>

#include "army/platoon_file.h"
#include "engine/render/surface_view.h"

class CThreadSlot;

// Registers the platoon node (mode 0), or the node and the second node (mode 1), with the
// server, uploads its platoon file and brings in the opponent as the enemy side. 0 registered
// (versusState holds the opponent; the battle follows), 1 failed (message shown), -1 window
// closing or the platoon file cannot be built. However it ends, the own rank the server's reply
// named is kept in onlineBestRank; a failure changes nothing else.
int RankedBattleEntry(int node, int mode, int second);

// Brings the opponent's checked platoon record into the enemy side (clears the enemy side, then
// imports it as side 1). 1 done, 0 the record was refused. Set by the program entry; unset, an
// entry fails as refused.
extern int (*importRankedOpponent)(const PlaRecord& record);

// One frame of the registration's waiting picture into the view: the scene, darkened, a band
// and "Connecting" followed by `dots` dots.
void DrawConnectingDots(const SurfaceView& target, int dots);

// Waits with a "Connecting" picture until the slot's worker has ended (a stop is requested; the
// worker still runs to its end, bounded by the request deadlines). 0, or -1 window closing.
int RunConnectingScreen(CThreadSlot& slot);

// The registration gives up after this many frames at the frame period in force, and as long
// in real time.
constexpr int kRegistrationFrames = 391;
