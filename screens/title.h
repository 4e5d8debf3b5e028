// The title scene, the first of every pass of the scene cycle: the settings in their title
// mode, the title pictures, the game of the current slot loaded (or a new one started), the
// battle sounds loaded on a worker, then either a short caption (a game saved on the battle field
// or in the hub) or the prologue, the title page and, for a new game, the naming and the intro.
// Also the frame callbacks of the title page and of every click-to-continue page.
#pragma once
#include <cstdint>

class CScreenJob;
class CThreadSlot;

// 0 go on to the scene cycle, -1 the window is closing or a step failed (the program ends).
int RunTitle();
// Worker body: loads the battle sound set into slots 69-122.
void TitleSoundLoader(CThreadSlot* slot);
// Frame callbacks: 0 go on, 1 done, -1 the window is closing.
int TitleFrame(int frame);
int WaitClickFrame(int frame);
int WaitClickBlurFrame(int frame);

// Sets the prologue's scroll up on a job: the prologue image of the language rising from y 528
// over the job's background until it has risen past its own height and 450 more, a held input
// speeding it up 15 times, 30 times when a game already exists.
void SetUpPrologueScroll(CScreenJob& job, bool gameExists);

// A game exists once its second hero has a name (a new game's heroes start unnamed).
bool GameExists();
// The scene the title leaves for a game saved in scene s: 3 and 4 resume where they were, 2 the
// area map, everything else the base phase's 0 (the scene cycle then runs the base phase).
int32_t TitleSceneAfter(int32_t saved);
// sessionFlags bit 5: the game in memory is the one to resume (the system menu reloaded it).
constexpr uint32_t kSessionResumeInMemory = 1u << 5;
