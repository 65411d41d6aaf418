// Pictures of the 2D screen elements and a 3D word on the OpenGL device, read back.
#include <gtest/gtest.h>

#include "frontend/gui_primitives.h"
#include "render/material.h"
#include "render/material_table.h"
#include "frontend/overlays.h"
#include "frontend/sprite2d.h"
#include "frontend/text3d.h"
#include "frontend/text_label.h"
#include "frontend/texture_font.h"
#include "platform/os/os.h"
#include "scene/glow_picture_fixture.h"

// Named apart from the program's other sources, which may share its unit.
namespace screenpicturestest {
namespace {

using gfxtest::ColorNear;

// Masks off the alpha byte, so opaque black (0xFF000000) counts as black, while a pixel with any
// colour channel above zero does not.
bool IsBlack(uint32_t argb) { return (argb & 0xFFFFFF) == 0; }

// Fixture for the picture tests; its teardown puts back the shared label, quad, fader and clock
// state that these tests change, before the base fixture tears down.
class ScreenPictureTest : public fxtest::FxPictureTest {
protected:
    void TearDown() override {
        ResetTextLabels();
        ResetQuadDrawState();
        g_Fader.Zero();
        // The fade test's clock captures a local variable by reference, so it is replaced with an
        // empty source here rather than left to outlive that test.
        os::SetTimeSource({});
        fxtest::FxPictureTest::TearDown();
    }
};

TEST_F(ScreenPictureTest, ASpriteFillsItsPixelRectangleWithItsTexture) {
    const int32_t tex = SeedColourTexture("flat.tga", 0xFF00FF00);
    g_Scene.textures->Get(tex)->width = g_Scene.textures->Get(tex)->height = 4;
    Sprite2D sprite;
    sprite.Init("s", 0.25f, 0.5f, 0, 0, 1, 1, SPRITE_SIZE_GIVEN, tex, 0);
    sprite.SetPosition(0.25f, 0.25f);
    // Opaque black around the sprite lets every pixel outside the rectangle be checked against the
    // clear colour.
    Clear(0xFF000000);
    sprite.Draw();
    const auto p = ReadBack();
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            const bool inside = x >= 8 && x < 16 && y >= 8 && y < 24;
            EXPECT_TRUE(ColorNear(p[y * 32 + x], inside ? 0xFF00FF00 : 0xFF000000)) << x << ", " << y;
        }
}

// Multiplying 0xC8 (200) by 0x80 (128 / 255) gives about 100.4, which is 0x64, allowing a
// difference of 2. The rectangle covers x 0 to 16, so pixel (8, 16) is darkened and (24, 16) must
// keep the clear colour exactly.
TEST_F(ScreenPictureTest, AMultiplyRectangleOfMidGreyHalvesThePicture) {
    g_Fader.Reset();
    Clear(0xFFC8C8C8);
    g_Fader.DrawRect2D(0, 0, 16, 32, 0xFF808080, true);
    EXPECT_TRUE(ColorNear(Pixel(8, 16), 0xFF646464, 2));
    EXPECT_TRUE(ColorNear(Pixel(24, 16), 0xFFC8C8C8, 0));
}

TEST_F(ScreenPictureTest, AFinishedFadeOutHoldsTheScreenBlack) {
    uint32_t now = 5000;
    // The lambda reads now by reference, so raising now below moves the fader's clock without real
    // waiting.
    os::SetTimeSource([&] { return now; });
    g_Clocks.active = CLOCK_MENU;
    g_Fader.Reset();
    g_Fader.FadeOut();
    // 700 ms after FadeOut is taken, by the test's name, to be past the end of the fade.
    now += 700;
    g_Fader.Update();
    // Clearing to white means any pixel the fader leaves undrawn fails the black check.
    Clear(0xFFFFFFFF);
    g_Fader.Draw();
    const auto p = ReadBack();
    for (uint32_t c : p) ASSERT_TRUE(IsBlack(c));
}

// On the 32-pixel screen the anchor (0.125, 0.25) is pixel (4, 8). With 'I' the test expects the
// rectangle to start at that anchor, and colour index 4 selects FontColors[4].
TEST_F(ScreenPictureTest, ALabelsInkLiesInsideItsRectangle) {
    SetTextLabelMode(LABEL_MODE_TEXTURE);
    TextLabel label;
    ASSERT_TRUE(CreateTextLabel(&label, 0.125f, 0.25f, 'I', "Wy", 3, 4));
    Clear(0xFF000000);
    DrawTextLabel(&label);
    const auto p = ReadBack();
    int ink = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool inside = x >= 4 && x < 4 + label.pixelWidth && y >= 8 && y < 8 + label.pixelHeight;
            // Any lit pixel must lie in the label's rectangle. Counting the ones near the font
            // colour shows that glyphs were drawn, not just a stray mark.
            if (IsBlack(p[size_t(y) * 32 + size_t(x)])) continue;
            EXPECT_TRUE(inside) << x << ", " << y;
            ink += ColorNear(p[size_t(y) * 32 + size_t(x)], FontColors[4], 8);
        }
    EXPECT_GT(ink, 8);
}

