// The list screens' and squad editor's test set-up: the army screens' fixture with a real
// formation tree (the player's four squads under their parent), the battle log ready, the English
// texts, a folder for the files the screens write, and helpers to place units and read rows back.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "army_fixture.h"
#include "engine/ui/battle_log.h"
#include "screens/army/squad_edit.h"
#include "screens/base/army_panel.h"
#include "screens/base/base_phase.h"
#include "screens/campaign/campaign_test_env.h"
#include "script_lines.h"

namespace armytest {

using scriptlines::At;
using scriptlines::Press;

struct SquadFixture : ArmyFixture {
    std::unique_ptr<camptest::TempExeFolder> folder;

    void SetUp() override {
        ArmyFixture::SetUp();
        LoadEnglishTexts();
        folder = std::make_unique<camptest::TempExeFolder>(
            std::string("squads_") + testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_GT(ResetFormation(), 0);
        sideRoots[0] = 1;
        sideRoots[1] = 2;
        if (!battleLog.HasBuffers()) {
            ASSERT_EQ(battleLog.ReserveBuffers(), 0);
        }
        battleLog.Clear();
        campaignFlags = 0;
        editSquad = nullptr;
        unitCap = 45;
        armySizeLimit = 47;
        gameState.flags |= kGameFlagListScreenSeen;
    }
    CPlaNode& Squad(int slot) {
        return gameState.plaNodeTable[NodeAt(GetPlayerSquadParent())->children[slot]];
    }
    CChr& Member(int index, int squadSlot, int force = 0) {
        CChr& c = MakeUnit(index);
        c.cachedForce = static_cast<uint16_t>(force);
        EXPECT_GE(AttachUnitToNode(Squad(squadSlot).index, &c), 0);
        return c;
    }
    std::vector<int> Rows() const {
        std::vector<int> out;
        for (int i = 0; i < ArmyListRows(); ++i)
            out.push_back(static_cast<int>(battleObject.armyList[i].item));
        return out;
    }
    std::vector<int> Members(const CPlaNode& squad) const {
        std::vector<int> out;
        for (uint16_t c : squad.children)
            if (c) out.push_back(c);
        return out;
    }
    // The battle log's line `back` lines before the newest (1 the newest).
    std::string LogLine(int back) {
        return battleLog.Line((battleLog.ringCursor + battleLog.lineCount - back) % battleLog.lineCount);
    }
};

} // namespace armytest
