/*
 * Runs the settings panel as a modal loop and commits its edits only when the panel closes.
 * RunSettings captures the screen into savedScreen, draws the panel onto it, builds a 5x5
 * key-cursor grid and calls StepSettings once per frame until it returns nonzero. StepSettings
 * repaints the screen from savedScreen, handles closing, cursor moves and volume steps, then
 * passes the chosen control to ApplySettingsControl, which edits workingOptions and repaints
 * savedScreen through DrawSettingsPanel. After the loop, RunSettings copies workingOptions into
 * options in a way that depends on the mode: title mode, "Game Quit" or a plain close in game
 * mode. fromTitleMode and activeGrid are shared file state between these steps, and activeGrid is
 * set only while RunSettings holds its grid.
 */
#include "screens/settings.h"

#include <algorithm>
#include <cstring>

#include "army/field/field_state.h"
#include "army/save_game.h"
#include "engine/app/clocks.h"
#include "engine/app/frame.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/mouse_cursor.h"
#include "engine/app/options_file.h"
#include "engine/app/runtime.h"
#include "engine/app/system_message.h"
#include "engine/data/text_lines.h"
#include "engine/platform/audio.h"
#include "engine/platform/platform.h"
#include "engine/render/alpha_font.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/screen_image.h"
#include "engine/render/surface.h"
#include "engine/sound/sound.h"
#include "engine/ui/boxes.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/menu_grid.h"
#include "engine/ui/modal_guards.h"
#include "engine/ui/screen_copy.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"
#include "screens/scene_redraw.h"

namespace {

// Packs 5-bit channels with red highest; for example, Rgb15(15, 15, 15) is 15<<10 | 15<<5 | 15 =
// 0x3DEF. Channels must be 0..31 because nothing masks them.
constexpr uint16_t Rgb15(int r, int g, int b) {
    return static_cast<uint16_t>((r << 10) | (g << 5) | b);
}
constexpr uint16_t kGrey = Rgb15(15, 15, 15);
constexpr uint16_t kWhite = 0x7FFF;
constexpr uint16_t kOutline = Rgb15(21, 27, 0);
constexpr uint16_t kSlotOutline = Rgb15(12, 30, 6);
// About 34 frames per second while the panel runs (1,000,000 / 29411 ≈ 34.0).
constexpr int64_t kSettingsFramePeriodUs = 29411;
// The language is a 3-bit field at bits 14-16 and the save slot a 4-bit field at bits 3-6 of the
// options flags; the panel itself writes only language 0 or 1 and slot 0..4.
constexpr uint32_t kLanguageShift = 14;
constexpr uint32_t kLanguageMask = 7u << kLanguageShift;
constexpr uint32_t kSlotShift = 3;
constexpr uint32_t kSlotMask = 0xFu << kSlotShift;
// The indices of the two sliders in settingsControls; the sliders are not placed in the key grid.
constexpr int kMusicVolumeControl = 9;
constexpr int kEffectVolumeControl = 10;

// A control in its normal state; keys reach it through the cursor grid, not neighbour links.
ButtonEntry Control(int x, int y, int w, int h, int id, ButtonDrawFn draw) {
    // Each id equals the entry's index in settingsControls, which StepSettings relies on when it
    // turns a cursor cell into a choice.
    return ButtonEntry{kButtonNormal, x, y, w, h, draw, static_cast<int16_t>(id), 0, 0, 0, 0};
}

// The mode of the panel that runs, and its cursor grid.
bool fromTitleMode = true;
CMenuGrid* activeGrid = nullptr;

uint32_t LanguageOf(const OptionsRecord& o) {
    return (o.flags & kLanguageMask) >> kLanguageShift;
}

// The repaint goes into savedScreen, not the screen; it shows up on the next frame, when
// StepSettings copies savedScreen to the screen. Before savedScreen has pixels, this does nothing.
void Redraw() {
    if (savedScreen.pixels) DrawSettingsPanel(savedScreen.GetView());
}

void StepVolume(uint8_t& volume, int delta) {
    // Clamped to 0..255: 254 + 2 gives 255, and 1 - 2 gives 0.
    volume = static_cast<uint8_t>(std::clamp(int(volume) + delta, 0, 255));
}

// Choice 1 sets language 0 (English) and choice 2 sets language 1 (Japanese), matching
// languageLabels. Any other non-closing result leaves the language as it was.
int LanguageQuestion() {
    ClearScreen();
    DrawAutoTextBox(screenView, 0, -96, "- Language -", 0, Rgb15(31, 30, 2));
    ChoiceDialogArgs args;
    args.texts = languageLabels;
    args.count = 2;
    args.chooseSound = -1;
    args.cancelSound = -2;
    args.japaneseFont = true; // the dialog takes it only while the language is Japanese
    args.initial = 0;
    const int r = ChoiceDialog(args);
    if (r == -1) return -1;
    if (r == 1) SetOptionsLanguage(0);
    if (r == 2) SetOptionsLanguage(1);
    ClearScreen();
    return 0;
}

// The knob is 4 pixels wide and centred on x + volume, so volumes 0..255 span the 256-pixel
// slider; the value is printed 16 pixels above the slider.
void DrawSlider(const SurfaceView& view, const ButtonEntry& e, int volume, int numberX) {
    FillRectClipped(view, view, e.x, e.y + 8, e.width, 3, kGrey);
    FillRectClipped(view, view, e.x + volume - 2, e.y, 4, e.height, kWhite);
    DrawNumber(view, view, numberX, e.y - 16, volume, 0, 2);
}

void DrawOutline(const SurfaceView& view, int x, int y, int w, int h, uint16_t colour) {
    DrawFrameRectClipped(view, view, x, y, w, h, colour);
}

} // namespace

