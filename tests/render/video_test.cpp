/*
 * Tests how Video builds its present parameters, screen rectangle and one-level render-target
 * stack from VideoSettings, using a fake adapter whose devices record their calls. The fixture
 * sets g_Direct3DCreate to CreateFake, so each Video::Create talks to a FakeDirect3D. SetUp resets
 * the fake's static mode list, failure counter and logs, because those statics outlive a single
 * test. TearDown destroys the video before it restores the real factory and shuts the os layer
 * down. The last test switches back to the real factory so it can check actual pixels on the
 * OpenGL-backed device.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/adapters.h"
#include "platform/gfx/recording_device.h"
#include "platform/os/os.h"
#include "render/video.h"
#include "core/settings.h"

namespace videotest {

using namespace gfx;

// An adapter with a chosen mode list whose devices are recording devices.
class FakeDirect3D : public Direct3D {
public:
    // Reported in order by GetAdapterModeCount and EnumAdapterModes; full-screen selection takes
    // the first match, so the order of entries changes results.
    static std::vector<DisplayMode> modes;
    // Counts down once per CreateDevice call; while it is above zero the call fails with
    // D3DERR_NOTAVAILABLE.
    static uint32_t failCreations;
    // Appended for every CreateDevice attempt, failed or not, so an empty log proves no device was
    // ever requested.
    static std::vector<DevType> createdTypes;
    static std::vector<uint32_t> createdBehaviours;
    static Caps caps;

    uint32_t GetAdapterModeCount(uint32_t) override { return uint32_t(modes.size()); }
    // An index at or past the list's end is rejected with D3DERR_INVALIDCALL instead of reading
    // out of range.
    Result EnumAdapterModes(uint32_t, uint32_t i, DisplayMode* out) override {
        if (i >= modes.size()) return D3DERR_INVALIDCALL;
        *out = modes[i];
        return D3D_OK;
    }
    // The desktop mode; windowed creation expects its X8R8G8B8 format to become the back-buffer
    // format.
    Result GetAdapterDisplayMode(uint32_t, DisplayMode* out) override {
        *out = {1280, 1024, 60, D3DFMT_X8R8G8B8};
        return D3D_OK;
    }
    // Accepts every device type and format pair, so only the mode list decides which full-screen
    // requests are possible.
    Result CheckDeviceType(uint32_t, DevType, Format, Format, bool) override { return D3D_OK; }
    Result GetDeviceCaps(uint32_t, DevType, Caps* out) override {
        *out = caps;
        return D3D_OK;
    }
    Result CreateDevice(uint32_t adapter, DevType type, void*, uint32_t behaviour, PresentParameters* params,
                        Device** device) override {
        // Logging happens before the failure check, so refused attempts are counted as well.
        createdTypes.push_back(type);
        createdBehaviours.push_back(behaviour);
        if (failCreations > 0) {
            --failCreations;
            return D3DERR_NOTAVAILABLE;
        }
        // Copies the present parameters and creation arguments into the recording device so a test
        // can read them back, for example through PresentParams().
        DeviceParams dp;
        dp.present = *params;
        dp.adapter = adapter;
        dp.deviceType = type;
        dp.behaviorFlags = behaviour;
        return CreateRecordingDevice(dp, device);
    }
};
std::vector<DisplayMode> FakeDirect3D::modes;
uint32_t FakeDirect3D::failCreations = 0;
std::vector<DevType> FakeDirect3D::createdTypes;
std::vector<uint32_t> FakeDirect3D::createdBehaviours;
Caps FakeDirect3D::caps{};

// Installed as g_Direct3DCreate in SetUp so that Video receives a FakeDirect3D instead of the real
// adapter.
Direct3D* CreateFake() { return new FakeDirect3D(); }

class VideoTest : public ::testing::Test {
protected:
    os::WindowHandle window = nullptr;
    Video video;

    void SetUp() override {
        ASSERT_TRUE(os::Init());
        os::WindowDesc desc;
        desc.title = "video";
        desc.proc = [](os::WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
            return os::DefWindowProc(w, m, wp, lp);
        };
        // The 64x48 client area is what the windowed tests expect: back buffer 64x48, screenRect
        // right 63 and bottom 47, half sizes 32 and 24.
        desc.width = 64;
        desc.height = 48;
        window = os::CreateMainWindow(desc);
        ASSERT_NE(window, nullptr);
        // Cleared so that settings such as waitRetrace start each test from their defaults.
        g_Settings.Clear();
        g_Direct3DCreate = CreateFake;
        ResetRecordingFactory();
        // 800x600 is offered as 16-bit R5G6B5 and as 32-bit X8R8G8B8 and A8R8G8B8. 1024x768 is
        // offered only as 16-bit X1R5G5B5, so a 32-bit request at that size has no match.
        FakeDirect3D::modes = {
            {640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_R5G6B5},   {800, 600, 60, D3DFMT_X8R8G8B8},
            {800, 600, 75, D3DFMT_A8R8G8B8}, {1024, 768, 60, D3DFMT_X1R5G5B5},
        };
        FakeDirect3D::failCreations = 0;
        FakeDirect3D::createdTypes.clear();
        FakeDirect3D::createdBehaviours.clear();
        FakeDirect3D::caps = Caps{};
        FakeDirect3D::caps.MaxAnisotropy = 8;
    }
    // The video is destroyed while the fake factory is still installed, then the real one is
    // restored for other tests.
    void TearDown() override {
        video.Destroy();
        g_Direct3DCreate = Direct3DCreate;
        g_Settings.Clear();
        os::Shutdown();
    }

    // Width and height stay zero; the windowed tests expect the window's client area to supply the
    // size.
    VideoSettings Windowed() {
        VideoSettings vs{};
        vs.window = window;
        vs.windowed = 1;
        vs.bitsPerPixel = 32;
        return vs;
    }
    // windowed keeps the zero from value-initialisation, so these settings request full screen.
    VideoSettings FullScreen(int w, int h, int bits) {
        VideoSettings vs{};
        vs.window = window;
        vs.width = w;
        vs.height = h;
        vs.bitsPerPixel = uint8_t(bits);
        return vs;
    }
    // Only meaningful while video.device came from the fake adapter or another recording factory.
    RecordingDevice* Rec() { return AsRecordingDevice(video.device); }
};

// ---- creation ----------------------------------------------------------------------

TEST_F(VideoTest, WindowedBackBufferIsTheClientArea) {
    ASSERT_TRUE(video.Create(Windowed()));
    EXPECT_EQ(video.present.BackBufferWidth, 64u);
    EXPECT_EQ(video.present.BackBufferHeight, 48u);
    EXPECT_EQ(video.present.Windowed, 1);
    EXPECT_EQ(video.present.BackBufferFormat, D3DFMT_X8R8G8B8);  // the desktop's
    EXPECT_EQ(video.screenRect.left, 0);
    EXPECT_EQ(video.screenRect.right, 63);
    EXPECT_EQ(video.screenRect.bottom, 47);
    EXPECT_EQ(video.halfWidth, 32);
    EXPECT_EQ(video.halfHeight, 24);
    EXPECT_EQ(video.present.AutoDepthStencilFormat, D3DFMT_D16);

    // Resizing the window and changing the mode in place follows the new client area.
    VideoSettings vs = Windowed();
    // Asking for a depth-stencil changes the automatic depth format from D16 to D24S8 when the
    // mode is changed.
    vs.depthStencil = 1;
    ASSERT_TRUE(video.ChangeMode(vs));
    EXPECT_EQ(video.present.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(video.present.BackBufferWidth, 64u);
    EXPECT_EQ(Rec()->PresentParams().BackBufferWidth, 64u);
}

TEST_F(VideoTest, FullScreenTakesFirstListedModeOfTheRightBits) {
    struct Case {
        int w, h, bits;
        Format expected;
    };
    const Case cases[] = {
        {800, 600, 32, D3DFMT_X8R8G8B8},  // listed before the A8R8G8B8 mode of the same size
        {800, 600, 16, D3DFMT_R5G6B5},
        {1024, 768, 16, D3DFMT_X1R5G5B5},
    };
    for (const Case& c : cases) {
        Video v;
        // With waitRetrace set, the presentation interval is expected to be
        // D3DPRESENT_INTERVAL_ONE.
        g_Settings.waitRetrace = 1;
        ASSERT_TRUE(v.Create(FullScreen(c.w, c.h, c.bits))) << c.w << "x" << c.h << "x" << c.bits;
        EXPECT_EQ(v.present.BackBufferFormat, c.expected);
        EXPECT_EQ(v.present.Windowed, 0);
        // The refresh rate is left at 0 even though the chosen listed mode runs at 60 Hz.
        EXPECT_EQ(v.present.FullScreen_RefreshRateInHz, 0u);
        EXPECT_EQ(v.present.FullScreen_PresentationInterval, D3DPRESENT_INTERVAL_ONE);
        EXPECT_EQ(v.screenRect.right, c.w - 1);
        v.Destroy();
    }
}

TEST_F(VideoTest, FullScreenWithoutMatchingModeFailsAndDestroys) {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(video.Create(FullScreen(1024, 768, 32)));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Unable to initialize requested video mode"), std::string::npos);
    EXPECT_EQ(video.device, nullptr);
    EXPECT_EQ(video.d3d, nullptr);
    // No CreateDevice call was logged, so the failure happens during mode matching, before any
    // device is requested.
    EXPECT_TRUE(FakeDirect3D::createdTypes.empty());
}

TEST_F(VideoTest, NoWindowIsAnInvalidArgument) {
    VideoSettings vs = Windowed();
    vs.window = nullptr;
    EXPECT_FALSE(video.Create(vs));
    EXPECT_EQ(video.lastResult, E_INVALIDARG);

    // A window already gone is no window either: no device is asked for, so no "no hardware" box.
    ASSERT_TRUE(os::DestroyWindow(window));
    EXPECT_FALSE(video.Create(Windowed()));
    EXPECT_EQ(video.lastResult, E_INVALIDARG);
    EXPECT_EQ(FakeDirect3D::createdTypes.size(), 0u);
    // Cleared because the handle no longer names a window.
    window = nullptr;
}

TEST_F(VideoTest, RenderTargetPushIsOneLevelDeep) {
    ASSERT_TRUE(video.Create(Windowed()));
    Surface* target = nullptr;
    // A 16x8 target; pushing it should shrink screenRect to right 15 and bottom 7.
    ASSERT_EQ(video.device->CreateRenderTarget(16, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, false, &target), D3D_OK);
    Surface* original = video.renderTarget;
    // A null target is refused, and a pop with nothing pushed is refused.
    EXPECT_FALSE(video.PushRenderTarget(nullptr, nullptr));
    EXPECT_FALSE(video.PopRenderTarget());
    ASSERT_TRUE(video.PushRenderTarget(target, nullptr));
    EXPECT_EQ(video.screenRect.right, 15);
    EXPECT_EQ(video.screenRect.bottom, 7);
    // A second push while one target is already saved is refused: the stack holds only one level.
    EXPECT_FALSE(video.PushRenderTarget(target, nullptr));
    ASSERT_TRUE(video.PopRenderTarget());
    EXPECT_EQ(video.renderTarget, original);
    EXPECT_EQ(video.screenRect.right, 63);

    // A failed reset lets go of the current target: a push then has nothing to return to.
    video.device->SimulateLoss(true);
    Rec()->FailNext(CallKind::Reset, D3DERR_INVALIDCALL);
    ASSERT_FALSE(video.Reset());
    ASSERT_EQ(video.renderTarget, nullptr);
    EXPECT_FALSE(video.PushRenderTarget(target, nullptr));
    EXPECT_EQ(video.savedRenderTarget, nullptr);
    // AddRef returning 2 means only the creator's reference and this one exist. The two Releases
    // drop both of them.
    EXPECT_EQ(target->AddRef(), 2u);   // no reference kept by the refused push
    target->Release();
    target->Release();
}

TEST_F(VideoTest, RenderTargetPushWithoutADeviceIsRefused) {
    Surface* target = nullptr;
    ASSERT_TRUE(video.Create(Windowed()));
    ASSERT_EQ(video.device->CreateRenderTarget(16, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, false, &target), D3D_OK);
    Video never;
    EXPECT_FALSE(never.PushRenderTarget(target, nullptr));
    EXPECT_FALSE(never.PopRenderTarget());
    target->Release();
}

// ---- on the real device ------------------------------------------------------------

TEST_F(VideoTest, PictureClearAndPresentOnOpenGL) {
    // Uses the real factory, so the clear colour can be read back from an actual back buffer.
    g_Direct3DCreate = Direct3DCreate;
    ASSERT_TRUE(video.Create(Windowed()));
    ASSERT_TRUE(video.Clear(0xFF3366CCu));
    Surface* back = video.GetBackBuffer();
    ASSERT_NE(back, nullptr);
    LockedRect locked{};
    ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const uint8_t* bytes = static_cast<const uint8_t*>(locked.pBits);
    // Reads the pixel at row 20, column 30, at 4 bytes per pixel. The alpha byte is masked off
    // below because the X8 format does not define it.
    uint32_t pixel = *reinterpret_cast<const uint32_t*>(bytes + 20 * locked.Pitch + 4 * 30);
    back->UnlockRect();
    EXPECT_EQ(pixel & 0xFFFFFFu, 0x3366CCu);
    EXPECT_TRUE(video.Present());
}

}  // namespace videotest
