#pragma once
// Software GL compiles a program's code for each combination of program and draw state at
// its first draw, on the drawing thread. Drawing the same combinations once before, on
// other threads with GL contexts of their own, leaves that code in the driver's shader
// cache, where the main context's first draws find it instead of compiling it again.
#include <epoxy/gl.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace eng::gl {

/// A picture a warm-up draw samples, as far as the compiled code depends on it: its format,
/// filtering and wrapping, and whether each side is a power of two (its size otherwise).
struct WarmTexture {
    GLenum target = GL_TEXTURE_2D;
    GLint internalFormat = GL_RGBA8;
    GLenum format = GL_RGBA, type = GL_UNSIGNED_BYTE;
    bool potWidth = true, potHeight = true;
    bool mipmaps = false;
    GLint minFilter = GL_LINEAR, magFilter = GL_LINEAR, wrap = GL_CLAMP_TO_EDGE;
    bool depthCompare = false;
    bool alphaFromRed = false; ///< one channel read as white with that alpha
    float anisotropy = 1.0f;
    bool throughSampler = false; ///< a sampler object with the same filters, anisotropy 1
};

/// What a warm-up draw renders into: the window's own buffers (a hidden window of the same
/// format), a colour texture with or without a depth buffer, or a depth map alone.
enum class WarmTarget { Window, Color, ColorFloat, ColorDepth, ColorFloatDepth, DepthMap };
/// The vertex arrays a draw reads: the renderer's meshes (four arrays, or the first three),
/// its overlay vertices, bare 2D corners, or none (positions from the vertex index).
enum class WarmVertices { Mesh, MeshNoColors, Overlay, Corners, None };

/// Besides draws, copies, mip chains and clears of part of a target run shaders of the
/// driver's own.
enum class WarmOp { Draw, DepthBlit, ColorBlit, Mipmaps, DepthClear };

struct WarmDraw {
    WarmOp op = WarmOp::Draw;     ///< Mipmaps: of textures[0]; the others: on tiny depth maps or pictures
    std::string vertex, fragment; ///< bodies without the version line (BuildProgram)
    std::vector<std::pair<std::string, int>> samplers; ///< sampler uniform -> texture unit
    std::vector<WarmTexture> textures;                 ///< bound to units 0, 1, ...
    WarmTarget target = WarmTarget::Color;
    WarmVertices vertices = WarmVertices::None;
    bool blend = false, depthTest = false, depthWrite = true, colorWrite = true, cull = false;
    GLenum depthFunc = GL_LEQUAL;
    bool polygonOffset = false;
};

/// Worker threads that each take a GL context (made current on them by `bind`) and draw
/// the queued draws there, one each, into tiny targets. Draws can be queued while they run.
class ShaderWarmup {
  public:
    /// Makes worker `index`'s context current on the calling thread (`on`), or none.
    using Bind = std::function<bool(int index, bool on)>;
    ShaderWarmup(int workers, bool es, Bind bind);
    ~ShaderWarmup(); ///< waits for the draws under way; the ones still queued are dropped
    ShaderWarmup(const ShaderWarmup&) = delete;
    ShaderWarmup& operator=(const ShaderWarmup&) = delete;

    /// Queues `draws`, taken in their order; `replace` drops the ones not yet started.
    void add(std::vector<WarmDraw> draws, bool replace = false);
    /// No more draws will come: the workers leave once the queue is empty.
    void close();
    /// Closed, and every worker has left (its context released).
    bool finished();
    /// Closes the queue and waits until every draw in it is drawn and the workers have left.
    void drain();
    int drawn();

  private:
    void work(int index);
    bool es_;
    Bind bind_;
    std::mutex mutex_;
    std::condition_variable wake_, left_;
    std::deque<WarmDraw> queue_;
    bool closed_ = false, stopping_ = false;
    int running_ = 0, drawn_ = 0;
    std::vector<std::thread> threads_;
};

/// Draws `d` once in the current context, creating and deleting what it needs. False when
/// its program does not build.
bool DrawWarm(const WarmDraw& d, bool es);

} // namespace eng::gl
