/*
 * Runs small throwaway draws on worker threads so that the driver compiles the code for each
 * combination of program and state ahead of time. The constructor starts the workers, add fills a
 * shared queue, and each worker takes one entry at a time and passes it to DrawWarm in its own GL
 * context. One mutex guards the queue, the flags and the counters, but is not held while drawing.
 * close lets the workers leave once the queue is empty, drain also waits for them, and the
 * destructor makes them stop after the draw in hand.
 */
#include "engine/render/gl/ShaderWarmup.h"

#include "engine/render/OverlayPass.h"
#include "engine/render/gl/GlShader.h"

#include <cstddef>
#include <cstdint>

namespace eng::gl {
namespace {

// Sides of the tiny pictures: only whether a side is a power of two reaches the code.
constexpr int kPot = 4, kNpot = 3;

// Leaves the new texture bound to the active unit, which DrawWarm relies on when it fills the
// units one by one.
GLuint MakeTexture(const WarmTexture& t) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(t.target, tex);
    const int w = t.potWidth ? kPot : kNpot, h = t.potHeight ? kPot : kNpot;
    // Cube faces must be square, so the two power-of-two flags are ignored here.
    if (t.target == GL_TEXTURE_CUBE_MAP) {
        for (GLenum face = 0; face < 6; ++face)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, t.internalFormat, kPot, kPot, 0, t.format,
                         t.type, nullptr);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, t.internalFormat, w, h, 0, t.format, t.type, nullptr);
    }
    glTexParameteri(t.target, GL_TEXTURE_MIN_FILTER, t.minFilter);
    glTexParameteri(t.target, GL_TEXTURE_MAG_FILTER, t.magFilter);
    glTexParameteri(t.target, GL_TEXTURE_WRAP_S, t.wrap);
    glTexParameteri(t.target, GL_TEXTURE_WRAP_T, t.wrap);
    if (t.depthCompare) {
        glTexParameteri(t.target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(t.target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    if (t.alphaFromRed) {
        glTexParameteri(t.target, GL_TEXTURE_SWIZZLE_R, GL_ONE);
        glTexParameteri(t.target, GL_TEXTURE_SWIZZLE_G, GL_ONE);
        glTexParameteri(t.target, GL_TEXTURE_SWIZZLE_B, GL_ONE);
        glTexParameteri(t.target, GL_TEXTURE_SWIZZLE_A, GL_RED);
    }
    // Needs level 0 in place. A side of 4 gives levels of 4, 2 and 1, a side of 3 gives 3 and 1.
    if (t.mipmaps) glGenerateMipmap(t.target);
    if (t.anisotropy > 1.0f) glTexParameterf(t.target, GL_TEXTURE_MAX_ANISOTROPY_EXT, t.anisotropy);
    return tex;
}

// While bound to a unit, a sampler object's settings replace the texture's own, so filters and
// wrap are repeated here.
GLuint MakeSampler(const WarmTexture& t) {
    GLuint s = 0;
    glGenSamplers(1, &s);
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, t.minFilter);
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, t.magFilter);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, t.wrap);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, t.wrap);
    // Overrides the texture's value: one made with anisotropy 8 is still sampled at 1 through this
    // sampler.
    glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    return s;
}

} // namespace

namespace {

// A depth map or a colour texture with a framebuffer around it, to copy between.
struct BlitEnd {
    GLuint fbo = 0, tex = 0;
    // Leaves its framebuffer bound, which the DepthClear case in DrawWarm uses.
    explicit BlitEnd(bool depth) {
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        if (depth)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kPot, kPot, 0, GL_DEPTH_COMPONENT,
                         GL_UNSIGNED_SHORT, nullptr);
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kPot, kPot, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, depth ? GL_DEPTH_ATTACHMENT : GL_COLOR_ATTACHMENT0,
                               GL_TEXTURE_2D, tex, 0);
        // There is no colour attachment, so drawing and reading colour are switched off; desktop
        // GL can otherwise call the framebuffer incomplete.
        if (depth) {
            const GLenum none = GL_NONE;
            glDrawBuffers(1, &none);
            glReadBuffer(GL_NONE);
        }
    }
    ~BlitEnd() {
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &tex);
    }
    // A copy would delete the same GL names twice.
    BlitEnd(const BlitEnd&) = delete;
    BlitEnd& operator=(const BlitEnd&) = delete;
};