const char* const languageLabels[2] = {"$3English$-", "$5Japanese$-"};
OptionsRecord workingOptions;
CButtonSet settingsButtonSet;
ButtonEntry settingsControls[kSettingsControlCount + 1] = {
    Control(266, 42, 428, 62, 0, DrawSettingsButton),   Control(299, 138, 211, 45, 1, DrawSettingsButton),
    Control(275, 225, 101, 38, 2, DrawSettingsButton),  Control(275, 311, 101, 38, 3, DrawSettingsButton),
    Control(297, 372, 70, 81, 4, DrawSettingsButton),   Control(371, 372, 70, 81, 5, DrawSettingsButton),
    Control(445, 372, 70, 81, 6, DrawSettingsButton),   Control(519, 372, 70, 81, 7, DrawSettingsButton),
    Control(593, 372, 70, 81, 8, DrawSettingsButton),   Control(425, 235, 256, 18, 9, DrawSettingsSlider),
    Control(425, 321, 256, 18, 10, DrawSettingsSlider), ButtonEntry{},
};

// Every state is reset so that hover or disabling left over from an earlier run does not carry
// over. In game mode the five slot controls are disabled, so the slot can change only from the
// title.
void OpenSettingsPanel(int fromTitle) {
    fromTitleMode = fromTitle != 0;
    workingOptions = options;
    settingsButtonSet = CButtonSet{};
    settingsButtonSet.entries = settingsControls;
    hoveredButtonIndex = -1;
    for (int i = 0; i < kSettingsControlCount; ++i)
        settingsControls[i].state = kButtonNormal;
    if (!fromTitleMode)
        for (int i = 4; i <= 8; ++i)
            settingsControls[i].state = kButtonDisabled;
}

void DrawSettingsButton(const SurfaceView& view, ButtonEntry& e, uint32_t) {
    // States up to kButtonNormal draw nothing over the panel picture. A hovered control blinks
    // with the wave phase; every other state gets a fixed 0.14 tint.
    if (e.state <= kButtonNormal) return;
    const float opacity = e.state == kButtonHovered ? blinkPhases.wave[0] : 0.14f;
    BlendRectClipped(view, view, e.x - 2, e.y - 2, e.width + 4, e.height + 4, 128, 216, 24, opacity);
    DrawOutline(view, e.x, e.y, e.width, e.height, kOutline);
    DrawOutline(view, e.x + 1, e.y + 1, e.width - 2, e.height - 2, kOutline);
}

void DrawSettingsSlider(const SurfaceView& view, ButtonEntry& e, uint32_t) {
    if (e.state <= kButtonNormal) return;
    DrawOutline(view, e.x, e.y, e.width, e.height, kOutline);
}

