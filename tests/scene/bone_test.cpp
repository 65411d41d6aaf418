// Bones: loading, the skeleton limit, cloning, posing with animations and blends, locks per subtree.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "scene/anim_controller.h"
#include "scene/animation.h"
#include "scene/bone.h"
#include "scene/character_model.h"
#include "shell/render_frame.h"
#include "datakit/buffer_block_writer.h"
#include "datakit/y3d_builder.h"

// Names of its own, apart from the sources built with it in one unit.
namespace bonetest {

using namespace datakit;

namespace {

constexpr float kS45 = 0.70710678f;
const Quat kTurnZ90{0, 0, kS45, kS45};

// Group 5: animation 0 turns the root and moves the chain; animation 1 only has a root track.
Animation g_chain;
Animation g_short;
// Only group 5 resolves, at indices 0 and 1. Any other group or index gives nullptr, so skeletons
// loaded with group 0 find no animations.
Animation* Lookup(int32_t group, int32_t index) {
    if (group != 5) return nullptr;
    if (index == 0) return &g_chain;
    if (index == 1) return &g_short;
    return nullptr;
}

Y3DBone Leaf(const char* name, Vec3 t) {
    Y3DBone b;
    b.name = name;
    b.parts.translation = t;
    return b;
}

void ExpectMatrix(const Mat4& m, const float (&e)[4][4], const char* what) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], e[r][c], 1e-5f) << what << " [" << r << "][" << c << "]";
}

class BoneTest : public ::testing::Test {
protected:
    // The lookup is installed before the animations are read. The chain animation gives A keys at
    // frames 0 and 3 (x from 2 to 6) and B a single key at (0, 3, 0).
    void SetUp() override {
        SetAnimationLookup(Lookup);
        ResetFrameStats();
        Y3DAnimation chain;
        chain.header.length = 10;
        chain.nodes = {AnimTrackObject("root", {Y3DKey{0, kTurnZ90, Vec3{50, 50, 50}}}),
                       AnimTrackObject("A", {Y3DKey{0, Quat{0, 0, 0, 1}, Vec3{2, 0, 0}},
                                             Y3DKey{3, Quat{0, 0, 0, 1}, Vec3{6, 0, 0}}}),
                       AnimTrackObject("B", {Y3DKey{0, Quat{0, 0, 0, 1}, Vec3{0, 3, 0}}})};
        std::vector<uint8_t> bytes = chain.Build();
        ASSERT_TRUE(g_chain.ReadBytes(bytes.data(), bytes.size()));
        Y3DAnimation shortAnim;
        shortAnim.header.length = 10;
        shortAnim.nodes = {AnimTrackObject("root", {Y3DKey{0, kTurnZ90, std::nullopt}})};
        bytes = shortAnim.Build();
        ASSERT_TRUE(g_short.ReadBytes(bytes.data(), bytes.size()));
    }
    // Bones are destroyed before the global controller list is cleared, so controller counts start
    // from zero in the next test.
    void TearDown() override {
        root.reset();
        SetAnimationLookup(nullptr);
        g_AnimControllers.Clear();
        ResetFrameStats();
    }

    // root -> A -> B, with rest translations that differ from the animation's.
    bool LoadChain() {
        Y3DBone b = Leaf("B", {0, 1, 0});
        Y3DBone a = Leaf("A", {1, 0, 0});
        a.children.push_back(b);
        Y3DBone r = Leaf("root", {9, 9, 9});
        r.children.push_back(a);
        return LoadSkeleton(r, 5);
    }
    bool LoadSkeleton(const Y3DBone& tree, uint32_t group) {
        // The counter starts at 0 and numbers bones in load order. CollectByIndex later shows
        // depth-first order: root, then A and its child, then B.
        auto f = EntryOf(BuildSkeletonRecords(tree, group));
        root = std::make_unique<Bone>();
        uint8_t counter = 0;
        return root->Load(f->Reader(), nullptr, &model, &counter);
    }
    // Posing is stamped with frameCounter, so a bone is posed again only after the counter moves
    // on.
    void NextFrame() { ++g_FrameStats.frameCounter; }
    Bone* A() { return &root->children[0]; }
    Bone* B() { return &root->children[0].children[0]; }

    CharacterModel model;
    std::unique_ptr<Bone> root;
};

}  // namespace

