/*
 * Shows the campaign's messages: a text box over the shaded scene, a full story page with a title,
 * a voice and a timed or click-to-close ending, a hint page laid over the saved picture, and a
 * two-way question. Each returns -1 when a frame loop, transition or message pump returns -1. The
 * story page draws on scene surface 0 and moves through its screen job's transitions in turn: fade
 * to white, dissolve in, and an optional cross-fade back. The trace hook, when set, is told of
 * each message, page and hint.
 */
#include "screens/campaign/messages.h"

#include <cstdio>
#include <string>

#include "army/game_state.h"
#include "engine/app/frame.h"
#include "engine/app/game_loop.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/data/le7_archive.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"
#include "engine/platform/audio.h"
#include "engine/platform/platform.h"
#include "engine/render/alpha_font.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/render/sheet_archive.h"
#include "engine/render/surface.h"
#include "engine/sound/sound.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/boxes.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/message_box.h"
#include "engine/ui/modal_guards.h"
#include "engine/ui/screen_copy.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"
#include "screens/scene_redraw.h"
#include "screens/title.h"

// The story pages' voices, by voice number from kFirstVoice; the pages without a voice of their
// own name a silent file.
const char* const soundNameTable[kVoiceCount] = {
    "DATA\\v_kami02.ogg", // 83
    "DATA\\v_kami03.ogg", // 84
    "DATA\\v_kami04.ogg", // 85
    "DATA\\v_kami05.ogg", // 86
    "DATA\\v_kami06.ogg", // 87
    "DATA\\muon.ogg",     // 88
    "DATA\\v_kami08.ogg", // 89
    "DATA\\muon.ogg",     // 90
    "DATA\\muon.ogg",     // 91
    "DATA\\v_kami11.ogg", // 92
    "DATA\\v_kami12.ogg", // 93
};

// Called first with 'm' and the text id, 'p' and the page's text id, or 'h' and the hint page
// number.
void (*messageTraceHook)(char kind, int id) = nullptr;

namespace {

constexpr int kScreenW = 960;
constexpr int kScreenH = 540;

constexpr int kSoundMessage = 25;
constexpr int kSoundChange = 68;
constexpr int kSoundPage = 9;
constexpr int kSoundQuestion = 6;
constexpr int kLastSeSlot = 122;

// Shade 0, a negative shade or one at or above kShadeTableCount gives null, and the caller then
// skips the remap. Shade 2 gives shadeTables[2].
const uint16_t* ShadeTable(int shade) {
    return shade > 0 && shade < kShadeTableCount ? shadeTables[shade] : nullptr;
}

} // namespace

// Centred on x 480. A measured width of 200 draws from x 380. A null or empty title returns before
// the style and offset are touched.
void DrawStoryTitle(const SurfaceView& view, const char* title, int y) {
    if (!title || !*title) return;
    numberStyle = 18;
    numberDigitDy = 4;
    const int w = MeasureAlphaText(title, 12);
    DrawAlphaText(view, view, 480 - w / 2, y, title, 12);
    // The pages leave the style so and the offset at 0 for the texts drawn after them.
    numberDigitDy = 0;
}

// backdropView is put back on every return. The result is 0 for any loop result other than -1.
int WaitClickOver(const SurfaceView& view) {
    const RestoreOnExit<SurfaceView> keepBackdrop(backdropView);
    backdropView = view;
    return RunFrameLoop(WaitClickFrame, 30) == -1 ? -1 : 0;
}

// The battle log stays frozen for the whole call. The shade, when in range, darkens the full
// 960x540 screen before input is drained and the box opens at dx, dy.
int ShowMessage(int id, int shade, int dx, int dy) {
    if (messageTraceHook) messageTraceHook('m', id);
    BattleLogFreeze freeze;
    PlayUiSound(kSoundMessage);
    if (const uint16_t* table = ShadeTable(shade)) RemapRect(screenView, 0, 0, kScreenW, kScreenH, table);
    if (DrainInput(true) == -1) return -1;
    return ShowMessageBox(screenView, langText.Get(id), dx, dy, CurrentLanguageFont(), 200) == -1 ? -1 : 0;
}