// Reads only workingOptions, so the panel shows the pending edits rather than the options in
// force.
void DrawSettingsPanel(const SurfaceView& view) {
    const OptionsRecord& w = workingOptions;
    sysImage.Draw(view, view, kSettingsPanelX, kSettingsPanelY, 0);
    if (fromTitleMode) {
        logoImage.Draw(view, view, 740, 460, 0);
    } else {
        FillRectClipped(view, view, 335, 53, 320, 36, Rgb15(7, 7, 7));
        sysImage.Draw(view, view, 385, 53, 9);
        DrawAlphaText(view, view, 437, 69, "Game Quit", 5);
    }
    {
        // The digits in number style 0, one pixel below the letters' line, whatever style and
        // offset the screen drawn before left set.
        const RestoreOnExit<int> keepStyle(numberStyle), keepDy(numberDigitDy);
        numberStyle = 0;
        numberDigitDy = 1;
        DrawAlphaText(view, view, 687, 83, "Ver 1.07", 1, 2);
    }

    const ButtonEntry& lang = settingsControls[1];
    DrawOutline(view, lang.x, lang.y, lang.width, lang.height, kGrey);
    DrawOutline(view, lang.x + 1, lang.y + 1, lang.width - 2, lang.height - 2, kGrey);
    // Any language value other than 1 shows the English label.
    const char* label = languageLabels[LanguageOf(w) == 1 ? 1 : 0];
    pfFonts[0].DrawText(view, view, lang.x + lang.width / 2, lang.y + lang.height / 2 - 7, label, 1, 16);

    const ButtonEntry& music = settingsControls[2];
    sysImage.Draw(view, view, music.x + 56, music.y + 4, (w.flags & kOptionMusic) ? 1 : 2);
    const ButtonEntry& musicSlider = settingsControls[kMusicVolumeControl];
    DrawSlider(view, musicSlider, w.musicVolume, musicSlider.x + 20);
    const ButtonEntry& effects = settingsControls[3];
    sysImage.Draw(view, view, effects.x + 56, effects.y + 4, (w.flags & kOptionSoundEffects) ? 1 : 2);
    // The effect value is printed at the music slider's x; both sliders start at x 425.
    DrawSlider(view, settingsControls[kEffectVolumeControl], w.effectVolume, musicSlider.x + 20);

    // Clamped to 4, so a stored slot of 5..15 highlights the fifth slot instead of indexing past
    // the slots into the sliders.
    const int slot = std::min<int>((w.flags & kSlotMask) >> kSlotShift, 4);
    const ButtonEntry& s = settingsControls[4 + slot];
    DrawOutline(view, s.x - 1, s.y - 1, s.width + 2, s.height + 2, kSlotOutline);
    DrawOutline(view, s.x + 2, s.y + 2, s.width - 4, s.height - 4, kSlotOutline);
    sysImage.Draw(view, view, s.x + 28, s.y - 15, 1);
    DarkenDisabledButtons(settingsButtonSet, view, 0, 10, 2);
}

// Order of priority: a pointer click on a control, then a key choice, and otherwise only dragging
// a slider.
int ApplySettingsControl(const SurfaceView& view, int choice) {
    int clicked = -1;
    const bool held = (inputState.heldInput & kInClick) != 0;
    const int r = UpdateButtonSet(settingsButtonSet, &clicked, view, inputState.pointerX, inputState.pointerY,
                                  held, frameCounter);
    int control = -1;
    if (r == kSetClicked && clicked >= 0) {
        control = clicked;
    } else if (choice >= 1 && choice <= kSettingsControlCount) {
        control = choice - 1;
    } else {
        // While the click is held on a slider, the volume follows the pointer; for example, a
        // pointer at x 525 on a slider at x 425 gives 100, clamped to 0..255.
        if (held && (clicked == kMusicVolumeControl || clicked == kEffectVolumeControl)) {
            const ButtonEntry& e = settingsControls[clicked];
            const uint8_t v = static_cast<uint8_t>(std::clamp(inputState.pointerX - e.x, 0, 255));
            (clicked == kMusicVolumeControl ? workingOptions.musicVolume : workingOptions.effectVolume) = v;
            Redraw();
            ClearClickSparkles();
        }
        return 0;
    }
    // Disabled controls are ignored, so in game mode the keys on a slot do nothing.
    if (control < 0 || control >= kSettingsControlCount || settingsControls[control].state == kButtonDisabled)
        return 0;
    switch (control) {
    case 0:
        // Control 0 is "start" in title mode (close and apply) and "Game Quit" in game mode.
        return fromTitleMode ? 1 : -2;
    case 1: {
        // Toggles between 0 and 1; a stored value of 2..7 reads as non-zero and becomes 0.
        const uint32_t language = LanguageOf(workingOptions) == 0 ? 1 : 0;
        workingOptions.flags = (workingOptions.flags & ~kLanguageMask) | (language << kLanguageShift);
        break;
    }
    case 2:
        workingOptions.flags ^= kOptionMusic;
        break;
    case 3:
        workingOptions.flags ^= kOptionSoundEffects;
        break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
        // Slot index is control - 4; for example, control 6 stores slot 2, the third button.
        workingOptions.flags = (workingOptions.flags & ~kSlotMask) | (uint32_t(control - 4) << kSlotShift);
        break;
    default:
        break;
    }
    Redraw();
    return 0;
}

