#include "screens/online/save_transfer.h"

#include <cstring>
#include <memory>

#include "army/formation.h"
#include "army/game_state.h"
#include "army/new_game.h"
#include "army/save_game.h"
#include "engine/app/clocks.h"
#include "engine/app/image_globals.h"
#include "engine/app/options.h"
#include "engine/app/random.h"
#include "engine/data/buffer.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"
#include "engine/platform/platform.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/screen_image.h"
#include "engine/ui/boxes.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/text_entry.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"
#include "online/http_client.h"
#include "online/reply_parsers.h"
#include "online/request_urls.h"
#include "online/transfer_ids.h"
#include "screens/campaign/save_shortcuts.h"
#include "screens/campaign/story_events.h"
#include "screens/online/online_message.h"
#include "screens/scene_redraw.h"

namespace {

constexpr int kTextNoConnection = 759;
constexpr int kTextNoSave = 760;

// The caption of a request in progress, presented at once.
void ShowConnectingCaption() {
    PlayUiSound(19);
    DrawCaptionBand(screenView, 0, 100, systemText.Get(0), 0);
    PresentPaced();
}

// The failure of a request: the scene, sound and text 759; the connection closed. 1, or -1.
int ConnectionFailed() {
    DrawSceneBackground(screenView, 0);
    PlayUiSound(18);
    const int shown = ShowOnlineText(kTextNoConnection);
    CloseConnection();
    return shown == -1 ? -1 : 1;
}

int SaveSlot() {
    return CurrentSlot() + 1;
}

} // namespace

int DrawTransferMenuIcon(const SurfaceView& view, int entry, int x, int y) {
    if (entry == 0 || entry == 1) {
        sysImage.Draw(view, view, x + 4, y + 4, 13);
        sysImage.Draw(view, view, x + 28, y + 12, entry == 0 ? 15 : 16);
    }
    return 16;
}

int UploadSave() {
    char linkId[kTransferIdBuffer];
    MakeLinkId(linkId);
    return UploadSaveAs(linkId);
}

int UploadSaveAs(const char* linkId) {
    // Without a server file name there is no request to make: that is said as for a request that
    // failed, so a failure always comes with its message.
    char fileName[32];
    if (FormatSaveFileName(fileName, sizeof fileName, linkId) < 0) return ConnectionFailed();
    PlayUiSound(6);
    const int answer = MessageDialog(0, langText.Get(757), kDialogOkCancel, kBackdropDim, 0, 1);
    if (answer == -1) return -1;
    if (answer != 0) return 0;
    ShowConnectingCaption();

    CBuffer image;
    const int saved = SaveGame(SaveSlot(), &image);
    if (saved == -1) return -1;
    // The write error was shown by the save; nothing was sent.
    if (saved != 0) return 1;

    if (HttpConnect() != 0 || FormatSaveUploadUrl(urlBuffer, sizeof urlBuffer) < 0 ||
        HttpPostFile(fileName, image) <= 0)
        return ConnectionFailed();
    CloseConnection();
    PlayUiSound(20);
    DrawSceneBackground(screenView, 0);
    ApplyShadeTable(screenView, 3);
    if (ShowOnlineMessage("Upload...OK!") == -1) return -1;
    PlayUiSound(3);
    return 0;
}

int DownloadSave() {
    BlurRect(screenView, 2, 0, 0, kScreenWidth, kScreenHeight);
    GrayscaleRect(screenView, 0, 0, kScreenWidth, kScreenHeight);
    PlayUiSound(6);
    const int answer = MessageDialog(0, langText.Get(758), kDialogOkCancel, kBackdropNone, 0, 1);
    if (answer == -1) return -1;
    if (answer != 0) return 0;
    ShowConnectingCaption();

    char linkId[kTransferIdBuffer];
    MakeLinkId(linkId);
    char url[kUrlBufferSize];
    // Until the slot is written nothing is replaced: a failure here keeps the game in memory and
    // the player in the menu (0), where ending the menu as after a download would send them to
    // the title, which loads the slot's older save over the game they were playing.
    if (FormatSaveDownloadUrl(url, sizeof url, linkId) < 0 || HttpConnect() != 0)
        return ConnectionFailed() == -1 ? -1 : 0;
    CBuffer body;
    const int length = HttpGetBody(url, body);
    CloseConnection();

    // Only a save the game can load goes over the slot; anything else changes nothing and the
    // server keeps its copy.
    bool usable = length >= kMinSaveDownload && length <= kMaxSaveDownload;
    if (usable) {
        auto scratch = std::make_unique<GameState>();
        const int checked = CheckSaveImage(body.data, size_t(length), *scratch);
        if (checked == -1) return -1;
        usable = checked == 0;
    }
    if (!usable) {
        ApplyShadeTable(screenView, 3);
        PlayUiSound(18);
        return ShowOnlineText(kTextNoSave) == -1 ? -1 : 0;
    }
    CBuffer image;
    image.Borrow(body.data, uint32_t(length));
    const int written = SaveGame(SaveSlot(), nullptr, &image);
    if (written == -1) return -1;
    // The write error was shown; the slot and the game are as they were.
    if (written != 0) return 0;
    ResetFormation();
    const int loaded = LoadGame(SaveSlot());
    if (loaded == -1) return -1;
    if (loaded == 0) {
        ResetFormationRefs();
    } else if (StartNewGame() == -1) {
        // Only a disk failing between the write and the read gets here: the file was checked.
        return -1;
    }

    // The game was replaced: a failed delete is shown, and the download still counts as done.
    if (FormatSaveDeleteUrl(url, sizeof url, linkId) < 0 || HttpConnect() != 0) return ConnectionFailed();
    HttpGetText(url, nullptr);
    CloseConnection();
    PlayUiSound(20);
    if (ShowOnlineMessage("Download...OK!") == -1) return -1;
    PlayUiSound(0);
    return 1;
}

