// The data the game loads before its first scene: the system texts and the logo, the options
// file, the version checks, the system sounds, the fonts and the system pictures; and the
// scene pictures the base phase, the area map and the title share.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/app/options.h"
#include "engine/render/image_sheet.h"
#include "engine/render/surface.h"

// The data part of the start-up: the system texts of "DATA\sys.txt", then "DATA.LE7" opened
// and the logo loaded. -1 on a failure: silently when "DATA.LE7" is missing (no message text
// can be had yet), with a box naming the archive when it is there but unreadable.
int LoadStartupData();
// True once the start-up has begun loading its data (the kit was up by then).
bool StartUpReached();
// The logo, frame 0 at (370, 230) of the cleared screen.
void DrawStartupLogo();
constexpr int kLogoX = 370;
constexpr int kLogoY = 230;


// Version checks, system sounds, fonts with their measured widths, system pictures and the
// added main pictures. 0, or -1 after the failing step's message.
int LoadSystemData();
// The font palettes are tinted from the glyph sheets, so the colour tables are built after the
// fonts load and the fonts are pointed at them afterwards. 0 / -1.
int InitRenderTablesWithFonts();

// Frees the scene pictures and the name lists.
void ReleaseSceneData();
// The backdrop and panels of the base phase (sceneMode 1) or the area map (anything else), the
// portraits and the name lists. 0 / -1 (a missing name list is not a failure).
int LoadBaseMapData();
// The pictures every scene shares (run once after the title). 0 / -1.
int LoadCommonPictures();

// Points the engine's start-up steps, the archive, sound and message layers and the cursor
// drawing at the code above. Run once before WinMain.
void InstallSystemData();
