// The records panel as it is drawn over a blank scene with the built fonts: labels, values, the
// seal lines and the separators keep out of each other's way.
#include <gtest/gtest.h>

#include <algorithm>

#include "campaign_test_env.h"
#include "engine/render/alpha_font.h"
#include "screens/campaign/records.h"

namespace {

using uitest::TestPicture;

// The rows [top, bottom] in which a pixel of the columns [x0, x1) is ink: bright, unlike the
// window's dark ground and grid and the glyphs' dark outlines; top > bottom when there is none.
struct InkRows {
    int top = 1 << 20;
    int bottom = -1;
};

InkRows FindInkRows(const TestPicture& p, int x0, int x1, int y0, int y1) {
    InkRows ink;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (((p.At(x, y) >> 5) & 31) >= 12) {
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

class RecordsPanel : public testing::Test {
  protected:
    void SetUp() override {
        camptest::ResetCampaign();
        DrawRecordsPanel(picture_.View());
    }
    TestPicture picture_{960, 540, 0};
};

// "Net.Rank Pla1": the platoon number belongs to the label and stands between the letters' top
// and their baseline, not in the large style of the values on the right.
TEST_F(RecordsPanel, PlatoonNumbersInTheRankLabelsKeepTheLabelsSize) {
    const struct {
        const char* letters;
        int labelY;
    } kRows[] = {{"Net.Rank Pla", 219}, {"Net.Rank Pla", 241}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.labelY);
        const int lettersEnd = 252 + MeasureAlphaText(row.letters, 5);
        // From the row's upper edge down to just above the next label's letters.
        const int y0 = row.labelY - 14, y1 = row.labelY + 14;
        const InkRows letters = FindInkRows(picture_, 252, lettersEnd - 2, y0, y1);
        const InkRows digit = FindInkRows(picture_, lettersEnd, lettersEnd + 14, y0, y1);
        ASSERT_LE(letters.top, letters.bottom) << "the letters are drawn";
        ASSERT_LE(digit.top, digit.bottom) << "the digit is drawn";
        EXPECT_GE(digit.top, letters.top - 1);
        EXPECT_LE(digit.bottom, letters.bottom + 1);
    }
}

} // namespace

namespace {

// The separator under the six seal lines runs below the last line, not through its glyphs: its
// rows are the same under the centred "???" as left of it.
TEST_F(RecordsPanel, SeparatorUnderTheSealLinesLeavesTheLastLineWhole) {
    int sepTop = -1;
    for (int y = 380; y < 450 && sepTop < 0; ++y) {
        const uint16_t p = picture_.At(240, y);
        if (((p >> 10) & 31) >= 16 && ((p >> 5) & 31) < 20) sepTop = y;
    }
    ASSERT_GE(sepTop, 0) << "the separator is drawn";
    const InkRows lastLine = FindInkRows(picture_, 465, 495, sepTop - 20, sepTop - 1);
    EXPECT_LE(lastLine.top, lastLine.bottom) << "the last seal line stands just above the separator";
    for (int y = sepTop; y < sepTop + 2; ++y)
        for (int x = 465; x < 495; ++x)
            ASSERT_EQ(picture_.At(x, y), picture_.At(240, y)) << "(" << x << ", " << y << ")";
}

} // namespace
