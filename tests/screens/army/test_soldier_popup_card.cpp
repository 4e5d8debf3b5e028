// The stat card in the soldier popup keeps one look on every row of the army screens, whether or
// not it happens to stand inside the rectangle the battle field's window has on the field.
#include <gtest/gtest.h>

#include <algorithm>

#include "army_fixture.h"
#include "screens/army/soldier_rows.h"

namespace {

using armytest::ArmyFixture;

struct SoldierPopupCard : ArmyFixture {};

TEST_F(SoldierPopupCard, SameOutlinesOnEveryRow) {
    MakeUnit(3);
    MakeUnit(4);
    MakeUnit(5);
    SetRows({3, 4, 5});
    constexpr int kCardX = 266 - 8;
    // Row 0's card stands above the field window's rectangle, rows 1 and 2 inside it.
    for (const int row : {0, 1, 2}) {
        SCOPED_TRACE(row);
        Clear();
        soldierHover = SoldierHoverTimer{row, 20};
        DrawSoldierPopup(row, picture.View(), 3);
        const int top = std::max(103 + 74 * row - 21, 80);
        // The two outer outlines of a card off the battle field.
        EXPECT_EQ(picture.At(kCardX - 2, top + 12), 30498);
        EXPECT_EQ(picture.At(kCardX - 1, top + 12), 1092);
    }
}

} // namespace