// The renderer's copies: the kept shadow depth (scissored) and a probe's faces (mirrored).
void BlitWarm(bool depth) {
    BlitEnd from(depth), to(depth);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.fbo);
    if (depth) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 2, 2);
        // GL accepts only GL_NEAREST for depth blits. The 2 x 2 corner of the 4 x 4 map keeps this
        // a partial copy.
        glBlitFramebuffer(0, 0, 2, 2, 0, 0, 2, 2, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    } else {
        glDisable(GL_SCISSOR_TEST);
        // The destination's x runs from 4 to 0, so column 0 lands in column 3, the same flip
        // ReflectionCapture::update makes.
        glBlitFramebuffer(0, 0, kPot, kPot, kPot, 0, 0, kPot, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

} // namespace

bool DrawWarm(const WarmDraw& d, bool es) {
    // The renderer's context samples cube maps seamlessly, a switch every sampler's code holds.
    if (!es) glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    switch (d.op) {
    case WarmOp::Draw:
        break;
    case WarmOp::DepthBlit:
    case WarmOp::ColorBlit:
        BlitWarm(d.op == WarmOp::DepthBlit);
        return true;
    case WarmOp::DepthClear: {
        // The shadow map is cleared within a scissor, which takes a draw of the driver's.
        BlitEnd map(true);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 2, 2);
        // glClear obeys the depth mask, and an earlier draw in this context may have switched it
        // off.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return true;
    }
    case WarmOp::Mipmaps:
        // Mipmaps works on the first texture, and MakeTexture builds the chain only if that entry
        // has `mipmaps` set.
        if (d.textures.empty()) return false;
        const GLuint tex = MakeTexture(d.textures.front());
        glDeleteTextures(1, &tex);
        return true;
    }
    const GLuint program = BuildProgram(d.vertex.c_str(), d.fragment.c_str(), es);
    if (!program) return false;
    // glUniform1i acts on the program in use, so this comes before the loop. A sampler name the
    // program lacks gives location -1, which GL ignores.
    glUseProgram(program);
    for (const auto& [name, unit] : d.samplers)
        glUniform1i(glGetUniformLocation(program, name.c_str()), unit);

    GLuint fbo = 0, color = 0, depth = 0;
    if (d.target != WarmTarget::Window) {
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        // For a depth map, `color` holds the depth texture, so the cleanup at the end is the same
        // for both kinds.
        if (d.target == WarmTarget::DepthMap) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kPot, kPot, 0, GL_DEPTH_COMPONENT,
                         GL_UNSIGNED_SHORT, nullptr);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, color, 0);
            const GLenum none = GL_NONE;
            glDrawBuffers(1, &none);
            glReadBuffer(GL_NONE);
        } else {
            // The float, plain and depth formats here are the ones RenderTarget::ensure allocates.
            const bool hdr = d.target == WarmTarget::ColorFloat || d.target == WarmTarget::ColorFloatDepth;
            if (hdr)
                glTexImage2D(GL_TEXTURE_2D, 0, GL_R11F_G11F_B10F, kPot, kPot, 0, GL_RGB, GL_HALF_FLOAT,
                             nullptr);
            else
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kPot, kPot, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
            if (d.target == WarmTarget::ColorDepth || d.target == WarmTarget::ColorFloatDepth) {
                glGenRenderbuffers(1, &depth);
                glBindRenderbuffer(GL_RENDERBUFFER, depth);
                glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kPot, kPot);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
            }
        }
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    std::vector<GLuint> textures, samplers;
    for (size_t unit = 0; unit < d.textures.size(); ++unit) {
        // MakeTexture binds to the active unit, so the unit has to be selected first; entry i ends
        // up on unit i.
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        const WarmTexture& t = d.textures[unit];
        textures.push_back(MakeTexture(t));
        if (t.throughSampler) {
            samplers.push_back(MakeSampler(t));
            glBindSampler(GLuint(unit), samplers.back());
        }
    }
    glActiveTexture(GL_TEXTURE0);

    // One pixel is enough to make the driver run the program, and the scissor keeps the cost there
    // whatever the target's size.
    glViewport(0, 0, 1, 1);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);

    // The context keeps its state from one draw to the next, so each switch below is set both ways
    // rather than only turned on.
    if (d.blend) {
        glEnable(GL_BLEND);
        // Alpha has its own factors so that coverage adds up: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 =
        // 0.75, where the colour factors would give 0.5.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    if (d.depthTest) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(d.depthFunc);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // The mask matters only with the depth test on, since GL writes no depth while the test is
    // disabled.
    glDepthMask(d.depthWrite ? GL_TRUE : GL_FALSE);
    const GLboolean c = d.colorWrite ? GL_TRUE : GL_FALSE;
    glColorMask(c, c, c, c);
    if (d.cull) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);
    } else {
        glDisable(GL_CULL_FACE);
    }
    if (d.polygonOffset) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.0f);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // One clockwise triangle over the pixel (the renderer's front faces are clockwise).
    GLuint vao = 0, ebo = 0;
    // Names not generated stay 0, which glDeleteBuffers ignores, so the cleanup can pass all four
    // for any layout.
    GLuint vbo[4] = {0, 0, 0, 0};
    glGenVertexArrays(1, &vao);
    // A core context needs a vertex array object even for a draw without attributes. A new one
    // each time also keeps enabled arrays from leaking into the next draw.
    glBindVertexArray(vao);
    const uint32_t indices[3] = {0, 1, 2};
    bool indexed = false;
    switch (d.vertices) {
    case WarmVertices::Mesh:
    case WarmVertices::MeshNoColors: {
        // Each attribute in its own buffer, as the renderer uploads meshes.
        const float pos[9] = {-1, -1, 0.5f, -1, 3, 0.5f, 3, -1, 0.5f};
        const float nrm[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
        const float uv[6] = {0, 0, 0, 1, 1, 0};
        const float col[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        const void* data[4] = {pos, nrm, uv, col};
        const GLsizeiptr bytes[4] = {sizeof pos, sizeof nrm, sizeof uv, sizeof col};
        const GLint comps[4] = {3, 3, 2, 4};
        const int arrays = d.vertices == WarmVertices::Mesh ? 4 : 3;
        glGenBuffers(4, vbo);
        for (int i = 0; i < arrays; ++i) {
            glBindBuffer(GL_ARRAY_BUFFER, vbo[i]);
            glBufferData(GL_ARRAY_BUFFER, bytes[i], data[i], GL_STATIC_DRAW);
            glEnableVertexAttribArray(GLuint(i));
            glVertexAttribPointer(GLuint(i), comps[i], GL_FLOAT, GL_FALSE, 0, nullptr);
        }
        // Attribute 3 has no array here, so each vertex reads this constant white instead.
        if (arrays == 3) glVertexAttrib4f(3, 1, 1, 1, 1);
        indexed = true;
        break;
    }
    case WarmVertices::Overlay: {
        const OverlayVertex v[3] = {{{-1, -1}, {0, 0}, {255, 255, 255, 255}},
                                    {{-1, 3}, {0, 1}, {255, 255, 255, 255}},
                                    {{3, -1}, {1, 0}, {255, 255, 255, 255}}};
        glGenBuffers(1, vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo[0]);
        glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STATIC_DRAW);
        for (GLuint i = 0; i < 3; ++i)
            glEnableVertexAttribArray(i);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex),
                              reinterpret_cast<const void*>(offsetof(OverlayVertex, pos)));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex),
                              reinterpret_cast<const void*>(offsetof(OverlayVertex, uv)));
        // GL_TRUE normalises the bytes, so 255 reaches the shader as 1.0.
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(OverlayVertex),
                              reinterpret_cast<const void*>(offsetof(OverlayVertex, rgba)));
        indexed = true;
        break;
    }
    case WarmVertices::Corners: {
        // The same shape for coordinates that run 0..1: the edge x + y = 2 touches (1, 1), so the
        // unit square is covered.
        const float corners[6] = {0, 0, 0, 2, 2, 0};
        glGenBuffers(1, vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo[0]);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        break;
    }
    case WarmVertices::None:
        break;
    }
    if (indexed) {
        glGenBuffers(1, &ebo);
        // The index buffer binding is stored in the vertex array object, so `vao` must still be
        // bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
        glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
    } else {
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(4, vbo);
    if (ebo) glDeleteBuffers(1, &ebo);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (color) glDeleteTextures(1, &color);
    if (depth) glDeleteRenderbuffers(1, &depth);
    for (size_t unit = 0; unit < samplers.size(); ++unit)
        glBindSampler(GLuint(unit), 0);
    if (!samplers.empty()) glDeleteSamplers(GLsizei(samplers.size()), samplers.data());
    glDeleteTextures(GLsizei(textures.size()), textures.data());
    // A program in use is only marked for deletion, so it is released first.
    glUseProgram(0);
    glDeleteProgram(program);
    return true;
}

