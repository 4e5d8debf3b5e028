#include "screens/title.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "army/formation.h"
#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/new_game.h"
#include "army/save_game.h"
#include "army/army_totals.h"
#include "engine/app/clocks.h"
#include "engine/app/frame.h"
#include "engine/app/game_loop.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/app/startup.h"
#include "engine/app/system_data.h"
#include "engine/app/thread_slot.h"
#include "engine/data/bmp_image.h"
#include "engine/data/le7_archive.h"
#include "engine/data/text_lines.h"
#include "engine/platform/platform.h"
#include "engine/render/screen_image.h"
#include "engine/render/sheet_archive.h"
#include "engine/sound/sound.h"
#include "engine/ui/boxes.h"
#include "engine/ui/modal_guards.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"
#include "screens/campaign/name_entry.h"
#include "screens/campaign/save_shortcuts.h"
#include "screens/scene_redraw.h"
#include "screens/settings.h"

namespace {

constexpr int kBattleSoundSet = 1;
constexpr int kPromptFrame = 13;
constexpr int kPromptY = 346;
constexpr int kClickCursorFrame = 13;
constexpr uint32_t kPadDirections = 0xF; // pad bits 0-3: down, left, right, up
constexpr uint16_t kDisplayClearOnDrain = 1u << 2;

// The title's input drain: wait until nothing but Shift is held, clear the screen when the
// display asks for it, then one more tick and poll so the record starts from the inputs held now
// (a Shift held throughout is not read as newly pressed), and the pointer mode as it was, which
// the drain's polls would otherwise set from the reset pointer. 0, -1 the window is closing.
int DrainTitleInput() {
    const uint8_t pointerMode = PointerModeBit();
    if (DrainInput(true) == -1) return -1;
    if (displayFlags & kDisplayClearOnDrain) ClearScreen();
    TickClocks();
    PollInput(inputState);
    SetPointerModeBit(pointerMode);
    return 0;
}

int LoadTitlePictures() {
    if (OpenArchive(kArchiveData, false) != 0) return -1;
    char title[32];
    std::snprintf(title, sizeof title, "DATA\\title%02d.vh", 1);
    const bool ok = LoadVhFromArchive(sceneSurfaces[0], title, kArchiveData) == 0 &&
                    LoadVhFromArchive(sceneSurfaces[1], "DATA\\op.vh", kArchiveData) == 0 &&
                    LoadV12FromArchive(titleImage, "DATA\\title.v12", kArchiveData) == 0 &&
                    LoadV12FromArchive(mainImage, "DATA\\main.v12", kArchiveData) == 0 &&
                    LoadV12FromArchive(sysEffImage, "DATA\\sys_eff.v12", kArchiveData) == 0;
    CloseArchive();
    if (!ok) return -1;
    return LoadFacePictures() == -1 ? -1 : 0;
}

// The game of the current slot, or a new one. 0 / -1.
int LoadOrStartGame() {
    const int r = LoadGameToPlay(CurrentSlot() + 1);
    if (r == -1) return -1;
    return r != 0 && StartNewGame() == -1 ? -1 : 0;
}

void SetStoredScene(int32_t scene) {
    if (startupHooks.setSceneMode) startupHooks.setSceneMode(scene);
}

// The short path of a game saved on the battle field or in the hub: a caption over the title
// picture while the battle sounds load.
int RunShortPath(CThreadSlot& loader) {
    if (PumpFrame(0) == -1) return -1;
    loader.Start(TitleSoundLoader);
    CScreenJob job;
    job.InitForScene();
    job.SetBackground(sceneSurfaces[0]);
    const SurfaceView background = job.BackgroundView();
    DrawCaptionBand(background, 0, 100, langText.Get(749), 0);
    job.FadeEdges(background);
    PlayUiSound(11);
    int r = job.Show(kTransitionCrossFade, 20);
    if (r == 0) {
        loader.RequestStop();
        PlayUiSound(17);
        r = job.Show(kTransitionFadeToBlack, 20);
    }
    return r == -1 ? -1 : 0;
}

int RunPrologue(bool gameExists) {
    CScreenJob job;
    job.InitForScene();
    job.SetBackground(sceneSurfaces[1]);
    job.FadeEdges(job.BackgroundView());
    if (job.Show(kTransitionCrossFade, 15) == -1) return -1;
    SetUpPrologueScroll(job, gameExists);
    if (job.Background().pixels && job.Page().pixels) {
        job.scrollPosition = 528;
        if (job.Scroll() == -1 || PresentPaced() == -1) return -1;
    }
    PlayUiSound(67);
    job.image = nullptr;
    job.SetBackground(sceneSurfaces[0]);
    if (job.Show(kTransitionCrossFade, 15) == -1) return -1;
    return DrainTitleInput();
}

int RunNewGameIntro() {
    if (NameHeroes() == -1) return -1;
    PlayUiSound(9);
    CScreenJob job;
    job.InitForScene();
    if (job.LoadBackground("op2.vh") == -1) return -1;
    if (job.Show(kTransitionGreyThenPicture, 20) == -1) return -1;
    job.image = &titleImage;
    job.imageFrame = IsJapanese() ? 2 : 3;
    if (job.Show(kTransitionMelt, 30) == -1) return -1;
    if (job.WaitClick(2) == -1) return -1;
    job.image = nullptr;
    PlayUiSound(3);
    PlayUiSound(68);
    if (job.Show(kTransitionDissolve, 30) == -1) return -1;
    return job.Show(kTransitionFadeToBlack, 20) == -1 ? -1 : 0;
}

// The click-to-continue page of both callbacks; held: the buttons count while held.
int WaitClickStep(bool held, bool blur) {
    if (!backdropView.pixels) return 1;
    const int rows = std::min(kScreenHeight, backdropView.height);
    const int cols = std::min(kScreenWidth, backdropView.width);
    for (int y = 0; y < rows; ++y)
        std::memcpy(screenPixels + size_t(y) * kScreenWidth,
                    backdropView.pixels + size_t(y) * backdropView.width, size_t(cols) * sizeof(uint16_t));
    const int w = static_cast<int>(blinkPhases.phase[1]);
    cursorImage.DrawAlpha(screenView, screenView, 448, 460 - w / 2, kClickCursorFrame,
                          0.5f + blinkPhases.wave[1]);
    const uint32_t keys = kInClick | kInRightClick | kInSpace | kInEnter | kInEsc;
    const uint32_t word = held ? inputState.heldInput : inputState.pressedInput;
    if (!(word & keys) && !(inputState.padPressed & ~kPadDirections)) return 0;
    PlayUiSound(2);
    if (blur) {
        BlurRect(screenView, 2, 0, 0, kScreenWidth, kScreenHeight);
        if (PresentPaced() == -1) return -1;
    }
    if (DrainTitleInput() == -1) return -1;
    PlayUiSound(19);
    return 1;
}

} // namespace