ServerFileCheck IsFileOnServer(const char* linkId) {
    char url[kUrlBufferSize];
    CBuffer reply;
    if (reply.Reserve(1024, true) != 0) return ServerFileCheck::Failed;
    int got = 0;
    if (FormatIsFileUrl(url, sizeof url, linkId) >= 0 && HttpConnect() == 0) got = HttpGetText(url, &reply);
    if (got <= 0) {
        ConnectionFailed();
        return ServerFileCheck::Failed;
    }
    CloseConnection();
    const char* text = reinterpret_cast<const char*>(reply.data);
    const size_t n = strnlen(text, reply.size);
    return n >= 2 && text[n - 2] == 'O' && text[n - 1] == 'K' ? ServerFileCheck::Found
                                                              : ServerFileCheck::NotFound;
}

int ShowLinkId() {
    BlendRect(screenView, 0, 0, kScreenWidth, kScreenHeight, 8, 16, 80, 0.5f);
    char linkId[kTransferIdBuffer];
    MakeLinkId(linkId);
    char text[64];
    FormatText(text, "LinkID = $0%s$-", {linkId});
    PlayUiSound(19);
    return MessageDialog(0, text, kDialogOk, kBackdropNone, 0, 1) == -1 ? -1 : 0;
}

int EnterLinkId() {
    DimScene(2, true);
    DrawAutoTextBox(screenView, 0, -100, langText.Get(765), 1, 0x7FC2);
    DrawWindowFrame(screenView, 364, 250, 232, 24);
    PresentPaced();

    char typed[24] = {};
    bool confirmed = false;
    const int entered = InputText(380, 254, typed, 20, nullptr, false, true, &confirmed);
    if (entered == -1) return -1;
    if (!confirmed) {
        PlayUiSound(5);
        return 1;
    }
    PlayUiSound(3);
    if (entered != 0 || !typed[0]) return 1;
    DrawTextLines(typed, 380, 254);
    PresentPaced();

    int64_t id = 0;
    if (IsEncodedTransferId(typed, linkAlphabet) && DecodeTransferId(typed, linkAlphabet, &id) == 0) {
        const ServerFileCheck found = IsFileOnServer(typed);
        if (found == ServerFileCheck::Failed) return 1;
        if (found == ServerFileCheck::Found) {
            gameState.campaignBits |= kLinkIdEntered;
            SetTransferId(uint64_t(id));
            if (ShowSavingAndSave(0) == -1) return -1;
            PlayUiSound(25);
            ApplyShadeTable(screenView, 2);
            BlurRect(screenView, 2, 0, 0, kScreenWidth, kScreenHeight);
            return ShowOnlineText(767) == -1 ? -1 : 0;
        }
    }
    // A text that is no LinkID, or one the server does not know: the same pause either way, so
    // the answer does not tell the two apart.
    Sleep(1000 + RandBelow(300));
    PlayUiSound(18);
    ApplyShadeTable(screenView, 2);
    BlurRect(screenView, 2, 0, 0, kScreenWidth, kScreenHeight);
    char plain[64];
    CopyPlainText(plain, sizeof plain, typed, sizeof typed);
    char text[512];
    FormatText(text, langText.Get(766), {plain});
    return ShowOnlineMessage(text) == -1 ? -1 : 1;
}

int RunSaveTransferMenu() {
    // A game that has not entered a LinkID is asked once per visit whether it has one from
    // another machine. Without one it goes on with its own LinkID: that is how the first
    // machine of a pair reaches its upload at all.
    if (!(gameState.campaignBits & kLinkIdEntered)) {
        PlayUiSound(6);
        DrawSceneBackground(screenView, 0);
        const int answer = MessageDialog(0, langText.Get(764), kDialogOkCancel, kBackdropDim, 0, 1);
        if (answer == -1) return -1;
        if (answer == 0) {
            const int entered = EnterLinkId();
            if (entered == -1) return -1;
            if (entered != 0) return 0;
        }
    }
    for (;;) {
        DrawSceneBackground(screenView, 0);
        PlayUiSound(21);
        const char* entries[4] = {langText.Get(631), langText.Get(632), langText.Get(633), langText.Get(634)};
        const int choice = ChoiceDialog(0, 0, entries, 4, true, 0, 1, 0, 0, 0, DrawTransferMenuIcon,
                                        IsJapanese(), 0, nullptr);
        int result = 0;
        switch (choice) {
        case -1:
            return -1;
        case 1:
            result = UploadSave();
            break;
        case 2:
            result = DownloadSave();
            if (result == 1) return 1;
            break;
        case 3:
            result = ShowLinkId();
            break;
        case 4:
            result = EnterLinkId();
            if (result == 1) return 0;
            break;
        default:
            return 0;
        }
        if (result == -1) return -1;
    }
}
