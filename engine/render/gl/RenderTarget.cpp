/*
 * Creates and frees an offscreen framebuffer with a colour texture and, on request, a depth
 * renderbuffer. ensure can be called every frame, since it returns early while size and format
 * still match. It leaves the default framebuffer bound after building, so callers bind the target
 * themselves before drawing.
 */
#include "engine/render/gl/RenderTarget.h"

#include "engine/scene/Log.h"

namespace eng::gl {

bool RenderTarget::ensure(int width, int height, bool hdr, bool depth) {
    if (width < 1 || height < 1) return false;
    // Lowering the request before the comparison lets the plain fallback match, instead of being
    // rebuilt on each call.
    if (hdr && floatRefused_) hdr = false;
    if (fbo_ && width == width_ && height == height_ && hdr == hdr_ && depth == hasDepth_) return true;
    release();
    // Stored after release, which zeroes the size.
    width_ = width;
    height_ = height;
    hdr_ = hdr;
    hasDepth_ = depth;
    glGenTextures(1, &color_);
    glBindTexture(GL_TEXTURE_2D, color_);
    if (hdr)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R11F_G11F_B10F, width, height, 0, GL_RGB, GL_HALF_FLOAT, nullptr);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // There is only one level, and GL's default minifying filter would need mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    if (depth) {
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    }
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        release();
        // A context without float colour buffers still gets a plain one.
        if (hdr) {
            floatRefused_ = true;
            // Recurses once at most, because hdr is now false.
            return ensure(width, height, false, depth);
        }
        logWarning("render: offscreen target ", width, "x", height, " incomplete");
        return false;
    }
    return true;
}

// Zeroed names make a second call harmless and force the next ensure to rebuild.
void RenderTarget::release() {
    if (color_) glDeleteTextures(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    color_ = depth_ = fbo_ = 0;
    width_ = height_ = 0;
}

} // namespace eng::gl
