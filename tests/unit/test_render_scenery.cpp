// The fixed pieces' batches: the same lit triangles as the placed copies, split by region,
// with bounds that hold every copy.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/matrix.h"
#include "formats/a3f.h"
#include "platform/gl.h"
#include "render/model.h"
#include "render/scenery.h"
#include "test_render_feedback.h"
#include "test_render_support.h"

namespace {

// Checks that scenery batches built from several placed copies of one model look the same as
// drawing those copies one by one. Tent supplies the model, SetUp loads it and makes six
// placements, and Build hands them to Scenery through Begin and then Add. The tests compare the
// two ways of drawing through GL feedback, compare the bounds of batches and copies, and try
// inputs that must produce no batch. The batches are found through kindFirst and kindCount, which
// give a kind's range in the batch array.
constexpr const char* kFile = "scenery_test.a3f";

// A small lit tent: two triangles with normals of their own and a colour per vertex.
A3fFile Tent() {
    A3fFile file;
    file.flags = kA3fColour | kA3fNormal;
    for (int i = 0; i < 16; i += 5)
        file.placement[i] = 1;
    const float corners[6][3] = {{-1, 0, 0}, {1, 0, 0},     {0, 1, 0.5f},
                                 {1, 0, 0},  {0, 1, -0.5f}, {-1, 0, 0}};
    const float normals[2][3] = {{0, 0.4f, 0.9f}, {0.3f, 0.5f, -0.8f}};
    for (int i = 0; i < 6; ++i) {
        A3fVertex v;
        for (int k = 0; k < 3; ++k) {
            v.position[k] = corners[i][k];
            // Integer division gives vertices 0 to 2 the first normal and 3 to 5 the second.
            v.normal[k] = normals[i / 3][k];
        }
        // Red rises from 0.2 to 0.7 over the six vertices, so a mixed-up vertex changes the colour
        // fed back.
        v.colour[0] = 0.2f + 0.1f * static_cast<float>(i);
        file.vertices.push_back(v);
    }
    return file;
}

class SceneryTest : public ::testing::Test {
protected:
    Model model;
    Scenery scenery;
    std::vector<Matrix4> placements;

    void SetUp() override {
        REQUIRE_GL();
        glViewport(0, 0, 64, 64);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The view is as wide to each side as it is deep: at a depth of 30 it reaches from -30 to
        // 30. The copies must lie wholly inside, because feedback reports what is left after
        // clipping and the test counts two triangles per copy.
        glFrustum(-1, 1, -1, 1, 1, 200);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_CULL_FACE);
        // Lit, so that a normal placed wrongly changes the colours fed back.
        const float position[] = {-15, 20, -2.5f, 1};
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT1);
        const float white[] = {1, 1, 1, 1};
        // GL transforms a light's position by the modelview matrix at the time of this call, so
        // the identity has to be loaded before it.
        glLightfv(GL_LIGHT1, GL_POSITION, position);
        glLightfv(GL_LIGHT1, GL_DIFFUSE, white);
        // Without colour material, lighting would ignore the vertex colours and a wrong colour
        // would go unnoticed.
        glEnable(GL_COLOR_MATERIAL);
        char path[kPathCapacity];
        // Writing an empty file first creates the media folder, which the model file is then
        // written into.
        WriteMediaFile(kFile, {});
        ASSERT_TRUE(MakeMediaPath(path, kFile));
        ASSERT_TRUE(WriteA3fFile(path, Tent()));
        model.Load(kFile);
        ASSERT_EQ(model.loaded, 1);
        // Scaled, turned and tilted copies spread over the ground in front of the eye.
        for (int i = 0; i < 6; ++i) {
            Matrix4 m;
            // The scale s runs from 0.5 to 2.0 and differs per axis, so normals that were merely
            // rotated would be lit differently. The positions run from (-20, -2, -30) to (20, -2,
            // -75).
            const float s = 0.5f + 0.3f * static_cast<float>(i);
            MakeScaledEulerTransform(
                m, Vec3{s, 1.5f * s, 0.7f * s},
                Vec3{0.2f * static_cast<float>(i), 1.1f * static_cast<float>(i), 0.1f},
                Vec3{-20 + 8 * static_cast<float>(i), -2, -30 - 9 * static_cast<float>(i)});
            placements.push_back(m);
        }
    }
    void TearDown() override {
        if (!RenderTestContext())
            return;
        // The scenery and the model give up their GL objects here, while the shared context is
        // known to exist.
        scenery.Release();
        model.Release();
        const float black[] = {0, 0, 0, 1};
        glLightfv(GL_LIGHT1, GL_DIFFUSE, black); // GL's own default for this light
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT1);
        glDisable(GL_COLOR_MATERIAL);
        RemoveMediaFile(kFile);
    }
    // The area given to Begin spans the copies' positions, x from -20 to 20 and z from -75 to -30.
    // A failed ASSERT here leaves this helper but not the test that called it.
    void Build(int count) {
        ASSERT_TRUE(scenery.Begin(-20, -75, 20, -30));
        scenery.Add(SceneryKind::Huts, model, placements.data(), count);
    }
};

