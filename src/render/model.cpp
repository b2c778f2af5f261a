// Models: an A3F file compiled into one display list, with its placement and bounds.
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

void Model::Load(const char* fileName, uint32_t listId) {
    // The whole file is checked before any GL object is made, so a damaged model leaves
    // no half-built list behind and the Model stays empty.
    A3fFile file;
    if (!ReadModelFile(fileName, file))
        return;
    TakeShape(file);

    displayList = listId;
    // The list holds the whole batch, glBegin to glEnd: the renderer then keeps the vertices
    // as one ready buffer, where a bare list called between glBegin and glEnd is replayed
    // vertex by vertex in every frame.
    glNewList(listId, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    glColor3f(1, 1, 1);
    for (const A3fVertex& v : file.vertices) {
        if (file.flags & kA3fColour)
            glColor4f(v.colour[0], v.colour[1], v.colour[2], v.colour[3]);
        if (file.flags & kA3fTexCoord)
            glTexCoord2f(v.texCoord[0], v.texCoord[1]);
        if (file.flags & kA3fNormal)
            glNormal3f(v.normal[0], v.normal[1], v.normal[2]);
        glVertex3f(v.position[0], v.position[1], v.position[2]);
    }
    glEnd();
    glEndList();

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
    displayList = source.displayList; // shared, not duplicated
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
    glCallList(displayList);
    if (blend)
        glDisable(GL_BLEND);
}

void Model::Release() {
    glDeleteLists(displayList, 1);
    if (texture != 0) {
        GLuint name = texture;
        glDeleteTextures(1, &name);
    }
    glGetError();
}
