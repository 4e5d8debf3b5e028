#include "engine/app/system_data.h"

#include "engine/render/sheet_archive.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "engine/data/data_message.h"
#include "engine/data/file.h"
#include "engine/app/frame.h"
#include "engine/app/game_loop.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/data/le7_archive.h"
#include "engine/app/mouse_cursor.h"
#include "engine/app/options_file.h"
#include "engine/render/alpha_font.h"
#include "engine/render/pf_font.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "engine/app/runtime.h"
#include "engine/sound/sound.h"
#include "engine/app/startup.h"
#include "engine/app/system_message.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"
#include "engine/app/user_paths.h"
#include "engine/app/version_check.h"

namespace {

const char kCaption[] = "MorvelGrisk3";

// Said when an entry was read but its bytes are not a picture or font the game can use; the
// archive layer only reports entries it cannot find or read.
void ReportDamagedEntry(const char* path, const char* archive) {
    char text[512];
    std::snprintf(text, sizeof text, "The entry %s of %s is damaged and cannot be used.", path, archive);
    ShowDataMessage(DataMessageKind::Notice, "Message", text);
}

// Reads one entry whole: from the open archive when it is the one named, else on its own.
int ReadEntry(const char* path, const char* archive, CBuffer& out) {
    return LoadArchiveFile(path, out, archive ? archive : kArchiveData, false);
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// ---- hooks of the layers below ------------------------------------------------------------

void DrawCursorOnScreen(const CursorDrawCall& c) {
    DrawCursorCall(cursorImage, c, screenView);
}

void LoadOptionsStep() {
    LoadOptionsFile();
}

// Loose sound files lie beside the executable, which is known only once WinMain has looked for
// it; the global objects are made right after that.
void PointAtExecutableFolder() {
    SetSoundFileFolder(exeDir);
}

void ShowVersionBox(const char* archive) {
    char text[3136];
    FormatText(text, systemText.Get(7), {archive, archive});
    SystemMessageBox(0, text, kCaption);
}

} // namespace

namespace {
bool startUpReached = false;
}

bool StartUpReached() {
    return startUpReached;
}

int LoadStartupData() {
    startUpReached = true;
    if (systemText.LoadLines("DATA\\sys.txt", kArchiveData) != 0) {
        // A missing archive stays silent: there is no text to say it with. One that is there
        // but cannot be read is named, with a text of our own, since its texts are lost too.
        const std::string path = ArchivePath(kArchiveData);
        if (FileExists(path)) {
            char text[3136];
            FormatText(text, "The data file %s could not be read.\nPlease install it again:\n%s",
                       {path, path});
            ShowDataMessage(DataMessageKind::ArchiveStop, kCaption, text);
        }
        return -1;
    }
    if (OpenArchive(kArchiveData, false) != 0) return -1;
    const int r = LoadV12FromArchive(logoImage, "DATA\\logo.v12", kArchiveData);
    CloseArchive();
    return r;
}

void DrawStartupLogo() {
    logoImage.Draw(screenView, screenView, kLogoX, kLogoY, 0);
}

int LoadSystemData() {
    if (CheckVersionFile("DATA\\ver.txt", kArchiveData, 180, 26) != 0) {
        ShowVersionBox(kArchiveData);
        return -1;
    }
    if (CheckVersionFile("DATA2\\ver.txt", kArchiveData2, 179, 14) != 0) {
        ShowVersionBox(kArchiveData2);
        return -1;
    }
    if (LoadSoundSet(0) != 0) {
        // Sounds are read quietly, so nothing has told the player yet why the game will not
        // start: name the first system sound that did not load before giving up.
        char text[256] = "The system sounds could not be loaded.";
        for (int n = 0; n <= 44; ++n)
            if (soundHandles[n].load() == 0) {
                std::snprintf(text, sizeof text,
                              "The system sound DATA\\se%02d (.ogg or .wav) could not be loaded.", n);
                break;
            }
        ShowDataMessage(DataMessageKind::Notice, "Message", text);
        return -1;
    }

    if (OpenArchive(kArchiveData, false) != 0) return -1;
    auto fail = [] {
        CloseArchive();
        return -1;
    };
    char name[64];
    for (int i = 0; i < kAlphaFontCount; ++i) {
        std::snprintf(name, sizeof name, "DATA\\font_alf%02d.v12", i);
        if (LoadV12FromArchive(alphaFonts[i], name, kArchiveData) != 0) return fail();
    }
    if (LoadV12FromArchive(numberFont, "DATA\\font_num.v12", kArchiveData) != 0) return fail();
    if (LoadV12FromArchive(kanaFont, "DATA\\font_kana.v12", kArchiveData) != 0) return fail();
    static constexpr const char* kFontFiles[2][2] = {{"DATA\\FONT_TAKE3.V12", "DATA\\pf_TAKE3.pff"},
                                                     {"DATA\\FONT_TAKE4.V12", "DATA\\pf_TAKE4.pff"}};
    for (int f = 0; f < 2; ++f) {
        CBuffer data;
        if (ReadEntry(kFontFiles[f][0], kArchiveData, data) != 0) return fail();
        if (pfFonts[f].LoadSheet(data.data, data.size) != 0) {
            ReportDamagedEntry(kFontFiles[f][0], kArchiveData);
            return fail();
        }
        if (ReadEntry(kFontFiles[f][1], kArchiveData, data) != 0) return fail();
        if (pfFonts[f].LoadAdvances(data.data, data.size) != 0) {
            ReportDamagedEntry(kFontFiles[f][1], kArchiveData);
            return fail();
        }
        pfFonts[f].ResetStyle();
    }
    // A font that cannot be measured keeps its fixed widths; drawing still works.
    MeasureFontGlyphWidths();

    if (LoadV12FromArchive(sysImage, "DATA\\sys.v12", kArchiveData) != 0) return fail();
    if (LoadV12FromArchive(cursorImage, "DATA\\curs.v12", kArchiveData) != 0) return fail();
    if (LoadV12FromArchive(mesBoxImage, "DATA\\mes_box.v12", kArchiveData) != 0) return fail();
    if (LoadV12FromArchive(effectImage, "DATA\\effect.v12", kArchiveData) != 0) return fail();
    CloseArchive();

    if (OpenArchive(kArchiveData4, false) != 0) return -1;
    const int r = LoadVhaFromArchive(addMainVha, "DATA4\\ADD_MAIN.VHA", kArchiveData4);
    CloseArchive();
    return r;
}

int InitRenderTablesWithFonts() {
    RegisterFontSheetPalettes();
    if (InitRenderTables() != 0) return -1;
    AttachFontPalettes();
    return 0;
}

void ReleaseSceneData() {
    for (CSurface& s : sceneSurfaces)
        s.Free();
    floorTexture.Free();
    mapObjImage.Free();
    dgImage.Free();
    helpVha.Free();
    for (CTextLines& list : nameLists)
        list.Clear();
}

int LoadBaseMapData() {
    ReleaseSceneData();
    // The backdrop follows the scene stored with the game (a loaded save's included).
    const int32_t scene = StoredSceneMode();
    if (scene < 0) return -1;
    if (OpenArchive(kArchiveData, false) != 0) return -1;
    const bool ok =
        sceneSurfaces[0].Alloc(kScreenWidth, kScreenHeight) == 0 &&
        LoadVhFromArchive(sceneSurfaces[1], scene == kSceneBasePhase ? "DATA\\KYOTEN.VH" : "DATA\\TENI.VH",
                          kArchiveData) == 0 &&
        LoadVhaFromArchive(sceneVha, "DATA\\kyoten.vha", kArchiveData) == 0 &&
        LoadVhaFromArchive(chrGrpVha, "DATA\\chr_grp.vha", kArchiveData) == 0;
    CloseArchive();
    if (!ok) return -1;
    static constexpr const char* kNameLists[3] = {"DATA3\\name_fuka.txt", "DATA3\\name_man.txt",
                                                  "DATA3\\name_woman.txt"};
    if (OpenArchive(kArchiveData3, true) == 0) {
        for (int i = 0; i < 3; ++i)
            nameLists[i].LoadLines(kNameLists[i], kArchiveData3); // a missing list stays empty
        CloseArchive();
    }
    return 0;
}

int LoadCommonPictures() {
    ReleaseSceneData();
    if (OpenArchive(kArchiveData, false) != 0) return -1;
    bool ok = sceneSurfaces[0].Alloc(kScreenWidth, kScreenHeight) == 0 &&
              LoadVhFromArchive(heightColourPicture, "DATA\\KOUTEISA_DG.VH", kArchiveData) == 0 &&
              LoadVhaFromArchive(chrGrpVha, "DATA\\chr_grp.vha", kArchiveData) == 0 &&
              LoadV12FromArchive(kyotenImage, "DATA\\kyoten.v12", kArchiveData) == 0 &&
              LoadV12FromArchive(chrImages[1], "DATA\\pl01.v12", kArchiveData) == 0 &&
              LoadV12FromArchive(chrImages[2], "DATA\\pl02.v12", kArchiveData) == 0;
    for (int i = 3; ok && i <= 9; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "DATA\\chr%02d.v12", i);
        ok = LoadV12FromArchive(chrImages[i], name, kArchiveData) == 0;
    }
    CloseArchive();
    return ok ? 0 : -1;
}

void InstallSystemData() {
    BindSoundOptions(&options.flags, &options.musicVolume, &options.effectVolume);
    SetTextLanguageHook(IsJapanese);
    cursorDrawHook = DrawCursorOnScreen;
    RegisterGlobalObject(kRankArchive, PointAtExecutableFolder, CloseArchiveAtExit);

    startupHooks.loadStartupData = LoadStartupData;
    startupHooks.drawLogo = DrawStartupLogo;
    startupHooks.loadOptions = LoadOptionsStep;
    startupHooks.loadSystemData = LoadSystemData;
    startupHooks.initRenderTables = InitRenderTablesWithFonts;
    InstallSoundHooks(); // slot reset at start-up, the F8 sound, the Steam pump
    if (!gameLoopHooks.loadCommonPictures) gameLoopHooks.loadCommonPictures = LoadCommonPictures;
}