int StepSettings(int) {
    // Each frame starts again from the clean panel in savedScreen, so the play time, cursor and
    // mouse are drawn fresh on top.
    if (savedScreen.pixels) savedScreen.CopyToView(screenView);
    if (!fromTitleMode) {
        char text[64];
        FormatPlayTime(text, sizeof text);
        pfFonts[0].DrawText(screenView, screenView, 527, 117, text, 0, 16);
    }
    const uint32_t pressed = inputState.pressedInput;
    // Esc, right-click or a click outside the panel all return 1, which closes the panel and
    // applies the edits.
    if (pressed & (kInEsc | kInRightClick)) return 1;
    if (pressed & kInClick) {
        const int px = inputState.pointerX, py = inputState.pointerY;
        const bool inside = px >= kSettingsPanelX && px < kSettingsPanelX + kSettingsPanelW &&
                            py >= kSettingsPanelY && py < kSettingsPanelY + kSettingsPanelH;
        if (!inside) return 1;
    }
    int choice = 0;
    CMenuGrid* grid = activeGrid;
    if (pressed & (kInEnter | kInSpace)) {
        ButtonEntry* current = grid ? grid->Current() : nullptr;
        if (current) {
            // Offset by one so that choice 0 means no key choice was made.
            choice = current->id + 1;
        } else {
            PlayUiSound(2);
            // With no cell under the cursor, Enter only beeps and puts the cursor on cell 0.
            if (grid) grid->current = 0;
        }
    } else if (grid) {
        grid->Update();
        const ButtonEntry* current = grid->Current();
        const uint32_t repeated = inputState.repeatedInput;
        // The sliders have no grid cells, so left or right on the music or effect switch (ids 2
        // and 3) steps that switch's volume by 2 instead.
        const int delta = (repeated & kInRight) ? 2 : (repeated & kInLeft) ? -2 : 0;
        if (current && delta != 0 && (current->id == 2 || current->id == 3)) {
            StepVolume(current->id == 2 ? workingOptions.musicVolume : workingOptions.effectVolume, delta);
            Redraw();
            return 0;
        }
    }
    if (grid) {
        // x runs 0..15 and folds to the triangle 0..8..1, giving a pulse of 0.06..0.30; for
        // example, x = 8 gives (8 + 2) * 0.03 = 0.30.
        const int x = static_cast<int>((frameCounter & 31) / 2);
        grid->DrawCursor(((x >= 8 ? 16 - x : x) + 2) * 0.03f, screenView);
    }
    const int r = ApplySettingsControl(screenView, choice);
    DrawMouseCursor();
    return r;
}

