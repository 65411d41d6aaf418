// The HUD drawn on the OpenGL device (offscreen) from flat-colour pictures and read back: a bar's
// fill, digits in their places, the aim point, a centred banner, the markers over the scene, and
// a whole busy frame that allocates nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "gfx/gl_fixture.h"
#include "hud_fixture.h"
#include "render/material_table.h"
#include "render/mesh.h"
#include "scene/camera.h"
#include "scene/scene_element_records.h"
#include "support/frontend_data.h"
#include "world/dynamic_mesh.h"
#include "fighters/character.h"
#include "scene/character_model.h"

// Allocations counted while the switch is on (the HUD draws without any). Under the address
// sanitizer its own allocator stays in place and the count is not taken.
// GCC names the address sanitizer with a macro, clang as a feature.
#if defined(__SANITIZE_ADDRESS__)
#define HUD_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HUD_UNDER_ASAN 1
#endif
#endif
#ifndef HUD_UNDER_ASAN
#define HUD_UNDER_ASAN 0
#endif
#define HUD_COUNTS_ALLOCATIONS (!HUD_UNDER_ASAN)
// Named apart from the program's other sources, which may share its unit.
namespace hudpicturetest {
namespace {
std::atomic<bool> g_countAllocations{false};
std::atomic<size_t> g_allocations{0};
}  // namespace
}  // namespace hudpicturetest

#if HUD_COUNTS_ALLOCATIONS
// The replacement pair below allocates with malloc and frees with free throughout.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) {
    if (hudpicturetest::g_countAllocations) ++hudpicturetest::g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
// The sources after this one in its unit keep the warning.
#pragma GCC diagnostic pop
#endif

namespace hudpicturetest {
namespace {

using hudtest::Shell;
using testsupport::WriteFlatSprite;

constexpr uint32_t kClear = 0xFF0000FF;
constexpr uint32_t kNone = 0x00000000;   // pictures that must not show

class HudPictureTest : public gfxtest::GLDeviceTest {
protected:
    static constexpr int kScreen = 128;
    fxtest::SceneOnDevice scene;
    std::unique_ptr<ScopedWorkDir> work;
    Character local, enemy;