void SetUpPrologueScroll(CScreenJob& job, bool gameExists) {
    job.image = &titleImage;
    job.imageFrame = IsJapanese() ? 0 : 1;
    job.imageX = 0;
    job.imageY = 528;
    const SheetFrame* first = titleImage.Frame(0);
    job.scrollLimit = (first ? first->height : 0) + 450;
    job.scrollMode = 2;
    // A returning player has seen the prologue before, so it rises twice as fast for them.
    job.speedUpFactor = gameExists ? 30 : 15;
}

bool GameExists() {
    return gameState.chrTable[2].name[0] != '\0';
}

int32_t TitleSceneAfter(int32_t saved) {
    if (saved == kSceneField || saved == kSceneHub || saved == kSceneAreaMap) return saved;
    return kSceneTitle;
}

void TitleSoundLoader(CThreadSlot* slot) {
    slot->SetFlags(CThreadSlot::kRunning);
    LoadSoundSet(kBattleSoundSet);
    slot->Finish();
}

int TitleFrame(int) {
    if (workSurface.pixels) workSurface.CopyToView(screenView);
    const int m = static_cast<int>(frameCounter % 90);
    const float opacity = m < 30 ? m / 30.0f : m < 60 ? 1.0f : (90 - m) / 30.0f;
    const SheetFrame* prompt = mainImage.Frame(kPromptFrame);
    const int width = prompt ? prompt->width : 0;
    mainImage.DrawAlpha(screenView, screenView, (kScreenWidth - width) / 2, kPromptY, kPromptFrame, opacity);
    const uint32_t pressed = inputState.pressedInput;
    if (pressed == 0 || (pressed & kInShift)) return 0;
    PlayUiSound(0);
    PlayUiSound(68);
    return FadeToBlack(screenView, 30) == -1 ? -1 : 1;
}

int WaitClickFrame(int) {
    return WaitClickStep(false, false);
}

int WaitClickBlurFrame(int) {
    return WaitClickStep(true, true);
}

int RunTitle() {
    if (musicState & kMusicPlaying) StopMusic();
    inputState.padMapOff = 0;
    sessionFlags |= kSessionHideCursor;
    ClearScreen();
    if (RunSettings(1) == -1) return -1;

    ReleaseSceneData();
    if (LoadTitlePictures() == -1) return -1;
    if (!(sessionFlags & kSessionResumeInMemory) && LoadOrStartGame() == -1) return -1;
    // The load or the new game cleared the session's bits; the title keeps the cursor hidden.
    sessionFlags |= kSessionHideCursor;
    const int32_t saved = StoredSceneMode();
    sessionFlags &= ~kSessionResumeInMemory;

    // Whatever way the title ends, the loader has ended and been joined (the slot's destructor).
    CThreadSlot loader;
    if (saved == kSceneField || saved == kSceneHub) return RunShortPath(loader);

    SetStoredScene(kSceneTitle);
    if (PlayMusic(0, 1) == -1) return -1;
    if (PumpFrame(0) == -1) return -1;
    loader.Start(TitleSoundLoader);
    backdropView = workSurface.GetView();
    const bool exists = GameExists();
    if (RunPrologue(exists) == -1) return -1;
    sessionFlags &= ~kSessionHideCursor;
    if (RunFrameLoop(TitleFrame, CurrentFrameRate()) == -1) return -1;
    loader.RequestStop();
    SetStoredScene(TitleSceneAfter(saved));
    if (LoadBaseMapData() == -1) return -1;
    if (!exists && RunNewGameIntro() == -1) return -1;
    return 0;
}