int RunSettings(int fromTitle) {
    // Restored when the scope ends on any return, and restored by hand before the closing steps
    // below.
    RestoreOnExit<uint8_t> padMapping(inputState.padMapOff);
    inputState.padMapOff = 0;
    cursorShape = 2;
    // The hide-cursor bit is saved so it can be restored after the panel, which needs the cursor
    // shown.
    const uint32_t hideCursor = sessionFlags & kSessionHideCursor;
    sessionFlags &= ~kSessionHideCursor;
    HoverHookSwap hover(IgnoreButtonHover);

    if (fromTitle) {
        PlayOneShot("DATA\\muon.ogg");
        // The counter rises on every title-mode close, so the language question appears only while
        // it is still 0.
        if (options.counter == 0 && LanguageQuestion() == -1) return -1;
    } else {
        PlayUiSound(19);
        if (PresentPaced() == -1) return -1;
    }

    CMenuGrid grid;
    // Column 0 holds controls 0..3 in rows 0..3, and the bottom row holds the five slots.
    if (grid.Create(5, 5) == -1) return -1;
    for (int i = 0; i < 4; ++i)
        grid.Cell(i * 5) = &settingsControls[i];
    for (int i = 0; i < 5; ++i)
        grid.Cell(20 + i) = &settingsControls[4 + i];
    // Declared after the grid, so activeGrid is cleared on every return before the grid it points
    // to is destroyed.
    struct GridScope {
        explicit GridScope(CMenuGrid* g) { activeGrid = g; }
        ~GridScope() { activeGrid = nullptr; }
    } gridScope(&grid);

    OpenSettingsPanel(fromTitle);
    // A snapshot of options on entry, used later to decide whether game mode must save.
    const OptionsRecord entry = options;
    ResetInputState(inputState);
    ClearSceneCommand();
    ClearClickSparkles();

    // The current screen becomes the panel's backdrop, and the panel is dissolved in over it.
    CopyScreenToSurface(savedScreen);
    Redraw();
    if (DissolveIn(screenView, savedScreen.GetView(), 60) == -1) return -1;
    if (DrainInput(true) == -1) return -1;
    Sleep(200);

    int r = 0;
    {
        // The normal frame period comes back when this block ends, including on the early returns.
        RestoreOnExit<int64_t> period(framePeriodUs);
        framePeriodUs = kSettingsFramePeriodUs;
        ResetInputState(inputState);
        ClearSceneCommand();
        for (int i = 0;; ++i) {
            if (PumpFrame(0) == -1) return -1;
            r = StepSettings(i);
            if (r != 0) break;
            if (PresentPaced() == -1) return -1;
        }
    }
    if (r == -1) return -1;

    inputState.padMapOff = padMapping.Saved();
    if (fromTitle) {
        ClearScreen();
        if (PresentPaced() == -1) return -1;
    }
    ResetInputState(inputState);
    sessionFlags = (sessionFlags & ~kSessionHideCursor) | hideCursor;
    ClearSceneCommand();

    // Title mode always loads the language; game mode loads it only when the language was changed.
    if (fromTitle || LanguageOf(workingOptions) != LanguageOf(options))
        LoadLanguage(LanguageOf(workingOptions) == 1 ? "DATA3\\lang_jp.lang" : "DATA3\\lang_eng.lang");

    if (fromTitle) {
        ResetInputState(inputState);
        const uint32_t counter = workingOptions.counter + 1;
        options = workingOptions;
        // A count that would become negative as int32 restarts at 0.
        options.counter = int32_t(counter) < 0 ? 0 : counter;
        SaveOptions();
        musicState =
            (options.flags & kOptionMusic) ? (musicState | kMusicAllowed) : (musicState & ~kMusicAllowed);
        SetSeVolume(options.effectVolume);
        // Slot 21 sounds the settings in. When it cannot, its slot empty or its sound refused by
        // the device, the system effects are loaded again for the screens that follow.
        if (options.flags & kOptionSoundEffects) {
            const int handle = soundHandles[21].load();
            if (handle <= 0 || PlaySoundHandle(handle, false, true) == -1) LoadSoundSet(0);
        }
    } else if (r == -2) {
        // "Game Quit": options are saved only if they changed. The game is saved to the current
        // slot unless the fade reports the window closing or bit 0 of versusState.flags is set.
        if (std::memcmp(&options, &workingOptions, sizeof options) != 0) {
            options = workingOptions;
            SaveOptions();
        }
        PlayUiSound(0);
        StopMusic();
        const int fade = FadeToBlack(screenView, 30);
        if (fade != -1 && !(versusState.flags & 1u)) SaveGame(CurrentSlot() + 1);
        return -1;
    } else {
        if (workingOptions.flags & kOptionSoundEffects) {
            // The new effect volume is set before the confirming sound 21. That sound plays only
            // if effects were already on before the panel opened, because options has not been
            // updated yet.
            if (workingOptions.effectVolume != options.effectVolume) {
                options.effectVolume = workingOptions.effectVolume;
                SetSeVolume(options.effectVolume);
                if (DrainWindowMessages() == -1) return -1;
            }
            if (options.flags & kOptionSoundEffects) PlayUiSound(21);
            if (DrainWindowMessages() == -1) return -1;
        }
        musicState = (workingOptions.flags & kOptionMusic) ? (musicState | kMusicAllowed)
                                                           : (musicState & ~kMusicAllowed);
        if (workingOptions.flags & kOptionMusic) {
            // Music restarts only when it has just been switched on or its volume changed; options
            // is updated before PlayMusic runs.
            if (!(options.flags & kOptionMusic) || options.musicVolume != workingOptions.musicVolume) {
                options.flags |= kOptionMusic;
                options.musicVolume = workingOptions.musicVolume;
                if (PlayMusic(CurrentMusic(), 1) == -1) return -1;
            }
        } else {
            StopMusic();
        }
        // Saved only when the edits differ byte for byte from the entry snapshot.
        if (std::memcmp(&workingOptions, &entry, sizeof entry) != 0) {
            options = workingOptions;
            SaveOptions();
        }
        // The scene's HUD is rebuilt so it reflects the new settings, for example a changed
        // language.
        RefreshSceneHud();
    }
    // The input that closed the panel is drained so it does not reach the scene underneath.
    if (DrainInput(true) == -1) return -1;
    ClearClickSparkles();
    return 0;
}
