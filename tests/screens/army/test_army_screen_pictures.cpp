// The whole pictures of the army screens' scenes that bench_army_screens measures (the soldier
// list with its popup, the item list, the status page's hover and the squad editor during a
// drag), pinned by hash: a faster drawing path must leave every pixel as it was. Each scene is
// drawn over and over as the benchmark draws it; once a hovered row's popup delay is over (the
// squad editor's pointer rests on a row of its own), every frame must match.
// A failing scene writes its picture to a BMP file for a person to look at. The hashes belong to
// the placeholder data set: when its pictures change on purpose, look at the written files and
// record the new values.
#include <gtest/gtest.h>

#include <cinttypes>
#include <filesystem>
#include <functional>
#include <string>

#include "army_fixture.h"
#include "bench/army_scenes.h"
#include "engine/app/image_globals.h"
#include "engine/platform/bmp_file.h"
#include "engine/render/screen_image.h"
#include "engine/render/surface.h"
#include "fnv_hash.h"
#include "screens/army/item_rows.h"
#include "screens/army/squad_edit.h"

namespace {

using armytest::ArmyFixture;

struct ArmyScreenPictures : ArmyFixture {
    void SetUp() override {
        ArmyFixture::SetUp();
        armytest::LoadEnglishTexts();
        // As in the benchmark, no unit sheet, portrait or scene picture is loaded (an earlier
        // test of the program may have loaded them, which would put a figure, a portrait or a
        // background in the status page).
        for (CV12HF& sheet : chrImages)
            sheet.Release();
        chrGrpVha.Release();
        sceneVha.Release();
        for (CSurface& surface : sceneSurfaces)
            surface.Free();
    }
    void TearDown() override { armyscenes::EndSquadDrag(); }
};

struct Scene {
    const char* name;
    std::function<bool()> prepare;
    std::function<void()> draw;
    uint64_t hash;
};

TEST_F(ArmyScreenPictures, BenchmarkScenesDrawTheirRecordedPictures) {
    const Scene scenes[] = {
        {"soldier_list",
         [] {
             armyscenes::PrepareArmy(false);
             return true;
         },
         [] {
             workSurface.CopyToView(screenView);
             DrawSoldierList(screenView, false, 0, -1);
         },
         0xf05c3de70f62690eull},
        {"item_list",
         [] {
             armyscenes::PrepareArmy(true);
             return true;
         },
         [] {
             workSurface.CopyToView(screenView);
             DrawItemList(screenView);
         },
         0xe8bcfa564413a41ull},
        {"status_hover",
         [] {
             armyscenes::PrepareStatusHover();
             return true;
         },
         [] { DrawStatusPageHover(screenView, true, true); }, 0x5a25a32fbd8a6826ull},
        {"squad_editor_drag", armyscenes::PrepareSquadDrag,
         [] { DrawSquadEditScreen(screenView, true, true); }, 0xacb5de7118154a44ull},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        ClearScreen();
        ASSERT_TRUE(scene.prepare());
        for (int frame = 0; frame < kPopupDelay + 2; ++frame) {
            scene.draw();
            if (frame < kPopupDelay - 1) continue;
            const uint64_t h = Fnv(screenPixels, sizeof screenPixels);
            if (h == scene.hash) continue;
            const std::string path =
                (std::filesystem::path(::testing::TempDir()) / (std::string("mg3_") + scene.name + ".bmp"))
                    .string();
            WriteBmp24(path.c_str(), screenPixels, kScreenWidth, 0, 0, kScreenWidth, kScreenHeight);
            ADD_FAILURE() << "frame " << frame << " hash 0x" << std::hex << h << " (picture in " << path
                          << ")";
            break;
        }
        armyscenes::EndSquadDrag();
    }
}

} // namespace
