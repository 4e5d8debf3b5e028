#include "screens/campaign/save_shortcuts.h"

#include "army/formation.h"
#include "army/game_tables.h"
#include "army/save_game.h"
#include "army/session_state.h"
#include "engine/app/clocks.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/data/text_lines.h"
#include "engine/ui/boxes.h"
#include "engine/ui/message_box.h"
#include "engine/ui/ui_draw.h"

namespace {
constexpr int kSoundSaving = 10;
constexpr int kSoundSaved = 3;
constexpr int kTextSaved = 753;

// Saves and clears the unsaved-changes bit once the file is written; a failed save keeps the
// bit, so the next automatic save tries again.
int SaveAndMark(int slot) {
    const int r = SaveGame(slot);
    if (r == 0) campaignFlags &= ~kCampaignUnsaved;
    return r;
}
} // namespace

int SaveToCurrentSlot() {
    return SaveAndMark(CurrentSlot() + 1);
}

int LoadGameToPlay(int slot) {
    if (ResetFormation() == 0) return -1;
    if (LoadGame(slot) != 0) return 1;
    // Tables rewritten at run time (the arena's and the special stages' rows) and the bits of the
    // session before the load are not the loaded game's.
    RestoreGameTables();
    sessionFlags = 0;
    return ResetFormationRefs() == -1 ? -1 : 0;
}

int AutoSaveGate::Run() {
    if (!(campaignFlags & kCampaignUnsaved) || blocked) return 0;
    return SaveNow() != 0 ? 1 : 0;
}

int AutoSaveGate::SaveNow() {
    const int r = SaveToCurrentSlot();
    if (r != 0) blocked = true;
    return r;
}

int ShowSavingAndSave(int group) {
    group = group == 1 ? 1 : 0;
    PlayUiSound(kSoundSaving);
    DrawCaptionBand(screenView, 0, 100, "Saving...", 0);
    if (PresentWithHook() == -1) return -1;
    const int r = SaveAndMark(group * 10 + CurrentSlot() + 1);
    PlayUiSound(kSoundSaved);
    // Only a written save is confirmed: a failed one has just shown its own error, and a "saved"
    // box after it would tell the player the opposite.
    if (group == 0 || r != 0) return 0;
    return ShowMessageBox(screenView, langText.Get(kTextSaved), 0, 0, CurrentLanguageFont(), 0) == -1 ? -1
                                                                                                      : 0;
}
