// The settings panel: music and sound effects with their volumes, the language and the save
// slot. Title mode comes first after every return to the title (asking the language on the very
// first run, letting the player choose the slot); game mode is the first menu tab, with the play
// time and "Game Quit", which saves the game and ends the program.
#pragma once
#include <cstdint>

#include "engine/app/options.h"
#include "engine/render/surface_view.h"
#include "engine/ui/buttons.h"

constexpr int kSettingsControlCount = 11;
// The 11 controls and the end entry: 0 start / "Game Quit", 1 language, 2 music switch, 3 effect
// switch, 4-8 save slots 1-5, 9 music volume, 10 effect volume.
extern ButtonEntry settingsControls[kSettingsControlCount + 1];
extern CButtonSet settingsButtonSet;
// The options the panel edits (a copy of options taken when it opens).
extern OptionsRecord workingOptions;
// The panel; a click outside it closes the panel.
constexpr int kSettingsPanelX = 255, kSettingsPanelY = 33, kSettingsPanelW = 450, kSettingsPanelH = 473;
extern const char* const languageLabels[2];

// fromTitle 1: title mode, 0: game mode. 0 closed normally, -1 the window is closing or
// "Game Quit" was chosen (both end the program).
int RunSettings(int fromTitle);
// One frame: 0 go on, 1 close and apply, -2 "Game Quit", -1 the window is closing.
int StepSettings(int frame);
// choice 1..11: the control choice - 1 chosen with the keys; otherwise the pointer only.
// 0, 1 (control 0 in title mode) or -2 (control 0 in game mode).
int ApplySettingsControl(const SurfaceView& view, int choice);
void DrawSettingsPanel(const SurfaceView& view);
void DrawSettingsButton(const SurfaceView& view, ButtonEntry& entry, uint32_t frame);
void DrawSettingsSlider(const SurfaceView& view, ButtonEntry& entry, uint32_t frame);
// The controls laid out for a mode, every one in its normal state (the slots disabled in game
// mode); the set reset; workingOptions := options.
void OpenSettingsPanel(int fromTitle);
