/*
 * Renders the surroundings of reflection probes into cube maps and finds the cube map that applies
 * at a point. update first drops the cubes of probes that are no longer listed, then draws six
 * faces for each probe that is due, copies them into its texture and builds the mipmaps. cubeAt
 * reads the same map of cubes and skips those update has not marked ready, so it finds nothing
 * before the first render. update and the destructor make GL calls and need the context that owns
 * these objects to be current.
 */
#include "engine/render/gl/ReflectionCapture.h"

#include "engine/render/Camera.h"
#include "engine/render/ReflectionProbe.h"
#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

namespace eng::gl {
namespace {

// Per cube face (in GL's order +X -X +Y -Y +Z -Z): the world directions in which
// the face's s and t texture coordinates grow.
struct FaceAxes {
    glm::vec3 s, t;
};
constexpr FaceAxes kFaces[6] = {
    {{0, 0, -1}, {0, -1, 0}}, {{0, 0, 1}, {0, -1, 0}}, {{1, 0, 0}, {0, 0, 1}},
    {{1, 0, 0}, {0, 0, -1}},  {{1, 0, 0}, {0, -1, 0}}, {{-1, 0, 0}, {0, -1, 0}},
};

} // namespace

ReflectionCapture::~ReflectionCapture() {
    for (auto& [probe, cube] : cubes_)
        glDeleteTextures(1, &cube.texture);
    if (copyFbo_) glDeleteFramebuffers(1, &copyFbo_);
}

int ReflectionCapture::update(int defaultFaceSize, const DrawFace& draw) {
    const std::vector<ReflectionProbe*>& probes = ReflectionProbe::all();
    // Probes that are gone give their cube maps back.
    for (auto it = cubes_.begin(); it != cubes_.end();) {
        // The key is only compared as an address, not dereferenced, because its probe may already
        // be destroyed.
        if (std::find(probes.begin(), probes.end(), it->first) == probes.end()) {
            glDeleteTextures(1, &it->second.texture);
            it = cubes_.erase(it);
        } else {
            ++it;
        }
    }
    int rendered = 0;
    for (ReflectionProbe* probe : probes) {
        if (!probe->renderPending() || !probe->isActiveAndEnabled() || probe->isDestroyPending()) continue;
        Camera* cam = probe->captureCamera();
        if (!cam) continue;
        // A resolution of 0 or less takes the default, and the result is held to 16..1024: 8
        // becomes 16 and 2048 becomes 1024.
        const int size = std::clamp(probe->resolution > 0 ? probe->resolution : defaultFaceSize, 16, 1024);
        Cube& cube = cubes_[probe];
        if (!cube.texture || cube.size != size) {
            if (!cube.texture) glGenTextures(1, &cube.texture);
            cube.size = size;
            glBindTexture(GL_TEXTURE_CUBE_MAP, cube.texture);
            for (int f = 0; f < 6; ++f)
                glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), 0, GL_RGBA8, size, size, 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            for (GLenum w : {GLenum(GL_TEXTURE_WRAP_S), GLenum(GL_TEXTURE_WRAP_T), GLenum(GL_TEXTURE_WRAP_R)})
                glTexParameteri(GL_TEXTURE_CUBE_MAP, w, GL_CLAMP_TO_EDGE);
        }
        // The copy below maps texel to texel, so the camera's picture needs the same side as the
        // cube's faces.
        if (!cam->targetTexture || cam->targetTexture->width() != size)
            cam->targetTexture = Texture::createRenderTarget(size, size);
        cam->cullingMask = probe->cullingMask;
        if (!copyFbo_) glGenFramebuffers(1, &copyFbo_);
        for (int f = 0; f < 6; ++f) {
            // Our cameras mirror x (they look along +z), so the face is drawn with
            // its s axis reversed and flipped back by the copy below.
            const glm::vec3 n = glm::cross(kFaces[f].t, kFaces[f].s);
            // For +X, s is (0,0,-1) and t is (0,-1,0), so n = t x s = (1,0,0), the face's outward
            // direction. Negating s also makes the determinant +1; with s as it stands the matrix
            // would be a reflection, which no quaternion can hold.
            const glm::mat3 basis(-kFaces[f].s, kFaces[f].t, n);
            cam->transform().setRotation(glm::quat_cast(basis));
            const GLuint src = draw(*cam);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFbo_);
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                   GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), cube.texture, 0);
            // A scissor left on by the draw would clip the blit.
            glDisable(GL_SCISSOR_TEST);
            // The swapped x ends of the destination do the mirroring: at size 16, source column 0
            // lands in column 15.
            glBlitFramebuffer(0, 0, size, size, size, 0, 0, size, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, cube.texture);
        // This has to follow all six copies, as the smaller levels are computed from the faces and
        // the minifying filter reads them.
        glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        cube.ready = true;
        lastFaceSize_ = size;
        probe->markRendered();
        ++rendered;
    }
    return rendered;
}

// Where boxes overlap, the first probe in the list with a ready cube wins. `intensity` is written
// only on a hit, so it keeps the caller's value when 0 is returned.
GLuint ReflectionCapture::cubeAt(glm::vec3 point, float& intensity) const {
    for (const ReflectionProbe* probe : ReflectionProbe::all()) {
        if (!probe->isActiveAndEnabled() || probe->isDestroyPending() || !probe->contains(point)) continue;
        const auto it = cubes_.find(probe);
        if (it == cubes_.end() || !it->second.ready) continue;
        intensity = probe->intensity;
        return it->second.texture;
    }
    return 0;
}

} // namespace eng::gl
