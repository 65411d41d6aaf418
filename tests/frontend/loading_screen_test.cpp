/*
 * Checks the loading screen on an 800 x 600 recording device. Load scales the background and the
 * bar to the screen. Show and Advance draw the background and then the bar's left part, as wide as
 * the progress. Pictures that are missing or have no video object are skipped. The fixture closes
 * the device's scene in SetUp because the loading screen presents outside one, and reopens it in
 * TearDown before the scene is left.
 */
#include <gtest/gtest.h>

#include "frontend/loading_screen.h"
#include "platform/gfx/recording_device.h"
#include "render/video.h"
#include "scene/scene_element_records.h"
#include "support/frontend_data.h"
#include "support/temp_dir.h"

// Named apart from the program's other sources, which may share its unit.
namespace loadingscreentest {
namespace {

// An 800 x 600 recording device behind the video object and the loading pictures on disk.
class LoadingScreenTest : public ::testing::Test {
protected:
    ScopedWorkDir dir;
    gfx::RecordingDevice* rec = nullptr;
    fxtest::SceneOnDevice scene;

    void SetUp() override {
        // Every size below comes from this 800 x 600 back buffer and the matching screen
        // rectangle.
        ASSERT_EQ(gfx::CreateRecordingDevice(gfx::RecordingDeviceParams(800, 600), &rec), gfx::D3D_OK);
        gfx::PresentParameters present{};
        present.BackBufferFormat = gfx::D3DFMT_X8R8G8B8;
        present.BackBufferWidth = 800;
        present.BackBufferHeight = 600;
        scene.Enter(rec, 800, present);
        // Without this the loading screen's own begin and present would run inside an open scene.
        rec->EndScene();   // the loading screen presents outside any scene
        g_Video.screenRect = {0, 0, 799, 599};
        g_Video.displayMode.Format = gfx::D3DFMT_X8R8G8B8;
        testsupport::WriteFrontEndData(dir);
    }
    void TearDown() override {
        g_LoadingScreen.Release();
        // Reopens the scene closed in SetUp so that Leave finds it open, as Enter left it.
        rec->BeginScene();
        scene.Leave();
        rec->Release();
    }
    uint32_t Pixel(int x, int y) {
        gfx::LockedRect locked{};
        gfx::Surface* back = g_Video.GetBackBuffer();
        // A back buffer that is missing or won't lock reads as 0, so a failed read fails the
        // colour checks rather than crashing.
        if (!back || gfx::Failed(back->LockRect(&locked, nullptr, 0))) return 0;
        // Pitch is in bytes, so Pitch / 4 is the row stride in 32-bit pixels.
        const uint32_t p = static_cast<const uint32_t*>(locked.pBits)[size_t(y) * (locked.Pitch / 4) + x];
        back->UnlockRect();
        // The X8R8G8B8 top byte carries no colour, so only the RGB bytes are compared, here and in
        // Colour.
        return p & 0xFFFFFFu;
    }
    static uint32_t Colour(const char* name) { return testsupport::FrontEndColour(name) & 0xFFFFFFu; }
    static gfx::SurfaceDesc Desc(const ScreenImage* image) {
        gfx::SurfaceDesc d{};
        // A null image or surface gives an all-zero description, so its width and height read as
        // 0.
        if (image && image->surface) image->surface->GetDesc(&d);
        return d;
    }
};

TEST_F(LoadingScreenTest, PicturesAreScaledToTheScreenAndTheBarShowsItsLeftPart) {
    ASSERT_TRUE(g_LoadingScreen.Load());
    EXPECT_EQ(Desc(g_LoadingScreen.background).Width, 800u);
    EXPECT_EQ(Desc(g_LoadingScreen.background).Height, 600u);
    EXPECT_EQ(Desc(g_LoadingScreen.bar).Width, 800u);
    EXPECT_EQ(Desc(g_LoadingScreen.bar).Height, 50u) << "64 x 600 / 768";
    EXPECT_TRUE(g_LoadingScreen.Show(0.5f));
    // The bar's top row lies at 0.83 of the screen height. At 0.5 its fill covers columns 0 to
    // 399, so column 400 is the first that shows the background.
    const int barTop = int(0.83f * 600);
    EXPECT_EQ(Pixel(399, barTop), Colour("barraloading"));
    EXPECT_EQ(Pixel(400, barTop), Colour("Menu98"));
    EXPECT_EQ(Pixel(0, barTop - 1), Colour("Menu98"));
    EXPECT_EQ(Pixel(10, 599), Colour("Menu98")) << "below the bar";
}

TEST_F(LoadingScreenTest, AdvanceClampsWhileShowAboveOneShowsNoBar) {
    ASSERT_TRUE(g_LoadingScreen.Load());
    const int barTop = int(0.83f * 600);
    // Advance draws a frame as well as storing progress. At 2 the bar reaches the last column,
    // 799.
    g_LoadingScreen.Advance(2.0f);
    EXPECT_EQ(g_LoadingScreen.progress, 1.0f);
    EXPECT_EQ(Pixel(799, barTop), Colour("barraloading"));
    g_LoadingScreen.Advance(-5.0f);
    EXPECT_EQ(g_LoadingScreen.progress, 0.0f);
    EXPECT_EQ(Pixel(0, barTop), Colour("Menu98")) << "a bar of no width";
    // Unlike Advance, Show does not clamp, and at 1.5 the frame has no bar.
    g_LoadingScreen.Show(1.5f);
    EXPECT_EQ(g_LoadingScreen.progress, 1.5f) << "Show stores what it is given";
    EXPECT_EQ(Pixel(0, barTop), Colour("Menu98")) << "only the background this frame";
}

TEST_F(LoadingScreenTest, MissingPicturesAreSkippedAndAReleaseOfNothingOnlyResetsProgress) {
    ScreenImage image;
    // A file that doesn't exist fails, and so does an existing file with no video object to load
    // it into.
    EXPECT_FALSE(image.Load("Texturas\\Interfaz\\Menu\\Nada.tga", &g_Video));
    EXPECT_FALSE(image.Load("Texturas\\Interfaz\\Pantallas\\Menu98.tga", nullptr));
    // An image that never loaded refuses to draw, whole or in part.
    EXPECT_FALSE(image.Draw(&g_Video));
    EXPECT_FALSE(image.DrawPart(0, 0, 0.5f, &g_Video));
    g_LoadingScreen.progress = 0.7f;
    // With nothing loaded, Release still sets progress back to 0.
    g_LoadingScreen.Release();
    EXPECT_EQ(g_LoadingScreen.progress, 0.0f);
    EXPECT_EQ(g_LoadingScreen.background, nullptr);
}

}  // namespace
}  // namespace loadingscreentest