TEST_F(BoneTest, ThreeBoneChainAgainstHandComputedMatrices) {
    ASSERT_TRUE(LoadChain());
    model.poseMatrix = Mat4Translation(5, 0, 0);
    // Plays animation 0 with no blend, at 30 frames per second, through the whole subtree.
    root->PlayAnimation(0, 0, 30.0f, true);
    NextFrame();
    root->UpdatePose(true);
    // The root's quarter turn about z maps x to -y and y to x (the file's convention).
    const float rootWorld[4][4] = {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {5, 0, 0, 1}};
    const float aWorld[4][4] = {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {5, -2, 0, 1}};
    const float bWorld[4][4] = {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {8, -2, 0, 1}};
    ExpectMatrix(root->worldMatrix, rootWorld, "root");
    ExpectMatrix(A()->worldMatrix, aWorld, "A");
    ExpectMatrix(B()->worldMatrix, bWorld, "B");
    // Accumulated rotation from the root.
    EXPECT_NEAR(B()->poseParts.rotation.z, kS45, 1e-5f);

    // A's keys sit on frames 0 and 3: it holds 2 until frame 2, then moves towards 6.
    g_AnimControllers.AdvanceAll(75);   // frame 2.25: a quarter of the way
    NextFrame();
    root->UpdatePose(true);
    EXPECT_NEAR(A()->localPosition.x, 3.0f, 1e-5f);
    EXPECT_NEAR(A()->worldMatrix.m[3][1], -3.0f, 1e-5f);
}

TEST_F(BoneTest, BlendMovesAShareOfTheWayEachFrame) {
    ASSERT_TRUE(LoadChain());
    NextFrame();
    root->UpdatePose(true);   // rest: A at (1, 0, 0), root unturned
    // A blend of 300 means each AdvanceAll(100) below covers a third of it.
    root->PlayAnimation(0, 300, 30.0f, true);
    // After 100 of 300, A is one third of the way from its rest x of 1 to the animated 2.
    const float expectedX[] = {1.0f + (2.0f - 1.0f) / 3.0f, 0.0f};
    g_AnimControllers.AdvanceAll(100);
    NextFrame();
    root->UpdatePose(true);
    EXPECT_NEAR(A()->localPosition.x, expectedX[0], 1e-5f);
    // s = 1/3 of a 90-degree slerp from identity: a 30-degree turn about z.
    EXPECT_NEAR(root->localRotation.z, std::sin(15.0f * 3.14159265f / 180.0f), 1e-5f);
    EXPECT_NEAR(root->localRotation.w, std::cos(15.0f * 3.14159265f / 180.0f), 1e-5f);

    g_AnimControllers.AdvanceAll(100);
    NextFrame();
    root->UpdatePose(true);
    // s = 1/2 of the rest of the way.
    EXPECT_NEAR(A()->localPosition.x, (expectedX[0] + 2.0f) / 2.0f, 1e-5f);
    EXPECT_NEAR(root->localRotation.z, std::sin(30.0f * 3.14159265f / 180.0f), 1e-5f);

    g_AnimControllers.AdvanceAll(100);   // ends the blend: time reaches frame 3
    EXPECT_EQ(A()->controller->state, ANIM_STATE_PLAYING);
    NextFrame();
    root->UpdatePose(true);
    EXPECT_NEAR(A()->localPosition.x, 6.0f, 1e-5f);
    EXPECT_NEAR(root->localRotation.z, kS45, 1e-5f);
}

// Bone indices here are 0 root, 1 A, 2 A1 and 3 B. Locking A after starting animation 1 keeps A
// and A1 on it when animation 0 is played from the root.
TEST_F(BoneTest, LockedSubtreeKeepsItsAnimation) {
    Y3DBone a = Leaf("A", {});
    a.children.push_back(Leaf("A1", {}));
    Y3DBone r = Leaf("root", {});
    r.children = {a, Leaf("B", {})};
    ASSERT_TRUE(LoadSkeleton(r, 5));
    root->PlayAnimation(1, 0, 30.0f, true);
    Bone* table[4] = {};
    root->CollectByIndex(table);
    EXPECT_TRUE(table[1]->SetLocked(true, false));
    root->PlayAnimation(0, 0, 30.0f, true);
    EXPECT_EQ(table[0]->controller->animIndex, 0);
    EXPECT_EQ(table[1]->controller->animIndex, 1);
    EXPECT_EQ(table[2]->controller->animIndex, 1);   // below a locked bone
    EXPECT_EQ(table[3]->controller->animIndex, 0);
    root->SetSpeed(10.0f, true);
    // SetSpeed from the root also leaves the locked subtree alone: A1 keeps its rate of 30.
    EXPECT_EQ(table[2]->controller->rate, 30.0f);
    // Unlocking recursively from the root clears the lock on every bone, including A1.
    root->SetLocked(false, true);
    EXPECT_EQ(table[2]->locked, 0);
}

