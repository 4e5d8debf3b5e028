// The battle field scene: the entry from the scene cycle and the arena, the frame loop that runs
// the field ticks, plays their sounds and draws, and the small stage queries the loop and the
// battle rules share.
#pragma once
#include <cstdint>

// One field tick: 0 go on, 1 the battle ends (leave the field), 2 redraw now (no more ticks
// this frame), -1 window closing.
using FieldTickFn = int (*)();

// The scene's entry (the scene cycle's and the arena's): RunFieldBattle(viaHub, FieldTick).
int RunFieldBattle(int viaHub);
// RunFieldLoop(resume, viaHub, FieldTick).
int RunFieldLoop(int resume, int viaHub);
// The scene's entry with `tick` as the field tick. viaHub 1 when a game saved in the hub resumes
// (the hub runs before the field). 0 when the battle is over (game over included), -1 when the
// window is closing or a load failed.
int RunFieldBattle(int viaHub, FieldTickFn tick);
// Loads, starts the terrain workers, sets up the first area and runs frames of field ticks until
// a tick ends the battle. 0 when the player leaves or the battle ends, -1 on quit or a failed
// load. resume: a saved battle goes on.
int RunFieldLoop(int resume, int viaHub, FieldTickFn tick);
// Frames with effects only, no unit ticks, at `fps` frames per second; frames with Ctrl held do
// not count. 0, or -1 when the window is closing.
int RunIdleFrames(int frames, int fps);

// Music of the current stage and area, started when it differs from the one playing.
void SelectFieldBgm();
// The track SelectFieldBgm wants, or kBgmStopNow at the score-attack world's area end (its
// music is started again from track 0 at once).
constexpr int kBgmStopNow = -2;
int FieldBgmTrack();
// In the stage's last area (from area 2 on): the last-area sound and banner.
void AnnounceLastArea();
// Not stage 1, and the area number is the stage's area count.
bool IsLastArea();
// A boss stage (kind 2, not stage 1) in its last area, and force set, or the score-attack world,
// or its boss not beaten yet.
bool IsBossAreaPending(bool force);
// The stage's kind is 1 or 2.
bool IsSpecialStage();

// ---- steps of the frame loop, open for tests ----

// Field ticks to run this frame: 1, +1 with Shift held, +1 with the double-click latch; +1 below
// 25 measured frames per second and +1 more below 11; at most 5. *slow is set when the measured
// rate added ticks (the meter is then restarted).
int FieldTicksThisFrame(bool shift, bool doubleClickLatch, int measuredFps, bool* slow);

// The sound slots the frame's request words ask for, in play order; the looped last row is
// skipped while it repeats the slot of the previous frame. Returns how many were written
// (at most `cap`). `lastLooped` carries the memory between frames (-1 none); `r` is the draw of
// the last row's two variable slots (0..2).
int CollectRequestedSounds(const uint32_t words[2], int r, int* lastLooped, int* out, int cap);
// Plays the requested sounds of this frame (the sound option on, empty slots skipped).
void PlayRequestedSounds();
// Forgets the repeat guard (a new battle).
void ResetSoundRepeatGuard();

// The versus countdown after the frame's ticks: the number drawn from tick 900, and at tick
// 1200 the side with the smaller HP total (side 1 on a tie) knocked out. While paused the number
// is still drawn but nothing is decided.
// Returns the side knocked out this frame, or -1.
int RunVersusCountdown(bool paused);
// The side that loses when the versus time runs out: the smaller HP total, side 1 on a tie.
int VersusTimeLoser(int hp0, int hp1);

// The treasure mission unlocked when a stage's last area is won, or -1 for none.
int StageClearMission(int stage);

// One frame of the field loop with `tick` as the field tick: the pause, the ticks, the ambient
// job, the sounds, the redraw, the versus countdown, the frame's end and the fallen-hero hint.
// 0 go on, 1 a tick ended the battle, -1 window closing.
int RunFieldFrame(FieldTickFn tick);
// The start of a battle: the pending mission 6 cleared and, in a stage's first area, the
// statistics slots numbered.
void BeginFieldBattle();
// The end of a battle once the field's workers are stopped: game over, the treasure missions of a
// cleared stage and the battle result. 0, or -1 when the window is closing.
int FinishFieldBattle();
// "- GAME  OVER -" on black, then back to the title. 0, or -1.
int ShowGameOver();
