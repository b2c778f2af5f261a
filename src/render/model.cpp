// Models: an A3F file as one vertex array, with its placement and bounds.
#include "platform/gl.h"
#include "render/model.h"
#include "render/texture.h"

// The file's placement, bounds and footprint radius; no GL object is made.
void Model::TakeShape(const A3fFile& file) {
    const A3fShape shape = ShapeOfA3f(file);
    matrix = shape.placement;
    position = {matrix[12], matrix[13], matrix[14]};
    rotation = {};
    boundsMin = shape.boundsMin;
    boundsMax = shape.boundsMax;
    radiusSq = shape.radiusSq;
    alphaMode = file.alphaMode;
    blend = alphaMode != 0;
}

bool Model::LoadShape(const char* fileName) {
    A3fFile file;
    if (!ReadModelFile(fileName, file))
        return false;
    TakeShape(file);
    loaded = 1;
    return true;
}

void Model::Load(const char* fileName) {
    // The whole file is checked before anything is built, so a damaged model leaves the
    // Model empty.
    A3fFile file;
    if (!ReadModelFile(fileName, file))
        return;
    TakeShape(file);
    mesh = std::make_shared<const Mesh>(MeshOfA3f(file));
    loaded = 1;
    // The name comes from the file: it may only name a picture inside the media folder.
    texture =
        IsBareFileName(file.textureName) ? LoadTexture(file.textureName.c_str(), alphaMode) : 0;
}

void Model::CopyFrom(const Model& source, const char* textureName) {
    matrix = source.matrix;
    position = source.position;
    rotation = source.rotation;
    boundsMin = source.boundsMin;
    boundsMax = source.boundsMax;
    radiusSq = source.radiusSq;
    mesh = source.mesh; // shared, not duplicated
    blend = source.blend;
    alphaMode = source.alphaMode;
    loaded = source.loaded;
    texture = textureName != nullptr ? LoadTexture(textureName, alphaMode) : source.texture;
}

void Model::Draw() const {
    if (loaded == 0)
        return;
    glLoadMatrixf(matrix.m);
    if (texture != 0)
        glBindTexture(GL_TEXTURE_2D, texture);
    if (blend)
        glEnable(GL_BLEND);
    if (mesh)
        DrawMesh(mesh->data(), VertexCount());
    if (blend)
        glDisable(GL_BLEND);
}

void Model::Release() {
    mesh.reset();
    if (texture != 0) {
        GLuint name = texture;
        glDeleteTextures(1, &name);
    }
    glGetError();
}