int ShowMessagePage(int id, const char* title, int voice, bool stopMusic, bool keepScreen, int halfSeconds) {
    if (messageTraceHook) messageTraceHook('p', id);
    CSurface& page = sceneSurfaces[0];
    // Both pictures must hold pixels. Otherwise the call returns -1 before any sound or drawing.
    if (!page.pixels || !savedScreen.pixels) return -1;
    PlayUiSound(kSoundChange);
    CScreenJob job(&page);
    // The fade to white starts from a copy of what is on screen now.
    CopyScreenToSurface(page);
    if (job.Show(kTransitionFadeToWhite, 15) == -1) return -1;
    if (stopMusic) StopMusic();

    page.Fill(0);
    const SurfaceView bg = page.GetView();
    // Without a title the body sits at y 190. With one, a band is filled at y 292 (height 64), the
    // title is drawn at y 316 and the body moves up to 130.
    int bodyY = 190;
    if (title && *title) {
        FillRectClipped(bg, bg, 0, 292, kScreenW, 64, 0x22db);
        DrawCaptionBand(bg, 54, 70, nullptr, 0);
        DrawStoryTitle(bg, title, 316);
        bodyY = 130;
    }
    DrawShadowText(bg, bg, 480, bodyY, langText.Get(id), -1, 1, 20, 1);

    PlayUiSound(kSoundPage);
    if (job.Show(kTransitionDissolve, 20) == -1) return -1;
    // Voices outside kFirstVoice..kFirstVoice+kVoiceCount-1 play nothing. kFirstVoice+5 plays
    // table entry 5.
    if (voice >= kFirstVoice && voice < kFirstVoice + kVoiceCount)
        PlayOneShot(soundNameTable[voice - kFirstVoice]);

    // A positive count waits without a click, pumping messages before and after each 500 ms sleep.
    // A count of 4 waits 2 s.
    if (halfSeconds >= 1) {
        if (PumpMessages() == -1) return -1;
        for (int i = 0; i < halfSeconds; ++i) {
            Sleep(500);
            if (PumpMessages() == -1) return -1;
        }
    } else {
        if (job.WaitClick(1) == -1) return -1;
        StopAllSe();
    }

    // The page stays on screen unless it is the field scene, keepScreen is false and the id is not
    // 41.
    if (!keepScreen && gameState.sceneMode == kSceneField && id != 41) {
        DrawSceneBackground(job.BackgroundView(), 1);
        PlayUiSound(kSoundChange);
        if (job.Show(kTransitionCrossFade, 15) == -1) return -1;
    }
    return 0;
}

int ShowHintPage(int page) {
    if (messageTraceHook) messageTraceHook('h', page);
    CV12HF hints;
    // The hint sheet is loaded from the archive on every call.
    if (LoadV12FromArchive(hints, "DATA\\grp_help.v12", kArchiveData) != 0) return -1;
    if (!savedScreen.pixels) return -1;
    // The page is laid over the picture kept in savedScreen: the scene as the area start drew it.
    const SurfaceView view = savedScreen.GetView();
    RemapRect(view, 0, 0, kScreenW, kScreenH, shadeTables[2]);
    BlendRect(view, 0, 89, kScreenW, 362, 0, 0, 32, 0.8f);
    BlendRect(view, 0, 87, kScreenW, 2, 80, 80, 80, 0.8f);
    BlendRect(view, 0, 451, kScreenW, 2, 80, 80, 80, 0.8f);
    const char* heading = " - Game Hints - ";
    const TextBlockSize size = MeasureTextBlock(heading, 0);
    DrawFramedTextBox(view, 0, -204, size.width + 28, size.lines * 21 + 10, heading, 0, 0x1578, 0x1041);
    hints.DrawSoft(view, view, 0, 0, page);
    // In Japanese the next sheet entry is drawn over the page as well.
    if (IsJapanese()) hints.DrawSoft(view, view, 0, 0, page + 1);

    BattleLogFreeze freeze;
    if (CrossFadeBands(screenView, view, 0.25f, 15) == -1) return -1;
    if (DrainInput(true) == -1) return -1;
    return WaitClickOver(view);
}

int AskTwoChoices() {
    DimScene(3);
    char heading[300];
    FormatText(heading, " - %s - ", {langText.Get(50)});
    const TextBlockSize size = MeasureTextBlock(heading, 0);
    DrawFramedTextBox(screenView, 0, -96, size.width + 28, size.lines * 21 + 10, heading, 0, 0x7fc2, 0x1041);
    PlayUiSound(kSoundQuestion);
    const char* texts[2] = {langText.Get(71), langText.Get(72)};
    ChoiceDialogArgs args;
    args.texts = texts;
    args.count = 2;
    args.extraKind = 1;
    args.japaneseFont = IsJapanese();
    args.initial = InPointerMode() ? -1 : 0;
    const int r = ChoiceDialog(args);
    if (r == -1) return -1;
    // Results 1 and 2 pass through. Any other result except -1 becomes 0.
    return r == 1 || r == 2 ? r : 0;
}
