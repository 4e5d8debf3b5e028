// The objects standing on the battle field's cells: the exit, the gates, treasures, item boxes
// and shrines. Placed when an area is generated, found by proximity, touched by the controlled
// hero and broken by blows. Also the score, the split of a wounded monster and the stage name of
// the intro.
#pragma once
#include <cstddef>
#include <cstdint>

#include "army/game_state.h"

enum : uint8_t {
    kObjectClosedGate = 5,
    kObjectExit = 7,
    kObjectGate = 8,
    kObjectTreasure = 9,
    kObjectItemBox = 10,
    kObjectHealShrine = 11,
    kObjectSpShrine = 12,
};

// FieldObject::flags
enum : uint8_t {
    kObjectBobs = 0x1,
    kObjectLit = 0x2,
    kObjectShadow = 0x4,
};

struct FieldObject {
    uint8_t type;   // 0 free
    uint8_t height; // terrain height at the centre / 6, 255 over a hole: the draw lift
    uint16_t param; // item kind of treasures and boxes; 0 or 1 for shrines
    uint8_t cellX, cellY;
    float x, y; // the cell centre in pixels
    uint8_t flags;
    uint8_t strength; // blows left
    uint8_t maxStrength;
};

constexpr int kFieldObjectSlots = 128; // slot 0 is never used
extern FieldObject fieldObjects[kFieldObjectSlots];

// The slot of a new object on field cell (cx, cy), or 0 when every slot is taken.
int PlaceFieldObject(int type, int param, int cx, int cy);
void RemoveFieldObject(int slot);
// Empties the table (objectCount 1) and drops the contact; a field reset step.
void ClearFieldObjects();

// The direction 0..7 (up, up-right, ... up-left) of the first neighbour cell holding a treasure,
// or -1.
int FindAdjacentTreasure(int cx, int cy);
// The first object in use within 110 pixels of field pixel (x, y), or 0.
int FindObjectNear(int x, int y);
// The first treasure within radius pixels, or 0.
int FindTreasureNear(int x, int y, int radius);
// Whether an object in use lies within radius pixels (the terrain's free-cell searches).
bool IsObjectNear(int x, int y, int radius);
// The squared distance from (x, y) to an object's foot point (6 pixels above its centre).
int ObjectDistance2(const FieldObject& o, int x, int y);

// Clears the contact; with pick, the first object within 40 pixels of the controlled hero
// becomes it.
void PickHeroContactObject(bool pick);
// The controlled hero's contact with the objects this tick: 0 stay, 1 leave the field, 2 go on
// to the next area, -1 the window is closing.
int UpdateHeroObjectContact();

// The unit turns to the object and starts a blow on it (landing through HitFieldObject).
void ChrBeginObjectAttack(CChr& unit, int slot);
// A blow of the unit on the object in slot.
void HitFieldObject(CChr& unit, int slot);
// A broken item box gives its item, springs an ambush or wakes a guardian.
void OpenItemBox(int slot);

// The score grows and the battle log shows the gain.
void AddScore(int points);
// A new monster split off a wounded one of a dividing type, with its own type, level and HP. 1 placed,
// 0 not.
int SplitOffMonster(CChr& monster, int type, int level, int hp);
// The area name of the stage, with the area number outside versus battles.
void FormatStageName(char* out, size_t size, int stage);
// Places the area's exit, gate, treasures, boxes and shrines from the stage row.
void PopulateMap();

// The field start-up: the reset step of the table and the terrain's object test.
void InstallFieldObjects();
