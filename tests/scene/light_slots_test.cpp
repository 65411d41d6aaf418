/*
 * Tests how LightSlots hands scene lights to the device's light slots, and how point, directional
 * and aimed lights compute their colour and read their stored fields. A RecordingDevice takes the
 * place of the video device, so each test reads back the SetLight and LightEnable calls and the
 * last light stored per index. g_LightRayQuery is swapped for FakeRayQuery, which logs every
 * shadow ray and blocks rays by where they start. TearDown turns the slots off and clears the
 * scene's pointers before it deletes the owned lights, then puts the collision query back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/binary_reader.h"
#include "platform/gfx/recording_device.h"
#include "render/geometry.h"
#include "render/video.h"
#include "scene/light_node.h"
#include "scene/light_slots.h"
#include "scene/scene.h"

// Names of its own, apart from the sources built with it in one unit.
namespace lightslotstest {

using namespace gfx;

namespace {

// One logged shadow query, copied by value, so a test can check origin, direction, length and mask
// after the light has returned.
struct RayCall {
    Ray ray;
    float length;
    uint32_t mask;
};
// Cleared in SetUp, so each test sees only its own rays.
std::vector<RayCall> g_rays;
// Blocks every ray whose origin lies at x below this (a wall on the negative x side).
float g_wallX = -1e30f;

// Returns true (blocked) only when the ray starts at x below g_wallX. With the default of -1e30
// nothing is blocked; with g_wallX = -100, a ray starting at x = -10000 is blocked.
bool FakeRayQuery(Ray* ray, float length, uint32_t mask) {
    g_rays.push_back({*ray, length, mask});
    return ray->origin.x < g_wallX;
}

// Colour 0.25, 0.5, 0.75 at intensity 2, with ranges r0 to r3 in order. The caller owns the
// result; tests pass it through Own so TearDown deletes it.
PointLight* MakePoint(float x, float y, float z, float r0, float r1, float r2, float r3, bool shadow = false) {
    auto* p = new PointLight();
    const float rr[4] = {r0, r1, r2, r3};
    p->SetFull("point", 0.25f, 0.5f, 0.75f, 2.0f, x, y, z, shadow, rr);
    return p;
}

// When `into` is given that object is filled instead, so an AimedLight gets the same setup:
// position (0, 10, 0), distances 1 to 4 along `dir`, and radii 1 and 2.
DirectionalLight* MakeDirectional(Vec3 dir, bool shadow = false, DirectionalLight* into = nullptr) {
    DirectionalLight* d = into ? into : new DirectionalLight();
    const float dist[4] = {1, 2, 3, 4};
    d->SetFull("sun", 0.5f, 0.6f, 0.7f, 3.0f, 0, 10, 0, shadow, dir, dist, 1.0f, 2.0f);
    return d;
}

class LightTest : public ::testing::Test {
protected:
    RecordingDevice* rec = nullptr;
    std::vector<LightNode*> owned;
    LightSlots slots;

    // The ray query is hooked only after the device exists, and g_wallX goes back to "no wall", so
    // what a test changes does not leak into the next one.
    void SetUp() override {
        g_Video.Zero();
        ASSERT_EQ(CreateRecordingDevice(RecordingDeviceParams(64, 64), &rec), D3D_OK);
        g_Video.device = rec;
        g_rays.clear();
        g_wallX = -1e30f;
        g_LightRayQuery = FakeRayQuery;
    }
    void TearDown() override {
        // Slots are turned off while the recording device is still alive and before the lights are
        // deleted. Clearing g_Scene first keeps it from pointing at freed lights.
        slots.DisableAll();
        g_Scene.sun = nullptr;
        g_Scene.lights.clear();
        for (LightNode* l : owned) delete l;
        g_LightRayQuery = CollisionLightRayQuery;
        g_Video.device = nullptr;
        if (rec) rec->Release();
        g_Video.Zero();
    }
    template <typename T>
    T* Own(T* l) {
        owned.push_back(l);
        return l;
    }
    // Reads the recorded device state, not the slot table, so a test sees what actually reached
    // the device.
    bool Enabled(uint32_t i) const { return rec->State().lights[i].enabled; }
    const Light& DeviceLight(uint32_t i) const { return rec->State().lights[i].light; }
};

// ---- LightSlots ----

TEST_F(LightTest, SunFirstThenListOrderAndTheRestStayDark) {
    // Five point lights and a sun fill the four slots. The sun always goes first, then the list in
    // order, so pts[3] and pts[4] get no slot.
    DirectionalLight* sun = Own(MakeDirectional({0, -1, 0}));
    g_Scene.sun = sun;
    std::vector<PointLight*> pts;
    for (int i = 0; i < 5; ++i) {
        pts.push_back(Own(MakePoint(float(i), 0, 0, 1, 2, 3, 50)));
        g_Scene.lights.push_back(pts.back());
    }
    const float box[6] = {-1, -1, -1, 1, 1, 1};
    EXPECT_TRUE(slots.SelectForBox(box));
    EXPECT_EQ(slots.slots[0], sun);
    EXPECT_EQ(slots.slots[1], pts[0]);
    EXPECT_EQ(slots.slots[2], pts[1]);
    EXPECT_EQ(slots.slots[3], pts[2]);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_TRUE(Enabled(i)) << i;
    EXPECT_FALSE(Enabled(4));
    // Exactly one SetLight per filled slot, and none for the lights left over.
    EXPECT_EQ(rec->CountCalls(CallKind::SetLight), 4u);
    EXPECT_EQ(DeviceLight(0).Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(DeviceLight(1).Type, D3DLIGHT_POINT);
    EXPECT_FLOAT_EQ(DeviceLight(2).Position.x, 1.0f);
    EXPECT_FALSE(slots.Assign(pts[4], 0, 0, 0));   // all four held

    // The next object starts from dark slots.
    rec->ClearLog();
    // With the sun gone, the next selection must first send LightEnable(i, 0) for slots 0 to 3 in
    // order. The list then moves up by one.
    g_Scene.sun = nullptr;
    EXPECT_TRUE(slots.SelectForBox(box));
    std::vector<Call> offs = rec->CallsOf(CallKind::LightEnable);
    ASSERT_GE(offs.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(offs[i].args[0], i);
        EXPECT_EQ(offs[i].args[1], 0u);
    }
    EXPECT_EQ(slots.slots[0], pts[0]);
    EXPECT_EQ(slots.slots[3], pts[3]);
}

TEST_F(LightTest, OutOfReachAndBlockedLightsGiveTheirSlotAway) {
    // At x = 100 with a cut-off of 10 this light is out of reach of the box at the origin, so it
    // gets no slot and casts no ray.
    PointLight* far = Own(MakePoint(100, 0, 0, 1, 2, 3, 10));
    AimedLight* blocked = Own(new AimedLight());
    MakeDirectional({1, 0, 0}, true, blocked);
    blocked->position = {-20, 0, 0};   // the wall stands between it and the object
    PointLight* near = Own(MakePoint(2, 0, 0, 1, 2, 3, 10));
    g_Scene.lights = {far, blocked, near};
    // The aimed light's ray starts at x = -10000, below the wall at -100, so it is blocked and
    // gives its turn to `near`.
    g_wallX = -100.0f;
    const float box[6] = {0, 0, 0, 0, 0, 0};
    slots.SelectForBox(box);
    EXPECT_EQ(slots.slots[0], near);
    EXPECT_EQ(slots.slots[1], nullptr);
    // `far` and `near` are built without shadow testing, so the only ray comes from the aimed
    // light. It starts 10000 units back along its direction (1, 0, 0) from the box at x = 0.
    ASSERT_EQ(g_rays.size(), 1u);   // only the shadowed light casts a ray
    EXPECT_FLOAT_EQ(g_rays[0].ray.direction.x, 1.0f);
    EXPECT_FLOAT_EQ(g_rays[0].ray.origin.x, -10000.0f);
    EXPECT_FLOAT_EQ(g_rays[0].length, 10000.0f);
    EXPECT_EQ(g_rays[0].mask, 263u);

    // With nothing blocked, list order holds: `far` is still skipped, `blocked` takes slot 0 and
    // `near` slot 1.
    g_wallX = -1e30f;   // wall gone: the aimed light takes the first slot
    slots.SelectForBox(box);
    EXPECT_EQ(slots.slots[0], blocked);
    EXPECT_EQ(slots.slots[1], near);
}

TEST_F(LightTest, TheSameLightIsAppliedOnce) {
    // A second Assign of the same light to the same index still returns true but sends no second
    // SetLight. The slot table's entry 1 stays null. Assign with no light fails.
    PointLight* p = Own(MakePoint(0, 0, 0, 1, 2, 3, 10));
    EXPECT_TRUE(slots.Assign(p, 1, 0, 0));
    EXPECT_TRUE(slots.Assign(p, 1, 0, 0));
    EXPECT_EQ(rec->CountCalls(CallKind::SetLight), 1u);
    EXPECT_EQ(slots.slots[1], nullptr);
    EXPECT_FALSE(slots.Assign(nullptr, 0, 0, 0));
}

// ---- Lights ----

TEST_F(LightTest, PointLightColourByDistance) {
    PointLight p;
    // Radii R0 to R3 are 2, 4, 6 and 10. Inside R0 each channel gets +1 before the intensity, and
    // the boost fades linearly to 0 at R1. Between R1 and R2 the plain colour is used, and past R2
    // the colour is scaled down towards 0 at R3. At s = 3 the red is (0.25 + 0.5) × 2 = 1.5.
    const float ranges[4] = {2, 4, 6, 10};
    p.SetFull("point", 0.25f, 0.5f, 0.75f, 2.0f, 0, 0, 0, false, ranges);
    struct Case {
        float s;
        float boost;   // added to each channel before the intensity
        float scale;   // multiplies each channel before the intensity
    } cases[] = {
        {1.0f, 1.0f, 1.0f},    // inside R0
        {3.0f, 0.5f, 1.0f},    // half way from R0 to R1
        {5.0f, 0.0f, 1.0f},    // between R1 and R2: the plain colour
        {6.0f, 0.0f, 1.0f},    // at R2
        {8.0f, 0.0f, 0.5f},    // half way to the cut-off
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(p.Apply(2, c.s, 0, 0)) << c.s;
        const Light& l = rec->State().lights[2].light;
        EXPECT_EQ(l.Type, D3DLIGHT_POINT);
        EXPECT_NEAR(l.Diffuse.r, (0.25f * c.scale + c.boost) * 2.0f, 1e-5f) << c.s;
        EXPECT_NEAR(l.Diffuse.g, (0.5f * c.scale + c.boost) * 2.0f, 1e-5f) << c.s;
        EXPECT_NEAR(l.Diffuse.b, (0.75f * c.scale + c.boost) * 2.0f, 1e-5f) << c.s;
        // The device range is always R3, whatever band the distance falls in.
        EXPECT_FLOAT_EQ(l.Range, 10.0f);
        EXPECT_TRUE(rec->State().lights[2].enabled);
    }
}

TEST_F(LightTest, PointLightPreparedRecordAndEqualRadii) {
    // The prepared record uses R1 = 4 as its range, with Attenuation1 of 0.25. Its diffuse is the
    // bare colour: intensity is applied only in Apply.
    PointLight* p = Own(MakePoint(1, 2, 3, 2, 4, 6, 10));
    EXPECT_EQ(p->deviceLight.Type, D3DLIGHT_POINT);
    EXPECT_FLOAT_EQ(p->deviceLight.Range, 4.0f);
    EXPECT_FLOAT_EQ(p->deviceLight.Attenuation1, 0.25f);
    EXPECT_FLOAT_EQ(p->deviceLight.Position.z, 3.0f);
    EXPECT_FLOAT_EQ(p->deviceLight.Diffuse.g, 0.5f);   // intensity not applied here

    // All radii equal, even zero: no division by zero anywhere.
    PointLight* q = Own(MakePoint(0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(q->deviceLight.Attenuation1, 0.0f);
    EXPECT_FALSE(q->Apply(0, 0, 0, 0));
    PointLight* e = Own(MakePoint(0, 0, 0, 3, 3, 3, 3));
    EXPECT_TRUE(e->Apply(0, 2.9f, 0, 0));
    EXPECT_TRUE(std::isfinite(DeviceLight(0).Diffuse.r));
    int32_t r = 0, g = 0, b = 0;
    e->AccumulateVertexLight({2.9f, 0, 0}, {-1, 0, 0}, &r, &g, &b, false);
    EXPECT_GT(r, 0);
    // Release clears the name and zeroes the ranges.
    p->Release();
    EXPECT_TRUE(p->name.empty());
    EXPECT_EQ(p->ranges[3], 0.0f);
}

TEST_F(LightTest, DirectionalShadowRayAndBeamSums) {
    // With shadow testing on, Reaches casts one ray downwards along the light's direction from y =
    // 10000 towards the point.
    DirectionalLight* d = Own(MakeDirectional({0, -1, 0}, true));
    EXPECT_TRUE(d->Reaches(3, 0, 0));
    ASSERT_EQ(g_rays.size(), 1u);
    EXPECT_FLOAT_EQ(g_rays[0].ray.origin.y, 10000.0f);
    EXPECT_FLOAT_EQ(g_rays[0].ray.direction.y, -1.0f);
    EXPECT_EQ(g_rays[0].mask, 263u);
    g_rays.clear();

    // Beam from (0, 10, 0) downwards; d = 1, 2, 3, 4; radii 1, 2; colour 0.5, 0.6, 0.7 x 3.
    struct Case {
        Vec3 p;
        // Red sum with no boost or fade, for colour 0.5 at intensity 3. Along the beam, t < d1
        // adds a full boost of 255 and the boost halves by t = 1.5, while between d3 and d4 the
        // sum fades (half at 3.5). Across the beam, 1.5 lies half way between the radii 1 and 2.
        int32_t r;   // red sum: base 382
    } cases[] = {
        {{0, 9.5f, 0}, 382 + 255},          // t 0.5: full boost
        {{0, 8.5f, 0}, 382 + 127},          // t 1.5: half boost
        {{0, 7.5f, 0}, 382},                // t 2.5
        {{0, 6.5f, 0}, 191},                // t 3.5: half faded
        {{1.5f, 7.5f, 0}, 191},             // half way out of the beam
        {{2.5f, 7.5f, 0}, 0},               // outside the outer radius
        {{0, 10.5f, 0}, 0},                 // behind the light
        {{0, 5.5f, 0}, 0},                  // beyond d4
    };
    for (const Case& c : cases) {
        int32_t r = 0, g = 0, b = 0;
        d->AccumulateVertexLight(c.p, {0, 1, 0}, &r, &g, &b, false);
        EXPECT_EQ(r, c.r) << c.p.x << "," << c.p.y;
    }
    EXPECT_TRUE(g_rays.empty());   // useShadow off
    int32_t r = 0, g = 0, b = 0;
    // A wall at x = 1 blocks the ray from (0, 10, 0), whose x of 0 is below it, so nothing is
    // added. The ray runs from the light to the vertex, 2.5 long, less a 0.005 margin.
    g_wallX = 1.0f;
    d->AccumulateVertexLight({0.5f, 7.5f, 0}, {0, 1, 0}, &r, &g, &b, true);
    EXPECT_EQ(r, 0);
    ASSERT_EQ(g_rays.size(), 1u);
    EXPECT_FLOAT_EQ(g_rays[0].ray.origin.y, 10.0f);
    EXPECT_NEAR(g_rays[0].length, 2.5f - 0.005f, 1e-5f);
    AimedLight* a = Own(new AimedLight());
    MakeDirectional({0, -1, 0}, false, a);
    // With its shadow test off, the aimed light still adds nothing to the red sum at this point.
    a->AccumulateVertexLight({0, 7.5f, 0}, {0, 1, 0}, &r, &g, &b, false);
    EXPECT_EQ(r, 0);
}

TEST_F(LightTest, TailsAreReadFieldByField) {
    // The tail is laid out as position xyz, colour rgb, intensity, a one-byte shadow flag, then
    // four ranges: 7 floats, 1 byte and 4 floats, 33 bytes in all.
    BinaryWriter w;
    for (float v : {1.0f, 2.0f, 3.0f, 0.1f, 0.2f, 0.3f, 1.5f}) w.PutF32(v);
    w.PutU8(1);
    for (float v : {4.0f, 5.0f, 6.0f, 7.0f}) w.PutF32(v);
    std::vector<uint8_t> bytes = w.Data();
    BinaryReader rd(bytes.data(), bytes.size());
    PointLight p;
    ASSERT_TRUE(p.LoadTail(rd, "LUZ"));
    EXPECT_EQ(rd.Remaining(), 0u);
    EXPECT_FLOAT_EQ(p.position.z, 3.0f);
    EXPECT_FLOAT_EQ(p.intensity, 1.5f);
    EXPECT_EQ(p.shadowTest, 1);
    EXPECT_FLOAT_EQ(p.ranges[3], 7.0f);
    // Loading also rebuilds the device record, whose range is ranges[1] = 5.
    EXPECT_FLOAT_EQ(p.deviceLight.Range, 5.0f);

    // Every truncation fails and leaves the defaults.
    for (size_t n = 0; n < bytes.size(); ++n) {
        BinaryReader shortRd(bytes.data(), n);
        PointLight q;
        EXPECT_FALSE(q.LoadTail(shortRd, "x")) << n;
        EXPECT_EQ(q.colour[0], 1.0f);
    }
}

}  // namespace
}  // namespace lightslotstest