    void SetUp() override {
        ASSERT_TRUE(CreateDevice(kScreen, kScreen, gfx::D3DFMT_X8R8G8B8, true, gfx::D3DFMT_D24S8));
        scene.Enter(device, kScreen, params.present);
        // As the video object's creation leaves them: the alpha test passes alpha 1 and above.
        device->SetRenderState(gfx::D3DRS_ALPHAREF, 1);
        device->SetRenderState(gfx::D3DRS_ALPHAFUNC, gfx::D3DCMP_GREATEREQUAL);
        g_Scene.camera->Set({0, 0, -10}, {0, 0, 0}, 0, kPi / 2, 1, 50);
        g_Scene.camera->Update();
        work = std::make_unique<ScopedWorkDir>();
        testsupport::WriteHudSprites(*work, kNone);
        hudtest::InstallShell();
        g_Settings.interfaceFaces = 0;
        g_Match.gameKind = 5;
        hudtest::MakeFighter(local, 0, {0, 0, 0});
        hudtest::MakeFighter(enemy, 1, {0, 0, 20});
        Shell().local = &local;
    }
    void TearDown() override {
        hudtest::RemoveShell();
        work.reset();
        scene.Leave();
        gfxtest::GLDeviceTest::TearDown();
    }
    void Begin() {
        Clear(kClear);
        g_Video.Begin2D();
    }
};

TEST_F(HudPictureTest, AHalfLifeBarFillsTheLowerHalfOfItsRectangle) {
    WriteFlatSprite(*work, "Barra Vida Orlin", 16, 64, 0xFFFF0000);
    g_Hud.Load();
    local.health = 50.0f;
    Begin();
    // Size 0.5: S = 2, the bar's rectangle from x 32.5, y 9.7 down 44 px, 11 px wide.
    g_Hud.DrawFighterPanel(0.0f, 0.0f, 0.5f, &local);
    // Tinted 0xAA over blue.
    EXPECT_TRUE(Shows(37, 20, kClear, 2));
    EXPECT_TRUE(Shows(37, 40, 0xFFAA0055, 3));
    EXPECT_TRUE(Shows(37, 52, 0xFFAA0055, 3));
    EXPECT_TRUE(Shows(37, 58, kClear, 2));
}

TEST_F(HudPictureTest, DigitsStandInTheirPlaces) {
    WriteFlatSprite(*work, "Numero 1", 32, 64, 0xFF00FF00);
    WriteFlatSprite(*work, "Numero 8", 32, 64, 0xFFFFFF00);
    g_Hud.Load();
    Begin();
    // Size 0.25: 16 x 32 px each, 12.8 px apart, from x 32, y 32.
    g_Hud.DrawNumber(0.25f, 0.25f, 18, 'i', 0.25f, 0xFFFFFFFF, 0);
    EXPECT_TRUE(Shows(38, 48, 0xFF00FF00, 2));
    EXPECT_TRUE(Shows(56, 48, 0xFFFFFF00, 2));
    EXPECT_TRUE(Shows(66, 48, kClear, 2));
    EXPECT_TRUE(Shows(38, 28, kClear, 2));
}

TEST_F(HudPictureTest, TheAimPointIsCentredAndRedOverAnEnemy) {
    WriteFlatSprite(*work, "Punto Mira 1", 64, 64, 0xFFFFFFFF);
    g_Hud.Load();
    Shell().power = 0;
    Clear(0xFF000000);
    g_Hud.Draw();
    // Added over black by its colour.
    EXPECT_TRUE(Shows(63, 63, 0xFF64FF64, 3));
    EXPECT_TRUE(Shows(58, 63, 0xFF000000, 0));
    Shell().aimed = &enemy;
    Clear(0xFF000000);
    g_Hud.Draw();
    EXPECT_TRUE(Shows(63, 63, 0xFFFF0000, 3));
}

TEST_F(HudPictureTest, TheBannerIsCentred) {
    WriteFlatSprite(*work, "Cartel - Start", 128, 32, 0xFFFF0000);
    g_Hud.Load();
    Shell().dt = 0.05f;
    for (int i = 0; i < 6; ++i) g_Hud.DrawBanner();
    Begin();
    g_Hud.DrawBanner();
    const std::vector<uint32_t> px = ReadBack();
    int left = kScreen, right = -1, top = kScreen, bottom = -1;
    for (int y = 0; y < kScreen; ++y)
        for (int x = 0; x < kScreen; ++x)
            if (gfxtest::ColorNear(px[size_t(y) * kScreen + x], 0xFFFF0000, 3)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GT(right, left);
    ASSERT_GT(bottom, top);
    EXPECT_NEAR((left + right) * 0.5, 63.5, 1.0);
    EXPECT_NEAR((top + bottom) * 0.5, 63.5, 1.0);
}

TEST_F(HudPictureTest, TheMarkersLieOverTheScene) {
    DynamicMesh* coin = testsupport::MakeSquareMesh("Moneda");
    ASSERT_NE(coin, nullptr);
    g_ItemModels[20] = coin;
    g_Hud.Load();
    ASSERT_NE(g_Hud.coinMarker, nullptr);
    g_Hud.UpdateMarkers();

    Clear(kClear);
    // The scene in front of everything: the nearest depth over the whole screen.
    g_Video.SetZEnable(true);
    g_Video.Begin2D();
    g_Video.SetZEnable(true);
    device->SetRenderState(gfx::D3DRS_ZFUNC, gfx::D3DCMP_ALWAYS);
    DrawRect(0, 0, kScreen, kScreen, 0xFF0000FF, 0.0f);
    device->SetRenderState(gfx::D3DRS_ZFUNC, gfx::D3DCMP_LESSEQUAL);
    g_Hud.Draw();
    // The coin's pick point: 0.95 W, 0.07 H.
    const uint32_t p = Pixel(121, 9);
    EXPECT_FALSE(gfxtest::ColorNear(p, kClear, 40)) << gfxtest::Hex(p);
}

TEST_F(HudPictureTest, ThePortraitShowsOnlyThroughTheMasksWindow) {
    // The leak checker's thread tracer trips over the GL driver's dynamic TLS at exit in this run;
    // the portrait's restoring runs under the sanitizers on the recording device.
    if (HUD_UNDER_ASAN) GTEST_SKIP() << "not run under the address sanitizer";
    // The mask is opaque black but for its middle quarter; the side marker shows nothing.
    datakit::Picture mask = datakit::SolidPicture(64, 64, 0xFF000000);
    for (uint32_t y = 16; y < 48; ++y)
        for (uint32_t x = 16; x < 48; ++x) mask.pixels[y * 64 + x] = 0x00000000;
    testsupport::WriteSprite(*work, "Marcador Orlin m", mask);
    g_Settings.interfaceFaces = 1;
    g_Hud.Load();
    testsupport::PortraitModel portrait = testsupport::MakePortraitModel(0);
    ASSERT_NE(portrait.model, nullptr);
    local.model = portrait.model;
    Begin();
    // The marker 64 px square at 32, 32; its window from 48 to 80.
    g_Hud.DrawPortraitPanel(0.25f, 0.25f, 0.5f, &local);
    local.model = nullptr;
    const std::vector<uint32_t> px = ReadBack();
    auto at = [&](int x, int y) { return px[size_t(y) * kScreen + x]; };
    EXPECT_FALSE(gfxtest::ColorNear(at(64, 64), kClear, 40)) << gfxtest::Hex(at(64, 64));
    EXPECT_FALSE(gfxtest::ColorNear(at(52, 76), kClear, 40)) << gfxtest::Hex(at(52, 76));
    for (const auto& p : {std::pair{38, 38}, {90, 60}, {60, 40}, {20, 20}, {110, 110}})
        EXPECT_TRUE(gfxtest::ColorNear(at(p.first, p.second), kClear, 2)) << p.first << ", " << p.second;
    // The view and the camera are the screen's again.
    EXPECT_EQ(g_Video.screenRect.right, kScreen - 1);
    EXPECT_EQ(g_Scene.savedCamera, nullptr);
    portrait.Free();
    FreeSkeletons();
}

TEST_F(HudPictureTest, ABusyFrameAllocatesNothing) {
    if (!HUD_COUNTS_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted under the address sanitizer";
    testsupport::WriteHudSprites(*work, 0xFFFFFFFF);
    g_Match.gameKind = 2;
    g_Match.timeLimit = 600000;
    for (int w = 0; w < MATCH_WORDS; ++w) g_Match.wordState[w] = 1 + w % 3;
    g_Match.modeTemplates[TEMPLATE_CLOCK] = new DynamicMesh();
    g_Match.modeTemplates[TEMPLATE_COMPASS] = new DynamicMesh();
    g_Hud.Load();
    local.nearestEnemy = &enemy;
    Shell().power = 3;
    Shell().dt = 0.016f;
    Clear(kClear);
    g_Hud.Draw();   // the device's own buffers settle in the first frame
    g_allocations = 0;
    g_countAllocations = true;
    g_Hud.UpdateMarkers();
    g_Hud.Draw();
    g_countAllocations = false;
    EXPECT_EQ(g_allocations.load(), 0u);
}

}  // namespace
}  // namespace hudpicturetest

#undef HUD_COUNTS_ALLOCATIONS
#undef HUD_UNDER_ASAN
