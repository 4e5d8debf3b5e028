/*
 * Runs one-time story and tutorial events at fixed points of the base phase, the status page and
 * the battle field. Each event's progress is stored in gameState before its message shows, so an
 * event interrupted by -1 does not repeat. The progress lives in flag bits, storyStep and
 * sealCount, whose low nibble is the seals placed and whose high nibble is the seals announced.
 * RunSealEvent raises the placed count and plays the story page for it. RunStoryEvents later sees
 * placed above announced and announces the seal. RunEndingMessage turns pages 226 and 231 into the
 * two ending sequences, each with a staff roll.
 */
#include "screens/campaign/story_events.h"

#include <algorithm>

#include "army/field/field_loop.h"
#include "army/field/field_objects.h"
#include "army/field/field_state.h"
#include "army/formation.h"
#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/items.h"
#include "army/stage_grid.h"
#include "army/army_totals.h"
#include "engine/app/frame.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/options.h"
#include "engine/app/random.h"
#include "engine/app/runtime.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"
#include "engine/platform/platform.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/render/surface.h"
#include "engine/sound/sound.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/boxes.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/message_box.h"
#include "engine/ui/modal_guards.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"
#include "screens/army/army_screen_state.h"
#include "screens/army/item_rows.h"
#include "screens/army/soldier_status.h"
#include "screens/army/status_rows.h"
#include "screens/campaign/messages.h"
#include "screens/campaign/staff_roll.h"
#include "screens/scene_redraw.h"

// Indexed by page id - 220. Entry 4 belongs to page 224, which RunSealEvent skips. Entry 10 is
// also the title of the area-start talk of area code 58.
const char* const storyTitleTable[kStoryTitleCount] = {
    "Chapter 1 - The First Seal",  "Chapter 2 - The Second Seal", "Chapter 3 - The Third Seal",
    "Chapter 4 - The Fourth Seal", "Chapter 5 - Interlude",       "Chapter 5 - The Fifth Seal",
    "Chapter 6 - The Sixth Seal",  "Chapter 7 - The Road",        "Chapter 8 - The Return",
    "Chapter 9 - The Last Battle", "Chapter 10 - The Tower",      "Final Chapter - The End",
};