TEST_F(BoneTest, CloneMakesFreshControllers) {
    ASSERT_TRUE(LoadChain());
    root->PlayAnimation(0, 0, 30.0f, true);
    CharacterModel other;
    Bone copy;
    ASSERT_TRUE(copy.Clone(root.get(), nullptr, &other));
    // Six controllers: three from the original chain and three new ones for the clone.
    EXPECT_EQ(g_AnimControllers.Count(), 6);
    ASSERT_EQ(copy.childCount, 1);
    EXPECT_EQ(copy.children[0].children[0].name, "B");
    EXPECT_EQ(copy.children[0].children[0].index, 2);
    EXPECT_EQ(copy.children[0].children[0].owner, &other);
    EXPECT_EQ(copy.children[0].parent, &copy);
    // The clone's controllers start with animIndex -1 (no animation) instead of copying the
    // original's state.
    EXPECT_EQ(copy.children[0].controller->animIndex, -1);
    EXPECT_NE(copy.children[0].controller, A()->controller);
    copy.Release();
    copy.Release();   // again: nothing left to free
    // Only the original's three controllers remain after the clone is released.
    EXPECT_EQ(g_AnimControllers.Count(), 3);
}

TEST_F(BoneTest, MissingTrackKeepsRest) {
    ASSERT_TRUE(LoadChain());
    root->PlayAnimation(1, 0, 30.0f, true);   // only the root has a track
    NextFrame();
    root->UpdatePose(true);
    // A and B have no tracks in animation 1, so they keep their rest translations of 1.
    EXPECT_NEAR(A()->localPosition.x, 1.0f, 1e-6f);
    EXPECT_NEAR(B()->localPosition.y, 1.0f, 1e-6f);
    EXPECT_NEAR(root->localRotation.z, kS45, 1e-6f);
}

TEST_F(BoneTest, WorldPositionPosesTheChainOncePerFrame) {
    ASSERT_TRUE(LoadChain());
    model.poseMatrix = Mat4Translation(5, 0, 0);
    NextFrame();
    Vec3 first{}, second{};
    // GetWorldPosition poses the chain itself, stamping the root with the current frame.
    B()->GetWorldPosition(&first);
    EXPECT_EQ(root->poseStamp, g_FrameStats.frameCounter);
    root->PlayAnimation(0, 0, 30.0f, true);
    B()->GetWorldPosition(&second);   // same frame: no new pose
    EXPECT_EQ(first.x, second.x);
    EXPECT_EQ(first.y, second.y);
    NextFrame();
    B()->GetWorldPosition(&second);
    // Once the frame moves on, the newly played animation shows: B at (8, -2), as in the matrix
    // test.
    EXPECT_NEAR(second.x, 8.0f, 1e-5f);
    EXPECT_NEAR(second.y, -2.0f, 1e-5f);
}

TEST_F(BoneTest, PoseFlags) {
    ASSERT_TRUE(LoadChain());
    root->PlayAnimation(0, 0, 30.0f, true);
    // The skip flag is cleared by the next pose, but that bone and everything below it stay
    // unposed, with stamps still 0.
    A()->poseFlags = BONE_SKIP_NEXT_POSE;
    NextFrame();
    root->UpdatePose(true);
    EXPECT_EQ(A()->poseFlags, 0);
    EXPECT_EQ(A()->poseStamp, 0u);
    EXPECT_EQ(B()->poseStamp, 0u);   // no descent past a skipped bone

    NextFrame();
    root->UpdatePose(true);
    EXPECT_EQ(B()->poseStamp, g_FrameStats.frameCounter);
    A()->poseFlags = BONE_STOP_DESCENT;
    B()->poseFlags = BONE_SKIP_NEXT_POSE;
    root->UpdatePose(true);   // A is already posed this frame: it passes nothing on
    EXPECT_EQ(B()->poseFlags, BONE_SKIP_NEXT_POSE);
    B()->poseFlags = 0;
    NextFrame();
    A()->poseFlags = BONE_STOP_DESCENT;
    // A is posed (clearing its flags) before the descent test, so the descent continues.
    root->UpdatePose(true);
    EXPECT_EQ(B()->poseStamp, g_FrameStats.frameCounter);
}

