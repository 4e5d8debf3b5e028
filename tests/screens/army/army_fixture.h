// The army screens' test set-up: the UI data plus the main and base-phase sprites and the
// English texts of the built data set, an empty game state with a few units, squads and items
// made by hand, the army list allocated, and a 960 x 540 picture to draw into.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "army/field/battle.h"
#include "army/formation.h"
#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/session_state.h"
#include "engine/app/image_globals.h"
#include "engine/app/options.h"
#include "engine/data/le7_archive.h"
#include "engine/data/text_lines.h"
#include "engine/render/sheet_archive.h"
#include "engine/ui/list_view.h"
#include "engine/ui/ui_test_env.h"
#include "screens/army/army_screen_state.h"
#include "screens/army/soldier_rows.h"

namespace armytest {

inline void LoadArmyData() {
    static bool loaded = false;
    if (loaded) return;
    uitest::LoadUiData();
    ASSERT_EQ(OpenArchive(kArchiveData, false), 0);
    ASSERT_EQ(LoadV12FromArchive(mainImage, "DATA\\main.v12", kArchiveData), 0);
    ASSERT_EQ(LoadV12FromArchive(kyotenImage, "DATA\\kyoten.v12", kArchiveData), 0);
    ASSERT_EQ(LoadV12FromArchive(sysEffImage, "DATA\\sys_eff.v12", kArchiveData), 0);
    CloseArchive();
    loaded = true;
}

// The English language file of the data set.
inline void LoadEnglishTexts() {
    ASSERT_EQ(LoadLanguage("DATA3\\lang_eng.lang"), 0);
}

// Language texts given line by line ("\r\n" ends a line; index = line number) for tests that
// need exact wording.
inline void SetTexts(const std::string& lines) {
    ASSERT_EQ(langText.SplitLines(lines.data(), lines.size()), 0);
}

inline void SetJapanese(bool on) {
    SetOptionsLanguage(on ? uint32_t(Language::Japanese) : uint32_t(Language::English));
}

struct ArmyFixture : ::testing::Test {
    uitest::TestPicture picture{960, 540};

    void SetUp() override {
        LoadArmyData();
        uitest::ResetUi();
        std::memset(&gameState, 0, sizeof gameState);
        RestoreGameTables();
        ClearArmyScreenState();
        ResetSoldierPopupHover();
        skillPreview = SkillPreviewTimer{};
        SetJapanese(false);
        gameState.unitCount = 3;
        gameState.sceneMode = 1;
        if (!battleObject.armyList.entries) {
            ASSERT_EQ(battleObject.armyList.Alloc(CBattle::kArmyListCapacity), 0);
        }
        if (!battleObject.battleOrder.entries) {
            ASSERT_EQ(battleObject.battleOrder.Alloc(CBattle::kBattleOrderCapacity), 0);
        }
        battleObject.armyList.owner[0] = -1;
        listView = CListView{};
        listView.x = 266;
        listView.y = 103;
        listView.width = 612;
        listView.height = 398;
        listView.rowHeight = 74;
        inputState.pointerX = inputState.pointerY = -1;
    }

    // A soldier of type 3 at slot index with the given HP.
    CChr& MakeUnit(int index, int hp = 100, int maxHp = 100) {
        CChr& c = gameState.chrTable[index];
        std::memset(&c, 0, sizeof c);
        c.index = static_cast<uint16_t>(index);
        c.id = static_cast<uint32_t>(index);
        c.type = 3;
        c.level = 1;
        c.hp = static_cast<int16_t>(hp);
        c.maxHp = static_cast<int16_t>(maxHp);
        c.sp = 20;
        c.maxSp = 20;
        std::snprintf(c.name, sizeof c.name, "Unit%d", index);
        if (index >= gameState.unitCount) gameState.unitCount = index + 1;
        return c;
    }

    // An item of the kind in slot, in use.
    CItem& MakeItem(int slot, int kind) {
        CItem& it = gameState.itemTable[slot];
        std::memset(&it, 0, sizeof it);
        it.kind = static_cast<uint16_t>(kind);
        it.flags = kItemInUse;
        std::snprintf(it.name, sizeof it.name, "Item%d", slot);
        return it;
    }

    // Rows of armyList.
    void SetRows(std::initializer_list<int> items) {
        int i = 0;
        for (int item : items)
            battleObject.armyList.entries[i++] = SortEntry{item, 0, 0};
        battleObject.armyList.owner[0] = i - 1;
        listView.contentHeight = i * listView.rowHeight;
        listView.lastRow = static_cast<int16_t>(i - 1);
    }

    // Whether any pixel of the rectangle differs from the picture's fill.
    bool Touched(int x, int y, int w, int h) const {
        for (int yy = y; yy < y + h; ++yy)
            for (int xx = x; xx < x + w; ++xx)
                if (picture.At(xx, yy) != 0x4210) return true;
        return false;
    }
    void Clear() { std::fill(picture.pixels.begin(), picture.pixels.end(), uint16_t(0x4210)); }
};

} // namespace armytest
