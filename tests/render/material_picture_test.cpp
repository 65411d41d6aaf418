// A two-pass material drawn on the OpenGL device and read back.
#include <memory>

#include "platform/gfx/device.h"

#include "gfx/gl_fixture.h"
#include "render/adapter_table.h"
#include "render/material.h"
#include "render/texture_manager.h"
#include "render/video.h"
#include "scene/scene.h"
#include "core/settings.h"
#include "datakit/image_writer.h"
#include "datakit/pack_writer.h"
#include "support/temp_dir.h"

namespace materialpicturetest {

using gfxtest::ColorNear;

// Draws materials on an OpenGL device in a scratch work directory and reads pixels back. The video
// object, settings and adapter table are reset around each test. The texture manager and material
// table are made the scene's.
class MaterialPictureTest : public gfxtest::GLDeviceTest {
protected:
    void SetUp() override {
        // The work directory exists before the device and the pack file are made, and TearDown
        // drops it last.
        dir = std::make_unique<ScopedWorkDir>();
        GLDeviceTest::SetUp();
        g_Settings.Clear();
        g_AdapterTable.Reset();
        g_Video.Zero();
        g_Video.device = device;
        // The caps come from the device; tests may then lower the texture limit in g_Video.caps.
        ASSERT_EQ(device->GetDeviceCaps(&g_Video.caps), gfx::D3D_OK);
        PlainStates();
        // The video object's caches start out matching the device.
        g_Video.RestoreStates();
        datakit::PackWriter pack;
        pack.Add("M\\BASE.TGA", datakit::TgaFile(datakit::SolidPicture(8, 8, 0xFFFF8040)));
        pack.Add("M\\LIGHT.TGA", datakit::TgaFile(datakit::SolidPicture(8, 8, 0xFF808080)));
        // The textures are loaded from this pack file in the work directory.
        ASSERT_TRUE(pack.WriteTo("TEXTURAS.DAT"));
        g_SceneTextures = &manager;
        g_Scene.materials = &table;
    }

    void TearDown() override {
        // The material table is freed while the scene globals still point at the manager and
        // table, before either is cleared.
        table.Free();
        g_Scene.materials = nullptr;
        g_SceneTextures = nullptr;
        if (device)
            for (uint32_t s = 0; s < 4; ++s) device->SetTexture(s, nullptr);
        manager.Clear();
        g_Video.Zero();
        g_Settings.Clear();
        g_AdapterTable.Reset();
        GLDeviceTest::TearDown();
        dir.reset();
    }

    std::unique_ptr<ScopedWorkDir> dir;
    TextureManager manager;
    MaterialTable table;
};

// The base FF8040 is drawn under white, then the 808080 light map multiplies it channel by
// channel: 0xFF x 0x80 / 255 = 0x80, 0x80 x 0x80 / 255 = 0x40 and 0x40 x 0x80 / 255 = 0x20, giving
// FF804020 within 4.
TEST_F(MaterialPictureTest, ALightMapInItsOwnPassMultipliesTheBaseTexture) {
    // One texture at a time: the light map gets a second pass that multiplies what is there.
    g_Video.caps.MaxSimultaneousTextures = 1;
    int32_t base = manager.LoadTexture("M\\BASE.TGA", false, false, true);
    int32_t light = manager.LoadTexture("M\\LIGHT.TGA", false, false, true);
    ASSERT_GE(base, 0);
    ASSERT_GE(light, 0);
    manager.AddRef(base);
    manager.AddRef(light);
    MaterialDescription d{};
    d.layers[0] = {MATERIAL_KIND_BASE, base};
    d.layers[1] = {MATERIAL_KIND_LIGHTMAP, light};
    d.layerCount = 2;
    auto* m = new Material();
    m->SetDescription(d);
    // With one texture at a time the light map cannot share the base's pass, so two passes are
    // built.
    ASSERT_EQ(m->passCount, 2u);
    int32_t id = table.Add(m);

    Clear(0xFF000000);
    ASSERT_TRUE(table.SetMaterial(id, 0));
    FullScreenQuad(0xFFFFFFFF);
    EXPECT_TRUE(ColorNear(Pixel(16, 16), 0xFFFF8040));
    // The second pass draws the same quad again over what the first left in the target.
    ASSERT_TRUE(table.SetMaterial(id, 1));
    FullScreenQuad(0xFFFFFFFF);
    EXPECT_TRUE(ColorNear(Pixel(16, 16), 0xFF804020, 4));
    // A second pixel near the edge checks the whole quad is modulated, not just its middle.
    EXPECT_TRUE(ColorNear(Pixel(2, 29), 0xFF804020, 4));
}

// Vertex colour 80FF40 times itself: 0x80 x 0x80 / 255 = 0x40, 0xFF stays 0xFF and 0x40 x 0x40 /
// 255 = 0x10, giving FF40FF10 within 4.
TEST_F(MaterialPictureTest, VertexColourAloneIsDrawnModulatedByItself) {
    // No texture at all: the one stage multiplies the current colour, at the first stage the
    // vertex colour, by the vertex colour.
    MaterialDescription d{};
    d.layers[0] = {MATERIAL_KIND_VERTEX_COLOUR, -1};
    d.layerCount = 1;
    auto* m = new Material();
    m->SetDescription(d);
    ASSERT_EQ(m->passCount, 1u);
    int32_t id = table.Add(m);

    Clear(0xFF000000);
    ASSERT_TRUE(table.SetMaterial(id, 0));
    FullScreenQuad(0xFF80FF40);
    EXPECT_TRUE(ColorNear(Pixel(16, 16), 0xFF40FF10, 4));
}

}  // namespace materialpicturetest
