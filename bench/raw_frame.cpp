// Draws the benchmark scene straight through OpenGL's fixed-function pipeline in a window of its
// own, so that it gives the same picture the game drew. The constructor sets the state that holds
// for every frame, then uploads static buffers and one-colour textures for whichever of the world,
// characters and panes the config turns on. Frame loads the game's camera and draws the world, the
// shadow volumes with their darkening, the skinned characters and the sorted panes, in that order.
// UseLights caches the four light slots so each mesh sets only what changed, and Frame clears that
// cache every frame. SkinAndLight skins and lights the characters on the processor into a streamed
// buffer instead of using OpenGL's lighting. The define precedes glext.h so that the header
// declares the buffer, mipmap and mapping entry points as functions.
#define GL_GLEXT_PROTOTYPES 1
#include "raw_frame.h"

#include <GL/glext.h>

#include <algorithm>
#include <cstring>

#include "render/geometry.h"
#include "render/video.h"
#include "scene/camera.h"
#include "scene/character_model.h"
#include "scene/character_shadow.h"
#include "scene/object_list.h"
#include "scene/scene.h"

namespace benchsupport {

namespace {

// Turns a byte offset into the pointer form that the gl*Pointer calls and the draw calls take when
// a buffer object is bound; the offset is counted from the start of that buffer.
const void* At(size_t offset) { return reinterpret_cast<const void*>(offset); }

// One-colour 64 x 64 textures, as the game loads them: mipmapped when its device is.
void MakeSolidTextures(GLuint* ids, int count, uint32_t (*colour)(int), bool mipmapped) {
    // Generates count names into ids, so ids must have room for count entries. Texture t is filled
    // with colour(t).
    glGenTextures(count, ids);
    for (int t = 0; t < count; ++t) {
        // The colours are 32-bit words uploaded as BGRA bytes, so on a little-endian machine each
        // word reads as 0xAARRGGBB.
        std::vector<uint32_t> pixels(64 * 64, colour(t));
        glBindTexture(GL_TEXTURE_2D, ids[t]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        // Runs after the level-0 upload, because the mip chain is built from that image.
        if (mipmapped) glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
}

// Asks the game's camera whether the box is in view. The float order is taken as it is stored: the
// last three floats are passed first and the first three second.
bool Visible(const float box[6]) {
    return g_Scene.camera->BoxVisible(AxisBox{{box[3], box[4], box[5]}, {box[0], box[1], box[2]}});
}

// Unpacks a 0xAARRGGBB word into RGBA floats in 0..1. For example, 0x80FF0000 gives red 1, green
// 0, blue 0 and alpha 128/255, about 0.502.
void Colour(uint32_t argb, float out[4]) {
    out[0] = float((argb >> 16) & 0xFF) / 255.0f, out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f, out[3] = float(argb >> 24) / 255.0f;
}

// The characters' vertex work as the fastest plain code does it on a software rasteriser, where
// OpenGL's fixed-function lighting runs a general program per vertex: the two-bone blend and the
// lights in one pass over blocks of vertices, one array per component, every loop the block's
// full length and free of branches, built for the widest lanes the processor has. The bind pose
// is padded to whole blocks. Bone 0 takes the vertex's weight w, bone 1 the rest, so a point goes
// to p B + w p (A - B); a normal likewise without the translation. Out: the position, and the lit
// colour as bytes (R, G, B, A in memory).
constexpr size_t kLitBlock = 64;

// The three clones let the same loops compile for AVX-512, AVX2 and a baseline, and the loader
// picks one at run time. Every input array must be readable up to count rounded up to a whole
// block, because each inner loop runs the full kLitBlock. Only the first count entries of
// positions and colours are written.
__attribute__((target_clones("avx512f", "avx2", "default"))) void SkinAndLight(
    const float* __restrict x, const float* __restrict y, const float* __restrict z, const float* __restrict nx,
    const float* __restrict ny, const float* __restrict nz, const float* __restrict weight, size_t count,
    const Mat4& a, const Mat4& b, const LitLight* __restrict lights, int lightCount, const float base[3],
    float alpha, bool normalize, float* __restrict positions, uint32_t* __restrict colours) {
    // m is B's upper three columns and d is A minus B, both taken row by row. Rows 0-2 rotate and
    // row 3 translates, which matches the row-vector products below.
    float m[4][3], d[4][3];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = b.m[r][c], d[r][c] = a.m[r][c] - b.m[r][c];
    // The alpha is clamped, scaled and rounded into the top byte once for the whole call. For
    // example, alpha 0.5 gives 127.5 + 0.5 = 128, which becomes 0x80000000.
    const uint32_t alphaByte = uint32_t(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f) << 24;
    const float r0 = base[0], g0 = base[1], b0 = base[2];
    alignas(64) float px[kLitBlock], py[kLitBlock], pz[kLitBlock], qx[kLitBlock], qy[kLitBlock], qz[kLitBlock];
    alignas(64) float cr[kLitBlock], cg[kLitBlock], cb[kLitBlock];
    alignas(64) uint32_t packed[kLitBlock];
    // The blocks start at 0, 64, 128 and so on. With count 150 there are three blocks, and the
    // last one holds 22 real vertices.
    for (size_t start = 0; start < count; start += kLitBlock) {
        const float *bx = x + start, *by = y + start, *bz = z + start, *bw = weight + start;
        const float *tx = nx + start, *ty = ny + start, *tz = nz + start;
        for (size_t i = 0; i < kLitBlock; ++i) {
            const float w = bw[i], sx = bx[i], sy = by[i], sz = bz[i];
            px[i] = sx * m[0][0] + sy * m[1][0] + sz * m[2][0] + m[3][0] +
                    w * (sx * d[0][0] + sy * d[1][0] + sz * d[2][0] + d[3][0]);
            py[i] = sx * m[0][1] + sy * m[1][1] + sz * m[2][1] + m[3][1] +
                    w * (sx * d[0][1] + sy * d[1][1] + sz * d[2][1] + d[3][1]);
            pz[i] = sx * m[0][2] + sy * m[1][2] + sz * m[2][2] + m[3][2] +
                    w * (sx * d[0][2] + sy * d[1][2] + sz * d[2][2] + d[3][2]);
            const float ux = tx[i], uy = ty[i], uz = tz[i];
            // Normals use only rows 0-2, so the translation does not move them. The result has no
            // length guarantee when the matrices scale.
            qx[i] = ux * m[0][0] + uy * m[1][0] + uz * m[2][0] + w * (ux * d[0][0] + uy * d[1][0] + uz * d[2][0]);
            qy[i] = ux * m[0][1] + uy * m[1][1] + uz * m[2][1] + w * (ux * d[0][1] + uy * d[1][1] + uz * d[2][1]);
            qz[i] = ux * m[0][2] + uy * m[1][2] + uz * m[2][2] + w * (ux * d[0][2] + uy * d[1][2] + uz * d[2][2]);
            // Each colour starts at the unlit base: the emissive colour plus the ambient colour.
            cr[i] = r0, cg[i] = g0, cb[i] = b0;
        }
        if (normalize)
            for (size_t i = 0; i < kLitBlock; ++i) {
                const float length = std::sqrt(qx[i] * qx[i] + qy[i] * qy[i] + qz[i] * qz[i]);
                // A normal of near-zero length becomes zero, so every light adds nothing to that
                // vertex instead of producing a division by zero.
                const float inverse = length > 1e-20f ? 1.0f / length : 0.0f;
                qx[i] *= inverse, qy[i] *= inverse, qz[i] *= inverse;
            }
        for (int k = 0; k < lightCount; ++k) {
            const LitLight& l = lights[k];
            const float lx = l.x, ly = l.y, lz = l.z, lr = l.r, lg = l.g, lb = l.b;
            if (!l.point) {
                for (size_t i = 0; i < kLitBlock; ++i) {
                    // Directional lights use the clamped dot of the normal with the unit vector
                    // towards the light. Back-facing normals add zero.
                    const float f = std::max(qx[i] * lx + qy[i] * ly + qz[i] * lz, 0.0f);
                    cr[i] += lr * f, cg[i] += lg * f, cb[i] += lb * f;
                }
                continue;
            }
            const float a0 = l.a0, a1 = l.a1, a2 = l.a2, range = l.range;
            for (size_t i = 0; i < kLitBlock; ++i) {
                const float dx = lx - px[i], dy = ly - py[i], dz = lz - pz[i];
                const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
                const float den = a0 + a1 * dist + a2 * dist * dist;
                // along is the dot with the unnormalised vector to the light. Dividing by dist
                // below makes it a cosine, and dividing by den applies the attenuation.
                const float along = std::max(qx[i] * dx + qy[i] * dy + qz[i] * dz, 0.0f);
                // The conditions are joined with & rather than && so the loop stays free of
                // branches. Range 0 leaves the vertex unlit, since dist must also exceed 1e-20.
                const bool lit = (dist > 1e-20f) & (den > 1e-20f) & (dist <= range);
                // Worked example: with a0 = 1, a1 = 0 and a2 = 0.25, dist = 2 gives den = 2. A
                // normal facing the light gives along = 2, so f = 2 / (2 × 2) = 0.5.
                const float f = lit ? along / (dist * den) : 0.0f;
                cr[i] += lr * f, cg[i] += lg * f, cb[i] += lb * f;
            }
        }
        // Red goes in the low byte and blue at bit 16, so the bytes in memory run R, G, B, A. That
        // is the order glColorPointer with GL_UNSIGNED_BYTE reads.
        for (size_t i = 0; i < kLitBlock; ++i)
            packed[i] = alphaByte | uint32_t(std::clamp(cr[i], 0.0f, 1.0f) * 255.0f + 0.5f) |
                        uint32_t(std::clamp(cg[i], 0.0f, 1.0f) * 255.0f + 0.5f) << 8 |
                        uint32_t(std::clamp(cb[i], 0.0f, 1.0f) * 255.0f + 0.5f) << 16;
        // Only the real vertices of the last block are copied out. The padded lanes were computed
        // and are dropped here.
        const size_t n = std::min(kLitBlock, count - start);
        // Positions are interleaved as x, y, z, three floats per vertex. Colours are one word per
        // vertex in a separate array.
        float* p = positions + 3 * start;
        for (size_t i = 0; i < n; ++i) p[3 * i] = px[i], p[3 * i + 1] = py[i], p[3 * i + 2] = pz[i];
        std::memcpy(colours + start, packed, n * 4);
    }
}

}  // namespace

// If the window has no usable context, the constructor returns at once and Ready stays false.
// Nothing below runs, and the destructor skips its deletes.
RawFrame::RawFrame(const FrameConfig& config, const GameScene& game)
    : config_(config), window_(int(kFrameWidth), int(kFrameHeight), false) {
    if (!window_.Ready()) return;
    // What stays for every frame: the target, the tests, the texture stage, the material.
    glViewport(0, 0, GLsizei(kFrameWidth), GLsizei(kFrameHeight));
    float clear[4];
    Colour(0xFF1A334Du, clear);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glClearStencil(0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    // Clockwise triangles are the front faces, and back faces are culled.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glEnable(GL_TEXTURE_2D);
    gfx::Device* device = g_Video.device;
    gfx::Material material{};
    // The material comes from the game's device, so the fixed-function lighting of the world uses
    // the same material the game set.
    device->GetMaterial(&material);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &material.Ambient.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &material.Diffuse.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &material.Specular.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &material.Emissive.r);
    // Clamped to 0..128, the range OpenGL accepts for shininess.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material.Power, 0.0f, 128.0f));
    uint32_t ambient = 0, normalize = 0;
    device->GetRenderState(gfx::D3DRS_AMBIENT, &ambient);
    device->GetRenderState(gfx::D3DRS_NORMALIZENORMALS, &normalize);
    float global[4];
    Colour(ambient, global);
    // The global ambient takes the device's RGB, and its alpha is forced to 1.
    global[3] = 1.0f;
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global);
    // GL_NORMALIZE is turned on only when the game's device renormalises normals. SetUpCharacters
    // receives the same flag for the processor path.
    if (normalize) glEnable(GL_NORMALIZE);
    const float none[4] = {0, 0, 0, 1};
    // Each of the four slots has its ambient and specular set to black, so a light adds only
    // diffuse colour. This matches the ambient-free, specular-free sum SkinAndLight computes.
    for (int i = 0; i < 4; ++i) {
        glLightfv(GLenum(GL_LIGHT0 + i), GL_AMBIENT, none);
        glLightfv(GLenum(GL_LIGHT0 + i), GL_SPECULAR, none);
    }
    const bool mipmapped = game.Mipmapped();
    // The world's and characters' textures are made whatever the config says, because
    // DrawCharacters binds one of them as well.
    MakeSolidTextures(textures_, kTextures, TextureColour, mipmapped);
    if (config.world) SetUpWorld(game);
    if (config.characters) SetUpCharacters(game, material, global, normalize != 0);
    if (config.panes) SetUpPanes(mipmapped);
    // The shadow quad's alpha, a byte value scaled to 0..1.
    darkness_ = float(kShadowDarkness) / 255.0f;
    window_.Restore();
    // ready_ becomes true only after every enabled part has been set up.
    ready_ = true;
}

RawFrame::~RawFrame() {
    if (!window_.Ready()) return;
    // The names belong to this window's context, so it must be current before they are deleted.
    // Names still zero because a part was never set up are ignored by the deletes.
    window_.MakeCurrent();
    glDeleteTextures(kTextures, textures_);
    glDeleteBuffers(kGroups, groupVertices_);
    glDeleteBuffers(kGroups, groupIndices_);
    const GLuint others[7] = {skinStream_,   skinTexCoords_, skinIndices_, volumeStream_,
                              overlayQuad_, paneVertices_,  paneIndices_};
    // The seven single buffers are deleted in one call. Any that were never generated are still
    // zero.
    glDeleteBuffers(7, others);
    glDeleteTextures(kPaneTextures, paneTextures_);
}

void RawFrame::SetUpWorld(const GameScene& game) {
    const SceneData& d = FrameSceneData();
    glGenBuffers(kGroups, groupVertices_);
    glGenBuffers(kGroups, groupIndices_);
    for (int g = 0; g < kGroups; ++g) {
        // Each group's vertices and 16-bit indices are uploaded once into buffers of their own.
        const auto& vertices = d.groupVertices[size_t(g)];
        const auto& indices = d.groupIndices[size_t(g)];
        glBindBuffer(GL_ARRAY_BUFFER, groupVertices_[g]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(WorldVertex)), vertices.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, groupIndices_[g]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    }
    // meshLights_ is filled only when lighting is on. DrawWorld reads it only under the same
    // condition, one LightSet per mesh index.
    if (config_.lit)
        for (int m = 0; m < kMeshes; ++m) meshLights_.push_back(game.LightsForBox(d.meshBoxes[size_t(m)].data()));
    // By texture, then by buffer: on the software rasteriser every change of texture stores the
    // whole fragment state anew, a change of buffer does not.
    for (int t = 0; t < kTextures; ++t)
        for (int m = t; m < kMeshes; m += kTextures) worldOrder_.push_back(m);
}

void RawFrame::SetUpCharacters(const GameScene& game, const gfx::Material& material, const float global[3],
                               bool normalize) {
    const SceneData& d = FrameSceneData();
    for (const SkinVertex& v : d.skinVertices) {
        bind_.x.push_back(v.x), bind_.y.push_back(v.y), bind_.z.push_back(v.z);
        bind_.nx.push_back(v.nx), bind_.ny.push_back(v.ny), bind_.nz.push_back(v.nz);
        bind_.weight.push_back(v.weight);
    }
    // Whole blocks for the vertex work; the padding is worked on and never written out.
    const size_t padded = (d.skinVertices.size() + kLitBlock - 1) / kLitBlock * kLitBlock;
    for (std::vector<float>* v : {&bind_.x, &bind_.y, &bind_.z, &bind_.nx, &bind_.ny, &bind_.nz, &bind_.weight})
        v->resize(padded);
    std::vector<float> texCoords;
    std::vector<uint16_t> indices;
    for (int c = 0; c < kCharacters; ++c) {
        // Texture coordinates and indices are repeated once per character slot. Each copy's
        // indices are shifted by c × kSkinVertices, so all slots together must fit 16-bit indices.
        for (const SkinVertex& v : d.skinVertices) texCoords.insert(texCoords.end(), {v.u, v.v});
        for (uint16_t i : d.skinIndices) indices.push_back(uint16_t(i + c * kSkinVertices));
    }
    glGenBuffers(1, &skinTexCoords_);
    glBindBuffer(GL_ARRAY_BUFFER, skinTexCoords_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(texCoords.size() * 4), texCoords.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &skinIndices_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, skinIndices_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &skinStream_);
    glBindBuffer(GL_ARRAY_BUFFER, skinStream_);
    // The buffer holds 16 bytes per vertex for every slot: first all positions at 12 bytes each,
    // then all colours at 4 bytes each. DrawCharacters rewrites it every frame.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(kCharacters) * kSkinVertices * 16), nullptr, GL_STREAM_DRAW);
    // The lights as the game chose them for each character, met with the material in force; what
    // every vertex has unlit.
    litBase_[0] = material.Emissive.r + material.Ambient.r * global[0];
    litBase_[1] = material.Emissive.g + material.Ambient.g * global[1];
    litBase_[2] = material.Emissive.b + material.Ambient.b * global[2];
    // The vertex alpha is the material's diffuse alpha, as fixed-function lighting gives it.
    litAlpha_ = material.Diffuse.a;
    normalize_ = normalize;
    // One entry is pushed per model in list order. DrawCharacters walks the same list, so the
    // entry's position matches its c.
    for (ObjectListNode* n = g_Scene.characterModels->head; n; n = n->next) {
        const LightSet set = game.LightsForBox(static_cast<CharacterModel*>(n->object)->box);
        std::array<LitLight, 4> lit{};
        for (int i = 0; i < set.count; ++i) {
            const gfx::Light& l = set.lights[i];
            LitLight& out = lit[size_t(i)];
            // Every type other than directional is treated as a point light, with its position,
            // attenuation and range.
            out.point = l.Type != gfx::D3DLIGHT_DIRECTIONAL;
            if (out.point) {
                out.x = l.Position.x, out.y = l.Position.y, out.z = l.Position.z;
                out.a0 = l.Attenuation0, out.a1 = l.Attenuation1, out.a2 = l.Attenuation2, out.range = l.Range;
            } else {
                // The game's direction points away from the light, so it is negated and normalised
                // to give the direction towards the light that SkinAndLight expects.
                const Vec3 towards = Vec3Normalize({-l.Direction.x, -l.Direction.y, -l.Direction.z});
                out.x = towards.x, out.y = towards.y, out.z = towards.z;
            }
            // The diffuse colour is multiplied by the material here, so the vertex loop adds it
            // directly.
            out.r = l.Diffuse.r * material.Diffuse.r, out.g = l.Diffuse.g * material.Diffuse.g;
            out.b = l.Diffuse.b * material.Diffuse.b;
        }
        // Slots past set.count keep their defaults and are never read, because the count goes
        // along with them.
        characterLights_.push_back({lit, set.count});
    }
    // Only named here. DrawShadows gives it storage when it first has volumes to draw, and gives
    // it more whenever it needs more.
    glGenBuffers(1, &volumeStream_);
    // Clockwise on the screen, as the faces the culling keeps.
    const float quad[8] = {-1, 1, 1, 1, -1, -1, 1, -1};
    glGenBuffers(1, &overlayQuad_);
    glBindBuffer(GL_ARRAY_BUFFER, overlayQuad_);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
}

void RawFrame::SetUpPanes(bool mipmapped) {
    const SceneData& d = FrameSceneData();
    MakeSolidTextures(paneTextures_, kPaneTextures, PaneTextureColour, mipmapped);
    glGenBuffers(1, &paneVertices_);
    glBindBuffer(GL_ARRAY_BUFFER, paneVertices_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(d.paneVertices.size() * sizeof(PaneVertex)), d.paneVertices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &paneIndices_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, paneIndices_);
    // Refilled each frame with the triangles in the order they are drawn.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(d.paneIndices.size() * 2), nullptr, GL_STREAM_DRAW);
    // paneSorted_ has one slot per index. paneOrder_ and paneDistances_ have one slot per
    // triangle, one per centre.
    paneSorted_.resize(d.paneIndices.size());
    paneOrder_.resize(d.paneCentres.size());
    paneDistances_.resize(d.paneCentres.size());
}

void RawFrame::UseLights(const LightSet& set) {
    for (int i = 0; i < 4; ++i) {
        const GLenum light = GLenum(GL_LIGHT0 + i);
        // had is true only when the cache is valid and the slot held a light last call. Otherwise
        // every field of that slot is set again.
        const bool had = lightsKnown_ && i < lights_.count;
        if (i >= set.count) {
            // An unused slot is disabled only if it may still be on: it was lit last call, or its
            // state is unknown.
            if (had || !lightsKnown_) glDisable(light);
            continue;
        }
        // Only what differs from the light the slot holds: mostly the colour, which the game
        // fades with the distance of each box.
        const gfx::Light& l = set.lights[i];
        const gfx::Light* was = had ? &lights_.lights[i] : nullptr;
        // Compares the raw bytes of the two values, so any bit difference counts as a change.
        auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
        if (!was || !same(l.Diffuse, was->Diffuse)) glLightfv(light, GL_DIFFUSE, &l.Diffuse.r);
        if (!was || l.Type != was->Type || !same(l.Position, was->Position) || !same(l.Direction, was->Direction)) {
            if (l.Type == gfx::D3DLIGHT_DIRECTIONAL) {
                // Directional lights are sent with w = 0 and point lights with w = 1. OpenGL
                // transforms either by the modelview in force when the position is set.
                const float towards[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0};
                glLightfv(light, GL_POSITION, towards);
            } else {
                const float at[4] = {l.Position.x, l.Position.y, l.Position.z, 1};
                glLightfv(light, GL_POSITION, at);
            }
        }
        // Attenuation is sent only for non-directional lights, and again whenever the slot was
        // directional before.
        if (l.Type != gfx::D3DLIGHT_DIRECTIONAL &&
            (!was || was->Type == gfx::D3DLIGHT_DIRECTIONAL || l.Attenuation0 != was->Attenuation0 ||
             l.Attenuation1 != was->Attenuation1 || l.Attenuation2 != was->Attenuation2)) {
            glLightf(light, GL_CONSTANT_ATTENUATION, l.Attenuation0);
            glLightf(light, GL_LINEAR_ATTENUATION, l.Attenuation1);
            glLightf(light, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
        }
        // A slot that held no light is switched on only once all its parameters are set.
        if (!had) glEnable(light);
    }
    // The new set becomes the cache that the next call compares against.
    lights_ = set;
    lightsKnown_ = true;
}

void RawFrame::Frame(std::vector<uint32_t>* picture) {
    window_.MakeCurrent();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The game's projection with its depth range made OpenGL's and its pixel centres, which lie
    // half a pixel from OpenGL's, kept.
    Mat4 adjust = Mat4Identity();
    // With row vectors, z' = 2z - w maps the game's depth 0..1 to OpenGL's -1..1: depth 0 becomes
    // -1 and depth 1 stays 1.
    adjust.m[2][2] = 2.0f, adjust.m[3][2] = -1.0f;
    // The shift is x + w/W and y - w/H. One pixel spans 2/W of normalised width, so this is half a
    // pixel; at W = 640 it is 1/640. The y shift is negative because OpenGL's y points up.
    adjust.m[3][0] = 1.0f / float(kFrameWidth), adjust.m[3][1] = -1.0f / float(kFrameHeight);
    const Mat4 projection = Mat4Mul(g_Scene.camera->projection, adjust);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(&projection.m[0][0]);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&g_Scene.camera->view.m[0][0]);
    // The lights' positions were taken under last frame's view.
    lightsKnown_ = false;
    if (config_.world) DrawWorld();
    // Shadows come after the world so the volumes are tested against its depth, and before the
    // characters so the characters are not darkened. The panes come last because they blend over
    // everything.
    if (config_.characters && config_.shadows) DrawShadows();
    if (config_.characters) DrawCharacters();
    if (config_.panes) DrawPanes();
    if (picture) {
        picture->resize(size_t(kFrameWidth) * kFrameHeight);
        std::vector<uint32_t> rows(picture->size());
        // The read happens before the swap, while the back buffer still holds the frame.
        // glReadPixels returns rows bottom-up, and the loop flips them so row 0 is the top.
        glReadPixels(0, 0, GLsizei(kFrameWidth), GLsizei(kFrameHeight), GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
        for (uint32_t y = 0; y < kFrameHeight; ++y)
            std::memcpy(&(*picture)[size_t(y) * kFrameWidth], &rows[size_t(kFrameHeight - 1 - y) * kFrameWidth],
                        size_t(kFrameWidth) * 4);
    }
    window_.Swap();
    // Waits until the frame has finished, so its whole cost falls within the call.
    glFinish();
}

void RawFrame::DrawWorld() {
    const SceneData& d = FrameSceneData();
    const bool lit = config_.lit;
    // The stage modulates the texture by the vertex colour, which is white where nothing lights it.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, lit ? GL_MODULATE : GL_REPLACE);
    if (lit) glEnable(GL_LIGHTING);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    if (lit) glEnableClientState(GL_NORMAL_ARRAY);
    // -1 forces the first visible mesh to bind both its group and its texture.
    int texture = -1, group = -1;
    for (int m : worldOrder_) {
        // Meshes outside the view are skipped before any state change is made for them.
        if (!Visible(d.meshBoxes[size_t(m)].data())) continue;
        const int g = SceneData::Group(m);
        // The vertex pointers are set again only when the group changes, because each pointer is
        // tied to the buffer bound when it is set.
        if (g != group) {
            group = g;
            glBindBuffer(GL_ARRAY_BUFFER, groupVertices_[g]);
            glVertexPointer(3, GL_FLOAT, sizeof(WorldVertex), At(offsetof(WorldVertex, x)));
            glTexCoordPointer(2, GL_FLOAT, sizeof(WorldVertex), At(offsetof(WorldVertex, u)));
            if (lit) glNormalPointer(GL_FLOAT, sizeof(WorldVertex), At(offsetof(WorldVertex, nx)));
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, groupIndices_[g]);
        }
        if (m % kTextures != texture) {
            texture = m % kTextures;
            glBindTexture(GL_TEXTURE_2D, textures_[texture]);
        }
        if (lit) UseLights(meshLights_[size_t(m)]);
        const GLuint first = SceneData::FirstVertex(m);
        // Vertex and index positions are counted within the group's buffers. The index offset is
        // in bytes, two per 16-bit index.
        glDrawRangeElements(GL_TRIANGLES, first, first + kMeshVertices - 1, kMeshIndices, GL_UNSIGNED_SHORT,
                            At(SceneData::FirstIndex(m) * 2));
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (lit) {
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisable(GL_LIGHTING);
    }
}

void RawFrame::DrawPanes() {
    const SceneData& d = FrameSceneData();
    // Farthest first by the squared distance of each triangle's centre from the eye.
    const Vec3 eye = g_Scene.camera->eye;
    // Squared distances sort the same way as real distances, so no square root is taken.
    for (size_t t = 0; t < d.paneCentres.size(); ++t) {
        const Vec3 v = Vec3Sub(d.paneCentres[t], eye);
        paneDistances_[t] = Vec3Dot(v, v);
        paneOrder_[t] = uint32_t(t);
    }
    // std::sort is not stable, so triangles at equal distance may come out in any order.
    std::sort(paneOrder_.begin(), paneOrder_.end(),
              [&](uint32_t a, uint32_t b) { return paneDistances_[a] > paneDistances_[b]; });
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The panes are still depth-tested against the world but write no depth, so one pane never
    // hides another behind it.
    glDepthMask(GL_FALSE);
    glBindBuffer(GL_ARRAY_BUFFER, paneVertices_);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(PaneVertex), At(offsetof(PaneVertex, x)));
    glTexCoordPointer(2, GL_FLOAT, sizeof(PaneVertex), At(offsetof(PaneVertex, u)));
    // The sorted triangles go out in one streamed index buffer, drawn in runs of one texture.
    for (size_t k = 0; k < paneOrder_.size(); ++k)
        std::copy_n(d.paneIndices.begin() + std::ptrdiff_t(paneOrder_[k]) * 3, 3, paneSorted_.begin() + std::ptrdiff_t(k) * 3);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, paneIndices_);
    // Orphaned first, so the frame never waits on the last one's draws.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(paneSorted_.size() * 2), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(paneSorted_.size() * 2), paneSorted_.data());
    const GLuint last = GLuint(d.paneVertices.size() - 1);
    for (size_t k = 0; k < paneOrder_.size();) {
        // A pane is kPaneTriangles consecutive triangles, and its texture comes from the pane.
        // Equal textures next to each other in the sorted order share one draw, so A, A, B, A
        // takes three draws.
        const int texture = SceneData::PaneTexture(int(paneOrder_[k] / kPaneTriangles));
        size_t end = k + 1;
        while (end < paneOrder_.size() && SceneData::PaneTexture(int(paneOrder_[end] / kPaneTriangles)) == texture) ++end;
        glBindTexture(GL_TEXTURE_2D, paneTextures_[texture]);
        // The offset is k triangles times 3 indices times 2 bytes.
        glDrawRangeElements(GL_TRIANGLES, 0, last, GLsizei((end - k) * 3), GL_UNSIGNED_SHORT, At(k * 6));
        k = end;
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void RawFrame::DrawCharacters() {
    // colourStart is where the colours begin, past 12 bytes of position for every vertex of every
    // slot.
    const size_t vertices = size_t(kCharacters) * kSkinVertices, colourStart = vertices * 12;
    glBindBuffer(GL_ARRAY_BUFFER, skinStream_);
    // Invalidating the whole buffer lets the driver hand back fresh storage instead of waiting for
    // last frame's draws. If mapping fails, nothing is drawn this frame.
    auto* out = static_cast<uint8_t*>(glMapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(vertices * 16),
                                                       GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
    if (!out) return;
    auto* positions = reinterpret_cast<float*>(out);
    auto* colours = reinterpret_cast<uint32_t*>(out + colourStart);
    // A bit per character, so kCharacters must not exceed 32.
    uint32_t visible = 0;  // a bit per character
    int c = 0;
    for (ObjectListNode* n = g_Scene.characterModels->head; n && c < kCharacters; n = n->next, ++c) {
        auto* model = static_cast<CharacterModel*>(n->object);
        // A character is skipped when it has fewer than two skin matrices, is out of view, or has
        // no light record. Its slot stays unwritten, and its bit stays clear so it is not drawn.
        if (model->skinMatrices.size() < 2 || !Visible(model->box) || size_t(c) >= characterLights_.size()) continue;
        const size_t first = size_t(c) * kSkinVertices;
        // Every character is skinned from the same bind pose, with its own two matrices and
        // lights. The results go into its own slot.
        SkinAndLight(bind_.x.data(), bind_.y.data(), bind_.z.data(), bind_.nx.data(), bind_.ny.data(), bind_.nz.data(),
                     bind_.weight.data(), size_t(kSkinVertices), model->skinMatrices[0], model->skinMatrices[1],
                     characterLights_[size_t(c)].lights.data(), characterLights_[size_t(c)].count, litBase_, litAlpha_, normalize_,
                     positions + 3 * first, colours + first);
        visible |= 1u << c;
    }
    // The buffer must be unmapped before the draws read it.
    glUnmapBuffer(GL_ARRAY_BUFFER);
    // The texture is multiplied by the precomputed vertex colours. GL_LIGHTING is off here, so
    // OpenGL does no lighting of its own.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, textures_[kCharacterTexture]);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, At(0));
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, At(colourStart));
    // The position and colour pointers keep the stream buffer bound when they were set. Only the
    // texture coordinates come from this second buffer.
    glBindBuffer(GL_ARRAY_BUFFER, skinTexCoords_);
    glTexCoordPointer(2, GL_FLOAT, 0, At(0));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, skinIndices_);
    const GLsizei count = GLsizei(FrameSceneData().skinIndices.size());
    for (c = 0; c < kCharacters; ++c) {
        if (!(visible & (1u << c))) continue;
        const GLuint first = GLuint(c * kSkinVertices);
        // Each slot draws its own copy of the indices, which already point into that slot's
        // vertices.
        glDrawRangeElements(GL_TRIANGLES, first, first + kSkinVertices - 1, count, GL_UNSIGNED_SHORT,
                            At(size_t(c) * size_t(count) * 2));
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void RawFrame::DrawShadows() {
    // Which characters cast, as the game decides it, and their volumes in one buffer.
    const Vec3 eye = g_Scene.camera->eye;
    size_t total = 0;
    std::array<const ModelLoader*, kCharacters> casting{};
    int c = 0;
    for (ObjectListNode* n = g_Scene.characterModels->head; n && c < kCharacters; n = n->next, ++c) {
        auto* model = static_cast<CharacterModel*>(n->object);
        const ModelLoader* s = model->shadow;
        // A character casts only with a shadow of at least one triangle, full alpha, not
        // invisible, in view, and closer to the eye than SHADOW_CAST_RANGE.
        if (!s || s->volumeCount < 3 || model->alpha != 255 || model->invisible || !Visible(model->box) ||
            Vec3Length(Vec3Sub(model->position, eye)) >= SHADOW_CAST_RANGE)
            continue;
        casting[size_t(c)] = s;
        total += s->volumeCount;
    }
    glDisable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_STENCIL_TEST);
    if (total) {
        glBindBuffer(GL_ARRAY_BUFFER, volumeStream_);
        // The storage only ever grows, reallocated when a frame needs more than any frame before.
        // A smaller frame maps just the front of it.
        if (total > volumeCapacity_) {
            volumeCapacity_ = total;
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(total * sizeof(Vec3)), nullptr, GL_STREAM_DRAW);
        }
        auto* out = static_cast<Vec3*>(glMapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(total * sizeof(Vec3)),
                                                        GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
        // The volumes are copied in character order into one run of triangles. Null entries are
        // skipped, and so is every copy once mapping has failed.
        for (const ModelLoader* s : casting)
            if (s && out) out = std::copy_n(s->volume.data(), s->volumeCount, out);
        glUnmapBuffer(GL_ARRAY_BUFFER);
        glVertexPointer(3, GL_FLOAT, 0, At(0));
        glDepthMask(GL_FALSE);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glStencilFunc(GL_ALWAYS, 1, 0xFFFFFFFFu);
        // The counts wrap as the game's do, so the order of the volumes does not matter.
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR_WRAP);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(total));
        glCullFace(GL_FRONT);
        glStencilOp(GL_KEEP, GL_KEEP, GL_DECR_WRAP);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(total));
        glCullFace(GL_BACK);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
    }
    // The darkening quad over the whole window where the count is at least 1.
    glStencilFunc(GL_LEQUAL, 1, 0xFFFFFFFFu);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    // Identity matrices make the -1..1 quad cover the whole viewport. The depth test is off so the
    // world's depth does not clip it.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBindBuffer(GL_ARRAY_BUFFER, overlayQuad_);
    glVertexPointer(2, GL_FLOAT, 0, At(0));
    glColor4f(0, 0, 0, darkness_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Leaves the current colour white for later draws, and undoes the texture, blend, depth,
    // stencil and matrix changes made above.
    glColor4f(1, 1, 1, 1);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_TEXTURE_2D);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace benchsupport