TEST_F(BoneTest, SpeedAndFramePerSubtree) {
    Y3DBone a = Leaf("A", {});
    a.children.push_back(Leaf("A1", {}));
    Y3DBone r = Leaf("root", {});
    r.children = {a, Leaf("B", {})};
    ASSERT_TRUE(LoadSkeleton(r, 5));
    Bone* table[4] = {};
    root->CollectByIndex(table);
    root->PlayAnimation(0, 0, 30.0f, true);
    // A's new rate of 60 reaches A1 as well, so after 100 ms those two are at frame 6 and the root
    // and B are at 3.
    table[1]->SetSpeed(60.0f, true);
    g_AnimControllers.AdvanceAll(100);
    const float times[] = {3, 6, 6, 3};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(table[i]->controller->time, times[i], 1e-5f) << i;
    // Setting the frame sets time and prevTime together, so PassedFrame reports no crossing.
    // Without recursion A1 keeps its 6.
    table[1]->SetFrame(2.0f, false);
    EXPECT_EQ(table[1]->controller->time, 2.0f);
    EXPECT_EQ(table[1]->controller->prevTime, 2.0f);
    EXPECT_FALSE(table[1]->controller->PassedFrame(2.0f));
    EXPECT_NEAR(table[2]->controller->time, 6.0f, 1e-5f);
}

TEST_F(BoneTest, BadSkeletonsAreRefused) {
    Y3DBone r = Leaf("root", {});
    r.children = {Leaf("A", {}), Leaf("B", {})};
    std::vector<uint8_t> bytes = BuildSkeletonRecords(r, 0);

    struct Case {
        const char* what;
        size_t cut;        // bytes cut off the end
        size_t typeAt;     // object whose type is changed, or SIZE_MAX
    } cases[] = {{"last child cut short", 10, SIZE_MAX},
                 {"child of another type", 0, 2},
                 {"root of another type", 0, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> b = bytes;
        // Records sit at a stride of Y3D_RECORD_SIZE + Y3D_NODE_HEADER_SIZE, and the test changes
        // byte 256 of the chosen record.
        if (c.typeAt != SIZE_MAX) b[c.typeAt * (Y3D_RECORD_SIZE + Y3D_NODE_HEADER_SIZE) + 256] = 0x01;
        b.resize(b.size() - c.cut);
        auto f = EntryOf(b);
        Bone bone;
        uint8_t counter = 0;
        EXPECT_FALSE(bone.Load(f->Reader(), nullptr, &model, &counter)) << c.what;
        // A refused load leaves no children and no controller, and the global controller count
        // returns to 0, so partial loads are undone.
        EXPECT_EQ(bone.childCount, 0) << c.what;
        EXPECT_EQ(bone.controller, nullptr) << c.what;
        EXPECT_EQ(g_AnimControllers.Count(), 0) << c.what;
    }
}

TEST_F(BoneTest, AtMost255Bones) {
    // 255 bones load with one controller each. 256 are refused, and no controllers are left
    // behind.
    for (int count : {255, 256}) {
        Y3DBone r = Leaf("root", {});
        Y3DBone* tail = &r;
        // A chain, so that the child count byte never overflows.
        for (int i = 1; i < count; ++i) {
            tail->children.push_back(Leaf("b", {}));
            tail = &tail->children[0];
        }
        EXPECT_EQ(LoadSkeleton(r, 0), count == 255) << count;
        EXPECT_EQ(g_AnimControllers.Count(), count == 255 ? 255 : 0) << count;
        // Frees the skeleton before the next count so that the controller totals are counted
        // separately.
        root.reset();
    }
}

}  // namespace bonetest