TEST_F(SceneryTest, BatchesFeedBackTheTrianglesAndLightOfEveryPlacedCopy) {
    Build(static_cast<int>(placements.size()));
    const int k = static_cast<int>(SceneryKind::Huts);
    // With a single region the comparison would not show that splitting the copies keeps them all.
    ASSERT_GT(scenery.kindCount[k], 1) << "copies across the village share one region";
    const auto copies = RecordFeedback([&] {
        for (const Matrix4& m : placements) {
            model.matrix = m;
            model.Draw();
        }
    });
    const auto batches = RecordFeedback([&] {
        // Drawing the copies left the last placement in the modelview matrix. Batch vertices
        // already stand at their placed positions, so they need the identity.
        glLoadIdentity();
        for (int b = scenery.kindFirst[k]; b < scenery.kindFirst[k] + scenery.kindCount[k]; ++b)
            scenery.DrawBatch(b);
    });
    ASSERT_EQ(copies.size(), 2 * placements.size());
    ASSERT_EQ(batches.size(), copies.size());
    // The batches go region by region: each copy's triangles are matched wherever they come.
    for (const FeedbackPrimitive& c : copies) {
        bool found = false;
        for (const FeedbackPrimitive& l : batches) {
            // A primitive carries its first vertex, so position and lit colour are compared there.
            // Positions may differ by a thousandth of a pixel and colours by 1.5 steps of 255,
            // which leaves room for rounding on the two paths.
            found =
                found || (std::fabs(c.x - l.x) < 1e-3f && std::fabs(c.y - l.y) < 1e-3f &&
                          std::fabs(c.r - l.r) < 1.5f / 255 && std::fabs(c.g - l.g) < 1.5f / 255 &&
                          std::fabs(c.b - l.b) < 1.5f / 255);
        }
        EXPECT_TRUE(found) << "no batch triangle at " << c.x << ", " << c.y << " lit " << c.r << " "
                           << c.g << " " << c.b;
    }
}

TEST_F(SceneryTest, EachBatchBoundsHoldItsCopiesAndEveryCopyIsInOneBatch) {
    // One copy far beyond the grid lands in an edge region instead of being lost.
    MakeTranslation(placements.back(), 500, 0, 500);
    Build(static_cast<int>(placements.size()));
    const int k = static_cast<int>(SceneryKind::Huts);
    // Counts pairs of a copy and a batch that holds it, so a copy held by none lowers the sum and
    // one held by two raises it.
    int held = 0;
    for (const Matrix4& m : placements) {
        Vec3 low, high;
        for (int corner = 0; corner < 8; ++corner) {
            // The three bits of corner choose the maximum or minimum per axis: corner 5 is binary
            // 101 and takes maximum x, minimum y and maximum z. A turned copy can have its
            // extremes at whichever corner, so all eight are transformed.
            const Vec3 c{(corner & 1) ? model.boundsMax.x : model.boundsMin.x,
                         (corner & 2) ? model.boundsMax.y : model.boundsMin.y,
                         (corner & 4) ? model.boundsMax.z : model.boundsMin.z};
            Vec3 w;
            TransformPoint(w, m, c);
            if (corner == 0)
                low = high = w;
            low = {std::fmin(low.x, w.x), std::fmin(low.y, w.y), std::fmin(low.z, w.z)};
            high = {std::fmax(high.x, w.x), std::fmax(high.y, w.y), std::fmax(high.z, w.z)};
        }
        for (int b = scenery.kindFirst[k]; b < scenery.kindFirst[k] + scenery.kindCount[k]; ++b) {
            const SceneryBatch& batch = scenery.batches[b];
            held += batch.low.x <= low.x && batch.low.y <= low.y && batch.low.z <= low.z &&
                            high.x <= batch.high.x && high.y <= batch.high.y &&
                            high.z <= batch.high.z
                        ? 1
                        : 0;
        }
    }
    EXPECT_EQ(held, static_cast<int>(placements.size()));
}

TEST_F(SceneryTest, NothingToBuildLeavesTheKindEmpty) {
    // This reference keeps the mesh alive while the cases replace the model's own, and lets it be
    // put back at the end.
    const auto mesh = model.mesh;
    const auto empty = std::make_shared<const Mesh>();
    struct Case {
        const char* what;
        int count;
        bool loaded;
        std::shared_ptr<const Mesh> mesh;
    } cases[] = {
        {"no copies", 0, true, mesh},
        {"a model without a mesh", 3, true, nullptr},
        {"a model without triangles", 3, true, empty},
        {"a model that did not load", 3, false, mesh},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(scenery.Begin(-20, -75, 20, -30));
        model.loaded = c.loaded ? 1 : 0;
        model.mesh = c.mesh;
        // Three placements are valid here, so the condition named in the case is what must stop
        // the batch from being made.
        scenery.Add(SceneryKind::Walls, model, placements.data(), c.count);
        EXPECT_EQ(scenery.kindCount[static_cast<int>(SceneryKind::Walls)], 0) << c.what;
        EXPECT_EQ(scenery.batchCount, 0) << c.what;
    }
    model.mesh = mesh;
    model.loaded = 1;
}

} // namespace