namespace {

constexpr int kPointerFrame = 2;
constexpr int kGodSlayerSkill = 5;
constexpr int kGodSlayerSlot = 2;

int Placed() {
    // The low nibble of sealCount is the number of seals placed.
    return gameState.sealCount & 0xF;
}

// The scene dimmed outside a rectangle with the pointer at (px, py) (drawn upside down on request).
void PointAt(int x, int y, int w, int h, int px, int py, bool flipped = false) {
    DimOutsideRect(screenView, x, y, w, h);
    if (flipped)
        mainImage.DrawFlip(screenView, screenView, px, py, kPointerFrame);
    else
        mainImage.DrawSoft(screenView, screenView, px, py, kPointerFrame);
}

int SceneMessage(int id) {
    // Each message shows over a fresh drawing of the scene, so the previous message or pointer
    // does not remain.
    DrawSceneBackground(screenView, 1);
    return ShowMessage(id, 3, 0, 0);
}

// The first hero learns "God Slayer" in its third skill slot, shown with its portrait.
int TeachGodSlayer() {
    CChr& hero = gameState.chrTable[1];
    // The cap for a hero-type unit is the skill's full maxLevel. For others it is RandRange(max /
    // 2, max), raised to 4 if lower. For example, max 6 draws from 3..6, and any 3 becomes 4.
    const int max = GetSkill(kGodSlayerSkill).maxLevel;
    hero.skillId[kGodSlayerSlot] = kGodSlayerSkill;
    hero.skillLevel[kGodSlayerSlot] = 0;
    hero.skillUse[kGodSlayerSlot] = 0;
    hero.skillCap[kGodSlayerSlot] =
        uint8_t((hero.flags & kChrHeroType) ? max : std::max(4, int(RandRange(max / 2, max))));
    hero.flags &= ~kChrSlotWaiting;

    DrawSceneBackground(screenView, 1);
    ApplyShadeTable(screenView, 2);
    if (DrainInput(true) == -1) return -1;
    PlayUiSound(71);
    chrGrpVha.DrawFast(screenView, 401, 28, 13);
    // The portrait is frame 13 with the unit's frame over it: appearance + 8 when the unit has an
    // appearance, otherwise type - 1.
    chrGrpVha.DrawFast(screenView, 401, 28, hero.appearance ? hero.appearance + 8 : hero.type - 1);
    DrawSkillRow(screenView, screenView, hero, kGodSlayerSlot, (960 - kSkillRowWidth) / 2, 345, true);
    DrawSkillTooltip(screenView, 220, 390, hero, kGodSlayerSlot);
    return ShowMessageBox(screenView, langText.Get(229), 0, 15, 0, 0) == -1 ? -1 : 0;
}

int SixthSealReward() {
    // The flag is set before anything is shown, so a -1 from a message cannot give the items
    // twice.
    gameState.flags |= kFlagSixthSealReward;
    GiveItem(175, false);
    for (int i = 0; i < 6; ++i) {
        GiveItem(139, false);
        GiveItem(138, false);
    }
    // Recounted after the items are added, so the army totals include them.
    RecountArmy();
    if (SceneMessage(726) == -1) return -1;
    if (SceneMessage(725) == -1) return -1;
    PlayUiSound(12);
    return 0;
}

// Hints run in a fixed order. The turn-1 page and the code-2 pages for areas 1 and 2 return at
// once, and so do the one-time area-start and speed hints. The stage-kind branches fall through,
// so the fast-tick count and the first-clear hint can still follow them.
int AreaStartBody() {
    const StageRow& stage = GetStage(gameState.currentStage);
    const int code = stage.areaCode;
    const int area = gameState.areaNumber;
    if (gameState.turnNumber == 1) {
        PlayUiSound(25);
        return ShowHintPage(2);
    }
    if (code == 2 && gameState.turnNumber <= 3) {
        if (area == 1) {
            if (ShowMessage(636, 3, 0, 0) == -1) return -1;
            PlayUiSound(25);
            return ShowHintPage(4);
        }
        if (area == 2) {
            PlayUiSound(25);
            return ShowHintPage(6);
        }
    }
    // The one-time flags are set before their message, so each hint shows at most once.
    if (!(gameState.flags & kFlagAreaStartHint)) {
        gameState.flags |= kFlagAreaStartHint;
        PointAt(395, 460, 180, 60, 464, 440, true);
        return ShowMessage(637, 0, 0, 0);
    }
    if (!(gameState.flags & kFlagSpeedHint) && area == 1) {
        gameState.flags |= kFlagSpeedHint;
        return ShowMessage(646, 3, 0, 0);
    }
    if (stage.kind == 1) {
        if (!(gameState.flags & kFlagAreaEndSeen) && area == 1) {
            PlayUiSound(25);
            if (ShowHintPage(0) == -1) return -1;
            gameState.flags |= kFlagHintPage0;
        }
    } else if (stage.kind == 2 && IsLastArea() && !IsScoreAttackStage() && (code == 44 || code == 58)) {
        // stageProgress is indexed by the low six bits of currentStage.
        const bool beaten = gameState.stageProgress[gameState.currentStage & 63].flags & kStageBossBeaten;
        bool show = true;
        if (beaten) {
            PlayUiSound(6);
            // Once the boss is beaten, the talk is offered. An answer of 0 shows it again, and any
            // other answer skips it.
            const int r = MessageDialog(0, langText.Get(code == 44 ? 723 : 616), kDialogOkCancel,
                                        kBackdropDimBlur, 3, 1);
            if (r == -1) return -1;
            show = r == 0;
        }
        if (show) {
            BattleLogFreeze freeze;
            const int r = code == 44 ? ShowMessagePage(225, nullptr, 0, false, false, 0)
                                     : ShowMessagePage(230, storyTitleTable[10], 92, false, false, 0);
            if (r == -1) return -1;
        }
    }
    if (gameState.flags & kFlagSpeedHint) {
        // A count of up to 3 kept from bit 5 of hintFlags, raised once per area start that reaches
        // here after the speed hint was shown. The step from 2 to 3 repeats message 646, and the
        // count then stays at 3.
        int counter = int((hintFlags & kHintFastTicks) >> 5);
        if (counter < 3) {
            ++counter;
            hintFlags = (hintFlags & ~kHintFastTicks) | (uint32_t(counter) << 5);
            if (counter == 3) return ShowMessage(646, 3, 0, 0);
        }
    }
    // Shown at the first area start, on a stage already cleared, that gets this far.
    if ((gameState.stageProgress[gameState.currentStage & 63].flags & kStageCleared) &&
        !(gameState.flags & kFlagFirstClearHint)) {
        gameState.flags |= kFlagFirstClearHint;
        PointAt(65, 21, 176, 73, 140, 71);
        return ShowMessage(654, 0, 0, 0);
    }
    return 0;
}

} // namespace

int CountSpareItems() {
    int n = 0;
    // Slot 0 is not counted.
    for (int i = 1; i <= 700; ++i) {
        const CItem& it = gameState.itemTable[i];
        if ((it.flags & kItemInUse) && it.owner == 0) ++n;
    }
    return n;
}

