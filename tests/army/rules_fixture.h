// Shared set-up for the unit rule tests: a clean game state, a fixed generator and recording
// stand-ins for the rules' hooks (log, banners, sound slots, texts).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "army/field_hooks.h"
#include "army/formation.h"
#include "army/items.h"
#include "army/skills.h"
#include "army/unit_rules.h"
#include "army/army_totals.h"
#include "army/equipment.h"
#include "army/skill_growth.h"
#include "engine/app/options.h"

struct HookLog {
    std::vector<std::string> banners;
    std::vector<std::string> lines;
    std::vector<int> systemSounds;
    std::vector<int> battleSounds;
    bool versus = false;
};

inline HookLog hookLog;

// The stats that growth sets are the same in both units.
inline void ExpectSameGrowth(const CChr& a, const CChr& b) {
    EXPECT_EQ(a.maxHp, b.maxHp);
    EXPECT_EQ(a.maxSp, b.maxSp);
    EXPECT_EQ(a.atk, b.atk);
    EXPECT_EQ(a.def, b.def);
    EXPECT_EQ(a.tec, b.tec);
    EXPECT_EQ(a.wp, b.wp);
    EXPECT_EQ(a.cachedForce, b.cachedForce);
}

class RulesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&gameState, 0, sizeof(gameState));
        ClearSessionState();
        RestoreGameTables();
        gameState.sealCount = 0;
        Seed(1);
        ResetFieldHooks();
        hookLog = HookLog{};
        fieldHooks.banner = [](const char* text, int) { hookLog.banners.emplace_back(text); };
        fieldHooks.logLine = [](const char* text) { hookLog.lines.emplace_back(text); };
        fieldHooks.playSystemSound = [](int slot) { hookLog.systemSounds.push_back(slot); };
        fieldHooks.playBattleSound = [](int slot) { hookLog.battleSounds.push_back(slot); };
        fieldHooks.isVersus = [] { return hookLog.versus; };
        fieldHooks.langText = [](int n) -> const char* {
            static std::string text;
            text = "T" + std::to_string(n);
            if (n == 152 || n == 151) text += " %s";
            if (n == 604) text = "%s reached %s";
            if (n == 605) text = "%s opened a slot";
            if (n == 608) text = "%s lost %s";
            if (n == 157) text = "*";
            return text.c_str();
        };
    }
    void TearDown() override { ResetFieldHooks(); }

    static void Seed(uint32_t w) { randState = RandState{123456789u, 362436069u, 521288629u, w}; }

    // A plain soldier of a job in a given slot, with fixed stats and no items.
    static CChr& MakeUnit(int slot, int type = 3, bool enemy = false) {
        CChr& c = gameState.chrTable[slot];
        std::memset(&c, 0, sizeof(c));
        c.index = static_cast<uint16_t>(slot);
        c.type = static_cast<uint8_t>(type);
        c.level = 1;
        c.id = 1000u + static_cast<uint32_t>(slot);
        c.hp = c.maxHp = 30;
        c.sp = c.maxSp = 10;
        c.atk = 6;
        c.def = 4;
        c.tec = 3;
        c.wp = 5;
        if (enemy) c.flags |= kChrEnemy;
        if (gameState.unitCount < slot + 1) gameState.unitCount = slot + 1;
        return c;
    }

    // Puts a skill into a slot and opens the slots up to it.
    static void GiveSkill(CChr& c, int slot, int skill, int level) {
        c.skillId[slot] = static_cast<uint8_t>(skill);
        c.skillLevel[slot] = static_cast<uint8_t>(level);
        c.skillCap[slot] = 50;
        if (ChrOpenSlots(c) < slot + 1) SetChrOpenSlots(c, slot + 1);
    }
};
