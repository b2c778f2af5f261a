// Models: loading into a vertex array, bounds, copies, drawing and release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/media.h"
#include "formats/bmp.h"
#include "platform/gl.h"
#include "render/model.h"
#include "render/texture.h"
#include "test_render_support.h"

namespace {

// Builds small models in memory, writes them out as files, loads them back through Model and
// checks the fields, the GL objects and the pixels that result. Triangles turns a list of
// positions into a file with an identity placement, and Cover uses it for one large triangle.
// Tests adjust flags, colours or texture names before LoadFile writes and loads the file, while
// LoadBytes takes raw bytes so that broken files can be tried. The drawing tests depend on the GL
// state set in SetUp, call Clear before Draw and then read the middle pixel back.
A3fFile Triangles(std::vector<std::vector<float>> positions, uint32_t flags = 0) {
    A3fFile file;
    file.flags = flags;
    // Steps of 5 reach 0, 5, 10 and 15, the diagonal of a 4 x 4 matrix, so the placement starts as
    // the identity.
    for (int i = 0; i < 16; i += 5)
        file.placement[i] = 1;
    for (const auto& p : positions) {
        A3fVertex v;
        v.position[0] = p[0];
        v.position[1] = p[1];
        v.position[2] = p[2];
        file.vertices.push_back(v);
    }
    return file;
}

// One triangle that covers the whole viewport at z = 0.
A3fFile Cover(uint32_t flags = 0) {
    // The long edge runs from (3, -1) to (-1, 3) and passes through (1, 1), so the square from -1
    // to 1 lies inside the triangle.
    return Triangles({{-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}}, flags);
}

class ModelTest : public ::testing::Test {
protected:
    // The context is shared by the whole run, so state left by an earlier test has to be set again
    // here. With both matrices at identity, vertex positions are already clip coordinates, which
    // is what lets Cover fill the viewport.
    void SetUp() override {
        REQUIRE_GL();
        ResetTextureCache(true);
        glViewport(0, 0, 64, 64);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glEnable(GL_TEXTURE_2D);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    void TearDown() override {
        // TearDown runs after a skipped SetUp too, and without a context there are no GL calls to
        // make and no files to remove.
        if (!RenderTestContext())
            return;
        ReleaseTextures();
        RemoveMediaFile("model_test.a3f");
        RemoveMediaFile("model_tex.bmp");
    }

    // Each call overwrites the same file, so a test may hold several models at once but just the
    // last one's file. The checks are EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    Model LoadFile(const A3fFile& file) {
        EXPECT_TRUE(WriteA3fFile(MediaPath("model_test.a3f").c_str(), file));
        Model model;
        model.Load("model_test.a3f");
        return model;
    }
    Model LoadBytes(const std::vector<uint8_t>& bytes) {
        EXPECT_TRUE(WriteMediaFile("model_test.a3f", bytes));
        Model model;
        model.Load("model_test.a3f");
        return model;
    }
    static std::string MediaPath(const char* name) {
        char path[kPathCapacity];
        EXPECT_TRUE(MakeMediaPath(path, name));
        // This also empties a file of that name, so the path must be fetched before the real
        // contents are written. LoadFile does so by passing it as an argument to the write.
        WriteMediaFile(name, {}); // makes the folder
        return path;
    }
    // Packs the colour as 0xRRGGBB and drops alpha: bytes 0, 255, 0 give 0x00FF00.
    static uint32_t CentrePixel() {
        uint8_t p[4] = {};
        glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    static void Clear() {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Top row red, bottom row blue.
    static void WriteRedOverBlue() {
        RgbImage image;
        image.width = 1;
        image.height = 2;
        image.rgb = {255, 0, 0, 0, 0, 255};
        ASSERT_TRUE(WriteMediaFile("model_tex.bmp", EncodeBmp24(image)));
    }
};

TEST_F(ModelTest, BoundsRadiusAndPlacementFromTheFile) {
    A3fFile file = Triangles({{-2, 0, 1}, {3, 1, -4}, {0, 0.5f, 0}});
    // Elements 12 to 14 hold the translation. It must reach position and matrix but not the
    // bounds, which stay in the model's own space: the largest x is 3, not 3 + 5.
    file.placement[12] = 5;
    file.placement[13] = 6;
    file.placement[14] = 7;
    Model model = LoadFile(file);
    ASSERT_EQ(model.loaded, 1);
    EXPECT_EQ(model.VertexCount(), 3);
    EXPECT_EQ(model.boundsMin.x, -2);
    EXPECT_EQ(model.boundsMin.y, 0);
    EXPECT_EQ(model.boundsMin.z, -4);
    EXPECT_EQ(model.boundsMax.x, 3);
    EXPECT_EQ(model.boundsMax.y, 1);
    EXPECT_EQ(model.boundsMax.z, 1);
    // Measured on the ground plane from the corners of the bounds, as 4 + 16 = 20. The vertex (3,
    // 1, -4) would give 9 + 16 = 25, so the value is not the reach of the farthest vertex.
    EXPECT_EQ(model.radiusSq, 20); // from (-2, -4), not 10 from (3, 1)
    EXPECT_EQ(model.position.x, 5);
    EXPECT_EQ(model.position.z, 7);
    EXPECT_EQ(model.matrix[13], 6);
    EXPECT_EQ(model.matrix[0], 1);
    EXPECT_FALSE(model.blend);
    EXPECT_EQ(model.texture, 0u);
}

TEST_F(ModelTest, RunningBoundsStartAtPlusMinus1000) {
    Model far = LoadFile(Triangles({{1500, 0, 0}, {1500, 0, 0}, {1500, 0, 0}}));
    // The minimum starts at 1000 and 1500 does not lower it, so it stays there although no vertex
    // has that x.
    EXPECT_EQ(far.boundsMin.x, 1000);
    EXPECT_EQ(far.boundsMax.x, 1500);

    Model empty = LoadFile(Triangles({}));
    ASSERT_EQ(empty.loaded, 1);
    EXPECT_EQ(empty.VertexCount(), 0);
    EXPECT_EQ(empty.boundsMin.y, 1000);
    EXPECT_EQ(empty.boundsMax.y, -1000);
    // With no vertices the starting bounds remain, and 1000 * 1000 + 1000 * 1000 gives this value.
    EXPECT_EQ(empty.radiusSq, 2000000);
}

TEST_F(ModelTest, DamagedFilesLeaveTheModelEmptyAndNoMesh) {
    std::vector<uint8_t> whole = EncodeA3f(Cover(7));
    std::vector<uint8_t> overClaim = whole;
    // The file holds the vertices of one triangle, so a count of 255 asks for 765 vertices and
    // runs past its end.
    overClaim[68] = 0xFF; // triangle count 255
    const std::vector<uint8_t> files[] = {
        {whole.begin(), whole.begin() + 100}, // inside the vertices
        {whole.begin(), whole.end() - 1},     // one byte of the trailer missing
        overClaim,
        {},
    };
    for (const auto& bytes : files) {
        Model model = LoadBytes(bytes);
        EXPECT_EQ(model.loaded, 0) << bytes.size();
        EXPECT_EQ(model.mesh, nullptr) << bytes.size();
        EXPECT_EQ(model.radiusSq, 0);
    }
    Model missing;
    missing.Load("no_such_model.a3f");
    EXPECT_EQ(missing.loaded, 0);
}

TEST_F(ModelTest, TextureNamesFromTheFile) {
    WriteRedOverBlue();
    const struct {
        const char* name;
        int alphaMode;
        bool expectTexture;
    } cases[] = {
        {"model_tex.bmp", 0, true},
        {"", 2, false}, // no name: no texture, but blending is on
        {"../model_tex.bmp", 0, false},
        {"media/model_tex.bmp", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        A3fFile file = Cover();
        file.textureName = c.name;
        file.alphaMode = c.alphaMode;
        Model model = LoadFile(file);
        EXPECT_EQ(model.loaded, 1);
        // Blending follows the alpha mode alone, and a refused texture name does not stop the
        // model from loading.
        EXPECT_EQ(model.blend, c.alphaMode != 0);
        EXPECT_EQ(model.alphaMode, c.alphaMode);
        EXPECT_EQ(model.texture != 0, c.expectTexture);
    }
}

TEST_F(ModelTest, DrawShowsVertexColoursAndOnlyWhenLoaded) {
    A3fFile file = Cover(kA3fColour);
    for (A3fVertex& v : file.vertices) {
        v.colour[0] = 0;
        v.colour[1] = 1;
        v.colour[2] = 0;
    }
    Model model = LoadFile(file);
    Clear();
    model.Draw();
    EXPECT_EQ(CentrePixel(), 0x00FF00u);
    // The arrays are the model's only while it draws.
    for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY})
        EXPECT_FALSE(glIsEnabled(array)) << array;

    // A file without colours is white, whatever was drawn before it.
    Model plain = LoadFile(Cover());
    Clear();
    // The coloured model goes first on purpose: GL leaves the current colour undefined after
    // drawing from a colour array, so the plain model has to set its own white.
    model.Draw();
    plain.Draw();
    EXPECT_EQ(CentrePixel(), 0xFFFFFFu);

    // Moved out of view: the placement is loaded, not multiplied.
    glTranslatef(0, 0, 0.5f);
    // Adding 5 moves the triangle's x range from -1..3 to 4..8, outside the visible -1..1.
    model.matrix[12] = 5;
    Clear();
    model.Draw();
    EXPECT_EQ(CentrePixel(), 0u);
    float current[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, current);
    EXPECT_EQ(current[12], 5);
    // Multiplying onto the current matrix would have kept the 0.5 from glTranslatef here.
    EXPECT_EQ(current[14], 0);

    // An empty Model issues nothing: the matrix stays as it was.
    Model empty;
    // The model gets a matrix, blending and a real mesh, so that loaded is what holds Draw back. A
    // matrix of 9 instead of 5 below would show that it went ahead.
    empty.matrix[12] = 9;
    empty.blend = true;
    empty.mesh = model.mesh;
    empty.Draw();
    glGetFloatv(GL_MODELVIEW_MATRIX, current);
    EXPECT_EQ(current[12], 5);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ModelTest, TextureRowZeroIsThePicturesTopRow) {
    WriteRedOverBlue();
    // In a picture of two rows the texel centres lie at 0.25 and 0.75. Sampling exactly there
    // keeps linear filtering from mixing red with blue.
    for (auto [t, expected] : {std::pair{0.25f, 0xFF0000u}, {0.75f, 0x0000FFu}}) {
        A3fFile file = Cover(kA3fTexCoord);
        for (A3fVertex& v : file.vertices) {
            v.texCoord[0] = 0.5f;
            v.texCoord[1] = t;
        }
        file.textureName = "model_tex.bmp";
        Model model = LoadFile(file);
        ASSERT_NE(model.texture, 0u);
        Clear();
        model.Draw();
        EXPECT_EQ(CentrePixel(), expected) << t;
    }
}

TEST_F(ModelTest, BlendedModelIsMixedAndBlendingEndsOff) {
    A3fFile file = Cover(kA3fColour);
    for (A3fVertex& v : file.vertices) {
        v.colour[1] = 0;
        v.colour[2] = 0;
        v.colour[3] = 0.5f;
    }
    file.alphaMode = 1;
    Model model = LoadFile(file);
    ASSERT_TRUE(model.blend);
    Clear();
    model.Draw();
    const uint32_t pixel = CentrePixel();
    // Red 1 at alpha 0.5 over black gives 0.5 * 255 = 127.5, and the tolerance of 2 allows for the
    // driver's rounding.
    EXPECT_NEAR(double(pixel >> 16), 128, 2);
    EXPECT_EQ(pixel & 0xFFFF, 0u);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(ModelTest, CopySharesTheMeshAndTakesItsOwnTexture) {
    WriteRedOverBlue();
    A3fFile file = Cover();
    file.alphaMode = 4;
    Model source = LoadFile(file);
    // Changed after loading, so the copy must take the source's present matrix and not the one in
    // the file.
    source.matrix[12] = 3;

    Model plain;
    plain.CopyFrom(source, nullptr);
    ASSERT_NE(source.mesh, nullptr);
    EXPECT_EQ(plain.mesh, source.mesh);
    EXPECT_EQ(plain.loaded, 1);
    EXPECT_EQ(plain.texture, 0u);
    EXPECT_EQ(plain.matrix[12], 3);
    EXPECT_EQ(plain.radiusSq, source.radiusSq);

    Model painted;
    painted.CopyFrom(source, "model_tex.bmp");
    EXPECT_EQ(painted.mesh, source.mesh);
    EXPECT_EQ(painted.loaded, 1);
    EXPECT_TRUE(painted.blend);
    EXPECT_NE(painted.texture, 0u);
    // The cache finds textures by name alone, so asking with alpha mode 0 returns the texture the
    // copy already made.
    EXPECT_EQ(painted.texture, LoadTexture("model_tex.bmp", 0));
}

TEST_F(ModelTest, ReleaseDropsMeshAndDeletesTexture) {
    WriteRedOverBlue();
    A3fFile file = Cover();
    file.textureName = "model_tex.bmp";
    Model model = LoadFile(file);
    ASSERT_NE(model.mesh, nullptr);
    ASSERT_TRUE(glIsTexture(model.texture));
    const uint32_t texture = model.texture;
    model.Release();
    EXPECT_EQ(model.mesh, nullptr);
    EXPECT_FALSE(glIsTexture(texture));
    // After a release loaded is still 1 while mesh is null, so loaded alone does not prove that
    // there is a mesh to use.
    EXPECT_EQ(model.loaded, 1); // members keep their values
    model.Release();            // a second release is harmless
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
