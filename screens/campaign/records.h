// The fourth menu tab: outside the battle field the records screen (the treasure missions, the
// one-time grand reward, the records panel and the score-ranking offer); on the battle field the
// monster info menu, a list of the current area's monster kinds with a detail panel whose first
// row compares the two current squads.
#pragma once
#include <cstdint>

#include "engine/render/surface_view.h"
#include "engine/ui/menu_list.h"

constexpr int kSealGoalCount = 6;
// The item kinds the records panel names for the placed seals, in seal order.
extern const uint16_t sealGoalItems[kSealGoalCount];
// Slots 1..5 the monster types listed by the monster info menu, slot 6 their count.
extern int32_t monsterInfoKinds[7];

// The grand reward of all sixteen missions: its flag in gameState.flags and its item kind.
constexpr uint32_t kFlagGrandReward = 0x10000000u;
constexpr int kGrandRewardKind = 185;

int RunRecordsScreen();
// The records panel over the darkened scene, drawn into view.
void DrawRecordsPanel(const SurfaceView& view);

int RunMonsterInfoMenu();
// Fills monsterInfoKinds from the area's enemy list (nothing in a versus battle); the count.
int CollectMonsterInfoKinds();
// Compares the two squads of the current battle. 0 / -1.
int ShowSquadComparison();
// The squads compared: the heroes' outside versus battles; in one, for side 1 then side 0, the
// squad of the side's first active member (platoon 0, then platoon 1), else its platoon 0.
void ComparisonSquads(int* first, int* second);
// The detail panel of a monster type at (x, y), 370 by 260.
void DrawMonsterInfo(const SurfaceView& view, int x, int y, int type);
// The frame of the type's sheet the panel shows at frame counter f.
int MonsterInfoFrame(int type, uint32_t f);

// The monster info menu: row 0 the squad comparison, one row per listed kind, BACK last.
class CMenuInfo : public CMenuList {
  public:
    int OnCursor(const SurfaceView& view, int row) override;
    int OnDecide(const SurfaceView& view, int row) override;
    void DrawItem(const SurfaceView& view, int x, int y, int row) override;
};
