/*
 * Keeps the treasure missions' two bit sets in the game state, completes a mission by storing its
 * achievement and then giving and showing its reward, and draws the list of all missions.
 * UnlockTreasureMission changes nothing until the stats call has stored the achievement. It then
 * gives the item, draws the popup over the dimmed screen and waits on it, and sets the sent and
 * done bits last. A -1 from that wait therefore leaves the mission not done.
 * RunTreasureMissionScreen reads only the done set and builds its page on savedScreen before
 * dissolving it in.
 */
#include "screens/campaign/treasure_missions.h"

#include "army/game_state.h"
#include "army/items.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/app/steam.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/render/surface.h"
#include "engine/ui/boxes.h"
#include "engine/ui/message_box.h"
#include "engine/ui/modal_guards.h"
#include "engine/ui/screen_copy.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"
#include "screens/campaign/messages.h"
#include "screens/scene_redraw.h"

// Indexed by mission number in UnlockTreasureMission; since the index is checked against
// kMissionCount there, only the first sixteen entries are ever read.
const char* const achievementNames[kAchievementNameCount] = {
    "ACH01", "ACH02", "ACH03", "ACH04", "ACH05", "ACH06", "ACH07", "ACH08", "ACH09", "ACH10",
    "ACH11", "ACH12", "ACH13", "ACH14", "ACH15", "ACH16", "ACH17", "ACH18", "ACH19", "ACH20",
    "ACH21", "ACH22", "ACH23", "ACH24", "ACH25", "ACH26", "ACH27", "ACH28", "ACH29"};

// Entry i is the item kind given for mission i. Kind 0 gives no item and the popup shows "--", so
// mission 0 never gives one.
const uint16_t missionRewardKinds[kMissionCount] = {0,   98,  54,  74,  28,  96,  139, 138,
                                                    139, 138, 139, 138, 139, 138, 139, 166};

namespace {

constexpr int kTextMissionDone = 731;
constexpr int kTextMissionName = 732;

// Both sets share missionBits. Any set other than kMissionSetDone maps to element 0, so
// kMissionSetSent and any unknown set number both reach the sent bits.
uint8_t* MissionSetBytes(int set) {
    return reinterpret_cast<uint8_t*>(&gameState.missionBits[set == kMissionSetDone ? 1 : 0]);
}

} // namespace

bool MissionBit(int set, int mission) {
    if (mission < 0 || mission >= kMissionCount) return false;
    // Bits run from the top of each byte. Mission 9 is byte 1, shift 7 - 1 = 6, mask 0x40.
    return (MissionSetBytes(set)[mission / 8] >> (7 - mission % 8)) & 1;
}

void SetMissionBit(int set, int mission) {
    if (mission < 0 || mission >= kMissionCount) return;
    // Only ever sets a bit; nothing in this file clears one.
    MissionSetBytes(set)[mission / 8] |= uint8_t(0x80 >> (mission % 8));
}