// The camera sits 1.5 units in front of the origin and looks at it, so the one letter lands within
// a few pixels of its placed screen point.
TEST_F(ScreenPictureTest, AWordLightsPixelsAroundItsScreenPoint) {
    AimCamera({0, 0, -1.5f}, {0, 0, 0});
    // One pass of the plain diffuse colour: white, with lighting off.
    auto* plain = new Material();
    plain->passCount = 1;
    plain->passes[0].stageCount = 1;
    const int32_t material = g_Scene.materials->Add(plain);
    Text3D word;
    ASSERT_TRUE(word.Create(100, "H", "DejaVu Sans", "Text3D.bmp", material));
    ASSERT_EQ(word.letterCount, 1);
    word.PlaceAtScreen(0.5f, 0.6f, 'c');
    word.Update3DText();
    // Lighting is turned off on the letter's own mesh, after Update3DText, just before the mesh is
    // drawn alone.
    word.letters[0].mesh->lit = 0;
    Clear(0xFF000000);
    g_Video.RestoreStates();
    word.letters[0].mesh->Draw();
    int32_t sx = 0, sy = 0;
    // The box is relative to the word's position, so the box middle in world space is the position
    // plus half of boxMin + boxMax.
    const Vec3 middle = Vec3Add(word.position, Vec3Scale(Vec3Add(word.boxMin, word.boxMax), 0.5f));
    WorldToScreen(middle.x, middle.y, middle.z, &sx, &sy, *g_Scene.camera);
    const auto p = ReadBack();
    int near = 0, far = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            if (IsBlack(p[size_t(y) * 32 + size_t(x)])) continue;
            (std::abs(x - sx) <= 12 && std::abs(y - sy) <= 12 ? near : far)++;
        }
    // More than 15 lit pixels must fall within 12 pixels of the projected middle on both axes, and
    // none may fall outside that square.
    EXPECT_GT(near, 15);
    EXPECT_EQ(far, 0);
    word.Release();
}

// A wide screen, so that the button's 0.002 edges are whole pixels.
class ButtonPictureTest : public gfxtest::GLDeviceTest {
protected:
    // At 1024 pixels across, an edge 0.002 of the width wide is about 2 pixels.
    static constexpr uint32_t kW = 1024, kH = 256;
    void SetUp() override {
        // An X8R8G8B8 colour target with a D24S8 depth and stencil buffer. The Video globals are
        // then pointed at this device, with an inclusive screen rectangle of 0 to 1023 by 0 to
        // 255.
        ASSERT_TRUE(CreateDevice(kW, kH, gfx::D3DFMT_X8R8G8B8, true, gfx::D3DFMT_D24S8));
        g_Video.Zero();
        g_Video.device = device;
        g_Video.screenRect = {0, 0, int32_t(kW) - 1, int32_t(kH) - 1};
        g_Video.RestoreStates();
        // The scene is opened here and closed in TearDown, so each test draws inside one
        // BeginScene and EndScene pair.
        ASSERT_EQ(device->BeginScene(), gfx::D3D_OK);
        // A 20-high font for the button caption, released first in TearDown.
        ASSERT_TRUE(g_Font.Create("DejaVu Sans", 20, 0));
    }
    void TearDown() override {
        g_Font.Release();
        ResetQuadDrawState();
        device->EndScene();
        g_Video.Zero();
        gfxtest::GLDeviceTest::TearDown();
    }
};

TEST_F(ButtonPictureTest, AnEditorButtonShowsItsEdgesFaceAndCaption) {
    Button b;
    // Scaled to 1024 by 256, the button spans x 128 to 639 (128 + 512 - 1) and y 64 to 191. The
    // probes take the left edge at x 128, the right edge at x 639, the face inside and x 700
    // outside.
    b.Set(0.125f, 0.25f, 0.5f, 0.5f, "Save");
    Clear(0xFF204060);
    b.Draw();
    const auto p = ReadBack();
    auto at = [&](uint32_t x, uint32_t y) { return p[size_t(y) * kW + x]; };
    EXPECT_TRUE(ColorNear(at(128, 128), 0xFFFFFFFF));   // light edge, left
    EXPECT_TRUE(ColorNear(at(300, 150), 0xFF8C8C8C));   // face
    EXPECT_TRUE(ColorNear(at(639, 128), 0xFF000000));   // dark edge, right
    EXPECT_TRUE(ColorNear(at(700, 128), 0xFF204060));   // outside
    // The caption: colour 2 (pale yellow) near the top middle.
    int caption = 0;
    // The search band covers y 64 to 80 and x 330 to 440, around the button's middle column of
    // 384. The tolerance of 40 allows for anti-aliased glyph edges.
    for (uint32_t y = 64; y < 80; ++y)
        for (uint32_t x = 330; x < 440; ++x) caption += ColorNear(at(x, y), FontColors[2], 40);
    EXPECT_GT(caption, 5);
}

}  // namespace
}  // namespace screenpicturestest