ShaderWarmup::ShaderWarmup(int workers, bool es, Bind bind) : es_(es), bind_(std::move(bind)) {
    // Set before any thread starts, because a worker whose bind fails counts itself out at once.
    // The workers call `bind` without the lock, so it has to cope with calls from several threads
    // at a time.
    running_ = workers;
    for (int i = 0; i < workers; ++i)
        threads_.emplace_back([this, i] { work(i); });
}

ShaderWarmup::~ShaderWarmup() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // stopping_ outranks the queue in work, so a worker leaves even when draws are still
        // waiting.
        stopping_ = closed_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

// With `replace`, a draw that a worker has already taken still completes. Draws added after close
// are taken only while some worker is still running.
void ShaderWarmup::add(std::vector<WarmDraw> draws, bool replace) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (replace) queue_.clear();
        for (WarmDraw& d : draws)
            queue_.push_back(std::move(d));
    }
    wake_.notify_all();
}

void ShaderWarmup::close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    // Idle workers sleep on wake_ and would not notice the flag otherwise.
    wake_.notify_all();
}

bool ShaderWarmup::finished() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Both parts are needed: if bind failed for each worker, running_ is 0 although nobody has
    // closed the queue.
    return closed_ && running_ == 0;
}

void ShaderWarmup::drain() {
    // close takes the mutex itself, and it is not recursive, so this call comes before the lock.
    close();
    std::unique_lock<std::mutex> lock(mutex_);
    left_.wait(lock, [&] { return running_ == 0; });
}

int ShaderWarmup::drawn() {
    std::lock_guard<std::mutex> lock(mutex_);
    return drawn_;
}

void ShaderWarmup::work(int index) {
    // A worker that gets no context skips the loop but still counts itself out below; otherwise
    // drain would wait forever.
    const bool bound = bind_(index, true);
    while (bound) {
        WarmDraw d;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty() || closed_; });
            // Waking with an empty queue means it was closed. A closed queue that still holds
            // draws is worked off first.
            if (stopping_ || queue_.empty()) break;
            d = std::move(queue_.front());
            queue_.pop_front();
        }
        // Drawn without the lock, so workers compile in parallel and add does not wait for them.
        const bool ok = DrawWarm(d, es_);
        std::lock_guard<std::mutex> lock(mutex_);
        if (ok) ++drawn_;
    }
    if (bound) {
        // Waits until the GL commands are done while the context is still current.
        glFinish();
        bind_(index, false);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counted only after the context is released, so finished and drain also tell the caller
        // that the contexts are free.
        --running_;
    }
    left_.notify_all();
}

} // namespace eng::gl