// With onlyIfNew 0, a mission already done still resends its achievement and shows the popup
// again, but it gets no second item because the reward step checks wasDone.
int UnlockTreasureMission(int mission, int onlyIfNew) {
    if (mission < 0 || mission >= kMissionCount) return 0;
    const bool wasDone = MissionDone(mission);
    if (onlyIfNew && wasDone) return 0;
    // Every return up to the StoreStats check happens before any game state changes, so a later
    // trigger can try the mission again.
    if (!steamAchievements || !steamAchievements->statsReceived) return 0;
    CSteamUserStatsApi* stats = SteamUserStats();
    if (!stats) return 0;
    stats->SetAchievement(achievementNames[mission]);
    if (!stats->StoreStats()) return 0;
    // Pending input is drained first, so the wait further down needs a fresh press.
    if (DrainInput(true) == -1) return -1;

    const int kind = missionRewardKinds[mission];
    // A reward that could not be made (the item table is full) leaves the mission open, so the
    // next trigger gives it; the popup would name an item the player never got.
    if (!wasDone && kind != 0 && GiveItem(kind, false) == 0) return 0;

    PlayUiSound(25);
    // The whole 960 by 540 screen is remapped through shade table 3, and the band and the window
    // are then drawn over it.
    RemapRect(screenView, 0, 0, 960, 540, shadeTables[3]);
    DrawCaptionBand(screenView, 0, 120, nullptr, 0);
    PlayUiSound(98);
    const char* reward = kind ? GetItemKindName(kind, IsJapanese()) : "--";
    char text[512];
    // The completion text takes two arguments: the mission's own name line (kTextMissionName +
    // mission) and the reward's name.
    FormatText(text, langText.Get(kTextMissionDone), {langText.Get(kTextMissionName + mission), reward});
    DrawWindowFrame(screenView, 158, 228, 644, 84);
    sysImage.Draw(screenView, screenView, 174, 234, 1);
    sysImage.Draw(screenView, screenView, 166, 260, 21);
    pfFonts[CurrentLanguageFont()].DrawText(screenView, screenView, 218, 244, text, 0, 16);

    // The finished popup is copied into savedScreen, which is the picture handed to
    // WaitWithOverlay.
    CopyScreenToSurface(savedScreen);
    if (WaitWithOverlay(&savedScreen, WaitInputFrameLog) == -1) return -1;
    PlayUiSound(19);
    // Both bits are set only after the wait returns normally. The -1 path returns before this
    // point, so the mission stays not done.
    SetMissionBit(kMissionSetSent, mission);
    SetMissionBit(kMissionSetDone, mission);
    return 1;
}

// The page is built on savedScreen and appears only through the dissolve. Without savedScreen's
// pixels there is nothing to build on, and the call returns -1.
int RunTreasureMissionScreen() {
    if (!savedScreen.pixels) return -1;
    const SurfaceView view = savedScreen.GetView();
    DrawSceneBackground(view, 1);
    RemapRect(view, 0, 0, 960, 540, shadeTables[3]);
    BlurRect(view, 2, 0, 0, 960, 540);
    const char* heading = "- Treasure Mission -";
    const TextBlockSize size = MeasureTextBlock(heading, 0);
    DrawFramedTextBox(view, 0, -190, size.width + 28, size.lines * 21 + 10, heading, 0, 0x7fc2, 0x1041);

    CPfFont& font = pfFonts[CurrentLanguageFont()];
    const int textDy = IsJapanese() ? 11 : 12;
    // The missions form two columns of eight rows: even missions on the left, odd on the right, at
    // row i / 2. For example, mission 5 sits at x 520, y 120 + 44 * 2 = 208.
    for (int i = 0; i < kMissionCount; ++i) {
        const int x = (i % 2 == 0) ? 80 : 520;
        const int y = 120 + 44 * (i / 2);
        DrawWindowFrame(view, x, y, 360, 40);
        const bool done = MissionDone(i);
        const char* name = langText.Get(kTextMissionName + i);
        // Each name is drawn twice: first in palette 7 one pixel lower, then on top in palette 6
        // when done, or in the default palette (-1) when not.
        font.SelectPalette(7);
        font.DrawText(view, view, x + 48, y + textDy + 1, name, 0, 0, true);
        font.SelectPalette(done ? 6 : -1);
        font.DrawText(view, view, x + 48, y + textDy, name, 0, 0, true);
        // The font's palette is reset here, so the next text drawn with this font starts from the
        // default.
        font.SelectPalette(-1);
        if (done)
            sysImage.Draw(view, view, x + 12, y + 6, 1);
        else
            sysImage.Draw(view, view, x + 4, y - 5, 21);
    }

    PlayUiSound(3);
    PlayUiSound(9);
    // Input is drained after the dissolve, so WaitClickOver only takes a click made once the page
    // is fully shown.
    if (DissolveIn(screenView, view, 30) == -1) return -1;
    if (DrainInput(true) == -1) return -1;
    if (WaitClickOver(view) == -1) return -1;
    PlayUiSound(19);
    return 0;
}