int StoryPageVoice(int id) {
    // Pages 220..231 map to voices 83..93. For example, 220 gives 83 and 230 gives 93, while 231
    // would give 94 and is capped to 93.
    return id >= 220 && id <= 231 ? std::min(id - 137, 93) : 0;
}

int RunStoryEvents() {
    if (gameState.turnNumber < 3) return 0;
    if (!(gameState.flags & kFlagTutorialStarted)) {
        // Until some item has no owner, the tutorial waits and every later event of this function
        // waits with it.
        if (CountSpareItems() == 0) return 0;
        gameState.flags |= kFlagTutorialStarted;
        DimOutsideRect(screenView, 43, 260, 200, 163);
        mainImage.DrawSoft(screenView, screenView, 136, 324, kPointerFrame);
        mainImage.DrawSoft(screenView, screenView, 148, 407, kPointerFrame);
        return ShowMessage(642, 0, 0, 0);
    }
    const int placed = Placed();
    // Seals placed but not yet announced. Both nibbles are then set to the placed count, so 0x23
    // becomes 0x33 and the two messages show once per rise.
    if (placed > (gameState.sealCount >> 4)) {
        gameState.sealCount = uint8_t(placed | (placed << 4));
        if (SceneMessage(669) == -1) return -1;
        if (SceneMessage(670) == -1) return -1;
        if (placed == 6 && TeachGodSlayer() == -1) return -1;
    }
    // Checked apart from the announcement, so a reward cut short by -1 is given at a later call.
    if (placed == 6 && !(gameState.flags & kFlagSixthSealReward) && SixthSealReward() == -1) return -1;
    // A pending base message holds the story steps back.
    if (pendingBaseMessage) return 0;

    // Each step stores the next step before its messages, so a -1 moves on without repeating. Step
    // 3 and above belong to RunTutorialStep.
    switch (gameState.storyStep) {
    case 0:
        gameState.storyStep = 1;
        PointAt(795, 23, 122, 43, 843, 58);
        if (ShowMessage(650, 0, 20, -128) == -1) return -1;
        DrawSceneBackground(screenView, 1);
        PointAt(673, 23, 122, 43, 719, 58);
        return ShowMessage(649, 0, 20, -128);
    case 1:
        if (gameState.turnNumber < 5) return 0;
        gameState.storyStep = 2;
        armyScreenState.panelStep = 9;
        if (SceneMessage(651) == -1) return -1;
        return SceneMessage(652);
    case 2:
        if (gameState.turnNumber < 6) return 0;
        gameState.storyStep = 3;
        armyScreenState.panelStep = 9;
        return SceneMessage(660);
    default:
        return 0;
    }
}

int RunTutorialStep() {
    // One step per call. Steps outside 3..6 do nothing.
    switch (gameState.storyStep) {
    case 3:
        gameState.storyStep = 4;
        PointAt(60, 295, 237, 50, 157, 338);
        if (ShowMessage(661, 0, 0, 0) == -1) return -1;
        // The status page is redrawn with its hover between the two pointers.
        DrawStatusPageHover(screenView, true, true);
        PointAt(315, 62, 546, 88, 562, 143);
        return ShowMessage(662, 0, 0, -70);
    case 4:
        gameState.storyStep = 5;
        PointAt(93, 19, 171, 228, 168, 228);
        return ShowMessage(664, 0, -80, 10);
    case 5:
        gameState.storyStep = 6;
        PointAt(327, 299, 512, 181, 549, 271, true);
        return ShowMessage(666, 0, 0, -30);
    case 6:
        gameState.storyStep = 7;
        PointAt(300, 23, 284, 36, 430, 53);
        return ShowMessage(665, 0, -30, -150);
    default:
        return 0;
    }
}

int RunAreaStartEvents() {
    // kSessionStoryEvent is not set in a versus battle.
    if (IsVersusBattle()) return 0;
    sessionFlags |= kSessionStoryEvent;
    // On -1 the session bit stays set.
    if (AreaStartBody() == -1) return -1;
    DrawSceneBackground(screenView, 1);
    const int area = gameState.areaNumber;
    // Score-attack bonus for each area after the first. Area 2 adds 500 and area 3 adds 1000.
    if (IsScoreAttackStage() && area >= 2) {
        PlayUiSound(12);
        AddScore((area - 1) * 500);
    }
    sessionFlags &= ~kSessionStoryEvent;
    return 0;
}

