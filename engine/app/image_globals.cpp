/*
 * Defines each picture sheet, handle set and surface the header declares, default-constructed
 * before main and kept until exit.
 */
#include "engine/app/image_globals.h"

CV12HF logoImage;
CV12HF sysImage;
CV12HF cursorImage;
CV12HF mesBoxImage;
CV12HF mainImage;
CV12HF kyotenImage;
CV12HF titleImage;
CV12HF mapObjImage;
CV12HF dgImage;
CV12HF chrImages[kChrImageCount];
CV12HF effectImage;
CV12HF sysEffImage;

CVHA helpVha;
CVHA sceneVha;
CVHA addMainVha;
CVHA chrGrpVha;

CSurface heightColourPicture;
CSurface floorTexture;
CSurface sceneSurfaces[kSceneSurfaceCount];
