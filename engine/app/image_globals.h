// The game's picture sheets and surfaces that live for the whole run. Each starts empty and is
// filled by the loader of its scene or by the start-up; the fonts live with the text drawing.
#pragma once
#include "engine/render/image_sheet.h"
#include "engine/render/surface.h"

constexpr int kChrImageCount = 90;
constexpr int kSceneSurfaceCount = 8;

extern CV12HF logoImage;   // start-up logo
extern CV12HF sysImage;    // system sprites
extern CV12HF cursorImage; // mouse cursor and click sparkles
extern CV12HF mesBoxImage; // message box parts
extern CV12HF mainImage;
extern CV12HF kyotenImage; // base phase sprites
extern CV12HF titleImage;
extern CV12HF mapObjImage;
extern CV12HF dgImage;
extern CV12HF chrImages[kChrImageCount]; // [1], [2] the heroes, [3..] soldiers and monsters
extern CV12HF effectImage;
extern CV12HF sysEffImage;

extern CVHA helpVha;
extern CVHA sceneVha; // the current scene's panels
extern CVHA addMainVha;
extern CVHA chrGrpVha; // portraits

// "DATA\KOUTEISA_DG.VH": its pixels are the colour sets of the terrain and the area set-up.
extern CSurface heightColourPicture;
extern CSurface floorTexture;
// [0] a 960 by 540 work picture, [1] the scene's backdrop, the rest for the scenes' own use.
extern CSurface sceneSurfaces[kSceneSurfaceCount];