int RunSealEvent() {
    if (DrainInput(true) == -1) return -1;
    if (Placed() >= 6) {
        // With all six seals placed, the final ending is shown.
        if (RunEndingMessage(231) == -1) return -1;
        SelectFieldBgm();
        return 0;
    }
    const int placed = Placed() + 1;
    // Only the low nibble rises. The high nibble keeps the announced count, so RunStoryEvents
    // announces the new seal later.
    gameState.sealCount = uint8_t((gameState.sealCount & 0xF0) | placed);
    RefreshSceneHud();
    // Without the saved screen the event returns -1 after the seal count has already risen.
    if (!savedScreen.pixels) return -1;
    const SurfaceView view = savedScreen.GetView();
    DrawSceneBackground(view, 0);
    PlayUiSound(98);
    DimOutsideRect(view, 76, 45, 155, 44);
    // The pointer moves 18 pixels per seal. Seal 1 is at x 90 and seal 6 at x 180.
    mainImage.DrawSoft(view, view, placed * 18 + 72, 81, kPointerFrame);
    if (CrossFadeBands(screenView, view, 0.25f, 15) == -1) return -1;
    if (DrainInput(true) == -1) return -1;

    char text[512];
    const int kind = GetStage(gameState.currentStage).goalItemKind;
    // Text 219 is filled in with the name of the stage's goal item kind.
    FormatText(text, langText.Get(219), {GetItemKindName(kind, IsJapanese())});
    PlayOneShot("DATA\\ca_hv.ogg");
    if (ShowMessageBox(screenView, text, 0, 0, CurrentLanguageFont(), 200) == -1) return -1;
    // Seals 1..4 give pages 220..223 and seals 5..6 give 225..226, skipping 224. Seal 6 thus runs
    // the first ending through page 226.
    if (RunEndingMessage(placed <= 4 ? 219 + placed : 220 + placed) == -1) return -1;
    SelectFieldBgm();
    return 0;
}

int RunEndingMessage(int id) {
    // Only pages 220..231 get a title and a voice.
    const bool story = id >= 220 && id <= 231;
    const char* title = story ? storyTitleTable[id - 220] : nullptr;
    const int voice = StoryPageVoice(id);
    if (id == 231) PlayUiSound(106);
    if (ShowMessagePage(id, title, voice, true, id == 226 || id == 231, 0) == -1) return -1;
    // Page 226 continues with page 227 under music 18, the roll without captions, and page 228.
    if (id == 226) {
        StopAllSe();
        PlayMusic(18, 0);
        if (ShowMessagePage(227, nullptr, 0, false, true, 17) == -1) return -1;
        if (RunStaffRoll(0) == -1) return -1;
        return ShowMessagePage(228, nullptr, 0, true, false, 0) == -1 ? -1 : 0;
    }
    if (id != 231) return 0;

    if (!savedScreen.pixels) return -1;
    StopAllSe();
    // For the whole sequence backdropView is the saved screen's view. keepBackdrop puts the old
    // view back on every return.
    const RestoreOnExit<SurfaceView> keepBackdrop(backdropView);
    const SurfaceView view = savedScreen.GetView();
    backdropView = view;
    PlayUiSound(68);
    savedScreen.Fill(0x7fff);
    if (BlockDissolve(view, 30, 40) == -1) return -1;

    PlayOneShot("DATA\\fuuin.ogg");
    savedScreen.Fill(0);
    DrawCaptionBand(view, 0, 100, langText.Get(232), 1);
    if (CrossFadeBands(screenView, view, 0.25f, 15) == -1) return -1;
    // The cursor stays hidden on any -1 return below, as the clearing comes only at the end.
    sessionFlags |= kSessionHideCursor;
    if (WaitClickOver(view) == -1) return -1;

    PlayUiSound(10);
    PlayUiSound(11);
    if (FadeToBlack(screenView, 40) == -1) return -1;
    PlayMusic(18, 0);
    savedScreen.Fill(0);
    DrawCaptionBand(view, 0, 100, langText.Get(233), 1);
    if (MeltTransition(view, 30) == -1) return -1;
    // Seventeen pauses of 500 ms, about 8.5 seconds, with messages still pumped so a closing
    // window returns -1.
    for (int i = 0; i < 17; ++i) {
        Sleep(500);
        if (PumpMessages() == -1) return -1;
    }
    if (RunStaffRoll(1) == -1) return -1;

    PlayUiSound(10);
    PlayUiSound(20);
    savedScreen.Fill(0);
    DrawCaptionBand(view, 0, 100, langText.Get(728), 1);
    if (CrossFadeBands(screenView, view, 0.25f, 15) == -1) return -1;
    if (WaitClickOver(view) == -1) return -1;
    sessionFlags &= ~kSessionHideCursor;
    // Set only after the whole final sequence has been seen.
    gameState.campaignBits |= kLinkEndingSeen;
    return 0;
}
