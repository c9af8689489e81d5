// The OpenGL 3.3 core devices: offscreen (EGL on Mesa's surfaceless platform) and a real
// SDL2 window. Both draw the 3D scene into an offscreen target (scaled and multisampled
// by the quality level), resolve it into a screen-sized image, draw the UI on top at full
// resolution, then read that image back (screenshots) or blit it to the window.
#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Log.h"
#include "engine/render/FramePacer.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace engine::detail {

// Declared this early because CreateWindowGL calls it before its definition at the end, and placed
// outside the unnamed namespace so that declaration and definition name the same engine::detail
// function.
bool ProbeDisplay();

namespace {

#include "engine/render/GLShaders.inc"

// ---- contexts -----------------------------------------------------------------

class GLContext {
 public:
  virtual ~GLContext() = default;
  virtual void MakeCurrent() = 0;
  // Does nothing unless overridden: a surfaceless context has no window buffers to exchange, so
  // SdlContext alone replaces it.
  virtual void Swap() {}
};

// A desktop GL context with no window or surface. It has no default framebuffer to draw into,
// which suits GLDevice: scene, UI and shadows go into its own framebuffer objects, and framebuffer
// 0 is used just when presenting to a window.
class EglContext final : public GLContext {
 public:
  // Returns null and fills `error` on failure. On success the context is already current on the
  // calling thread, which the version check, LogContext and GLDevice::Init depend on, since none
  // of them makes it current.
  static std::unique_ptr<EglContext> Create(std::string& error) {
    // One display connection is shared by the contexts made here and is kept for the life of the
    // process. It is stored only after eglInitialize has succeeded, so a failed attempt leaves it
    // empty and the next call tries again. The destructor drops its own context and leaves the
    // display alone, because another context may still be using it.
    static EGLDisplay display = EGL_NO_DISPLAY;
    if (display == EGL_NO_DISPLAY) {
      if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
        error = "EGL has no surfaceless platform";
        return nullptr;
      }
      EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      EGLint major = 0, minor = 0;
      if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) {
        error = "eglInitialize failed on the surfaceless platform";
        return nullptr;
      }
      display = d;
    }
    // A thread's EGL API starts out as OpenGL ES, so without this call the context request below
    // would not be one for desktop OpenGL.
    if (!eglBindAPI(EGL_OPENGL_API)) {
      error = "EGL cannot bind desktop OpenGL";
      return nullptr;
    }
    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // No config is named because there is no surface for the context to match; the pixel formats
    // come from the targets made in EnsureTarget.
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
      error = "eglCreateContext for OpenGL 3.3 core failed";
      return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it and the object is built with
    // `new` here.
    auto result = std::unique_ptr<EglContext>(new EglContext(display, context));
    result->MakeCurrent();
    return result;
  }
  ~EglContext() override {
    // The context is let go first because EGL puts off destroying one that is still current.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
  }
  void MakeCurrent() override {
    // Called at the start of most device operations, so the switch is skipped when this context is
    // already current.
    if (eglGetCurrentContext() != context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
  }

 private:
  EglContext(EGLDisplay d, EGLContext c) : display_(d), context_(c) {}
  EGLDisplay display_;
  EGLContext context_;
};

// Owns an SDL window and its GL context together. Creation runs video subsystem, attributes,
// window, context, then swap interval, and each step needs the one before it.
class SdlContext final : public GLContext {
 public:
  static std::unique_ptr<SdlContext> Create(const GraphicsSettings& s, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      error = SDL_GetError();
      return nullptr;
    }
    // SDL reads these attributes while it creates the window and the context, so they have to be
    // set before both; changing them later does not alter an existing window.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // we draw into our own targets
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (s.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (s.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (s.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window =
        SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, s.width, s.height, flags);
    if (window == nullptr) {
      error = SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
      error = std::string("OpenGL 3.3 core context: ") + SDL_GetError();
      // A failed context has to give back what the earlier steps took, in reverse order: the
      // window first, then the video subsystem it lives in.
      SDL_DestroyWindow(window);
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return nullptr;
    }
    auto result = std::unique_ptr<SdlContext>(new SdlContext(window, context));
    result->MakeCurrent();
    // The swap interval belongs to the current context, hence its place after MakeCurrent. The
    // result is not checked: a driver may refuse it, and FramePacer then limits the frame rate by
    // sleeping.
    SDL_GL_SetSwapInterval(s.vsync ? 1 : 0);
    return result;
  }
  ~SdlContext() override {
    // The context goes before the window it was created for, and the subsystem after both.
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  void MakeCurrent() override {
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
  }
  void Swap() override { SDL_GL_SwapWindow(window_); }
  SDL_Window* window() const { return window_; }
  // The refresh rate of the display the window is on (Hz), 0 when unknown.
  double RefreshRate() const {
    // SDL reports a rate of 0 when the display does not state one. That and a failed query both
    // come out as 0, which FramePacer::SetRefresh turns into 60 Hz.
    SDL_DisplayMode mode{};
    return SDL_GetWindowDisplayMode(window_, &mode) == 0 ? static_cast<double>(mode.refresh_rate) : 0.0;
  }

 private:
  SdlContext(SDL_Window* w, SDL_GLContext c) : window_(w), context_(c) {}
  SDL_Window* window_;
  SDL_GLContext context_;
};

// ---- GPU objects -------------------------------------------------------------

struct GLMesh {
  // The vertex array records the attribute layout and the index buffer binding, so a draw binds
  // just `vao`. `vbo` holds the vertex streams one after another and `ibo` the indices.
  GLuint vao = 0, vbo = 0, ibo = 0;
  bool used = false;
  // Vertices the buffer was sized for. Upload sets it to -1 on a new slot, a count no mesh has, so
  // the first comparison fails and the whole mesh is sent.
  int vertexCount = 0;
  size_t offsets[7] = {};  // byte offset of each stream in the buffer; SIZE_MAX when absent
  // Size of the index buffer; 0 means the indices still have to be sent.
  size_t indexBytes = 0;
};

// The GPU copy of a Texture. `version` is the texture version last sent, and `width` and `height`
// are the size of the storage, so TextureId can tell whether to skip, patch or reallocate.
struct GLTexture {
  GLuint id = 0;
  bool used = false;
  unsigned version = 0;
  int width = 0, height = 0;
};

// A linked shader variant with its uniform locations. A location of -1 means that this variant
// does not use the uniform; GL ignores writes to -1, and the tests for it elsewhere mainly save
// the work of gathering the values.
struct Program {
  GLuint id = 0;
  GLint model = -1, view = -1, proj = -1, normalMatrix = -1, shadowMatrix = -1, bones = -1, viewProj = -1;
  GLint color = -1, mainTex = -1, glossiness = -1, color0 = -1, color1 = -1, color2 = -1;
  GLint decalColor = -1, decalTex = -1, damage = -1, eye = -1, ambient = -1;
  GLint dirCount = -1, dirDir = -1, dirColor = -1, pointCount = -1, pointPos = -1, pointColor = -1;
  GLint fogColor = -1, fogRange = -1, shadowMap = -1, shadowTexel = -1, alphaTexture = -1;
  unsigned frameStamp = 0;  // pass in which the per-pass uniforms were last set
};

// A framebuffer and its attachments. `samples` is -1 for a depth-only target, and DeleteTarget
// relies on that to know that `depth` is a texture and not a renderbuffer; `colorIsTexture`
// settles the same question for `color`.
struct Target {
  GLuint fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0, samples = 0;
  bool colorIsTexture = false;
};

constexpr size_t kAbsent = static_cast<size_t>(-1);

// Returns the shader even when compilation failed and appends the message to `log`. BuildProgram
// can so gather the vertex, fragment and link messages into a single error; an empty log means
// success. Messages longer than the 2048-byte buffer are cut short.
GLuint Compile(GLenum type, const std::string& source, std::string& log) {
  GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buffer[2048];
    glGetShaderInfoLog(shader, sizeof buffer, nullptr, buffer);
    log += buffer;
  }
  return shader;
}

// Draws frames for both kinds of context. Render fills `scene_` with the 3D view, copies it into
// `screen_` and puts the UI on top; ReadPixels and Present then take the image from `screen_`. GPU
// copies of meshes and textures are made on first use and found again through the handle kept in
// each Mesh or Texture. Drawing relies on GL state left by the previous step, so a method that
// changes culling, blending or depth writes puts them back.
class GLDevice final : public GraphicsDevice {
 public:
  GLDevice(GraphicsBackend kind, std::unique_ptr<GLContext> context, int w, int h)
      : GraphicsDevice(w, h), kind_(kind), context_(std::move(context)) {
    // Init issues GL calls without making the context current, so the caller must pass in one that
    // already is; both Create functions do.
    Init();
  }
  ~GLDevice() override {
    // The GL objects can be deleted only while their own context is current. `context_` is still
    // alive here because members are destroyed after this body has run.
    context_->MakeCurrent();
    for (auto& m : meshes_) DeleteMesh(m);
    for (auto& t : textures_) {
      if (t.used) glDeleteTextures(1, &t.id);
    }
    for (auto& [key, p] : programs_) {
      if (p.id) glDeleteProgram(p.id);
    }
    for (Target* t : {&scene_, &screen_, &shadow_}) DeleteTarget(*t);
    glDeleteTextures(1, &white_);
    glDeleteTextures(1, &clearTexture_);
    glDeleteTextures(1, &dot_);
  }

  GraphicsBackend backend() const override { return kind_; }

  void Resize(int w, int h) override {
    if (kind_ == GraphicsBackend::Window) return;  // the window's user sizes it
    GraphicsDevice::Resize(w, h);
  }

  void SetVsync(bool on) override {
    if (kind_ == GraphicsBackend::Window) SDL_GL_SetSwapInterval(on ? 1 : 0);
  }

  void SetFullscreen(bool on) override {
    if (auto* sdl = dynamic_cast<SdlContext*>(context_.get())) {
      SDL_SetWindowFullscreen(sdl->window(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      // Set for an SDL window alone, so fullscreen() stays false for an offscreen device whatever
      // was asked.
      fullscreen_ = on;
      // The switch can change both the drawable size and the display mode, so the device size and
      // the pacer's refresh are read again at once.
      OnWindowResized();
    }
  }
  bool fullscreen() const override { return fullscreen_; }

  float pixelsPerPoint() const override {
    if (auto* sdl = dynamic_cast<SdlContext*>(context_.get())) {
      int pw = 0, ph = 0, ww = 0, wh = 0;
      SDL_GL_GetDrawableSize(sdl->window(), &pw, &ph);
      SDL_GetWindowSize(sdl->window(), &ww, &wh);
      // Drawable pixels per window unit, measured across the width: a 1440-unit window with a
      // 2880-pixel drawable gives 2. A width of 0 gives 1 instead of dividing by zero.
      return ww > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1.0f;
    }
    return 1.0f;
  }

  void OnWindowResized() override {
    if (auto* sdl = dynamic_cast<SdlContext*>(context_.get())) {
      int pw = 0, ph = 0;
      SDL_GL_GetDrawableSize(sdl->window(), &pw, &ph);
      // Goes straight to the base class because this class's own Resize ignores requests for a
      // window. The size is taken in pixels, not window units, so a high-density display gets its
      // full resolution.
      GraphicsDevice::Resize(pw, ph);
      pacer_.SetRefresh(sdl->RefreshRate());  // it may have moved to another display
    }
  }

  void Render(const FrameData& frame) override;
  bool ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) override;
  void Present() override;
  // Blocks until the GPU has completed the commands issued so far.
  void Finish() override {
    context_->MakeCurrent();
    glFinish();
  }

  void ReleaseMesh(unsigned slot) override {
    if (slot >= meshes_.size()) return;
    context_->MakeCurrent();
    DeleteMesh(meshes_[slot]);
    freeMeshes_.push_back(slot);
  }
  void ReleaseTexture(unsigned slot) override {
    // The `used` test ignores a second release of the same slot. Without it the slot would stand
    // twice in the free list and later be handed to two textures.
    if (slot >= textures_.size() || !textures_[slot].used) return;
    context_->MakeCurrent();
    glDeleteTextures(1, &textures_[slot].id);
    textures_[slot] = {};
    freeTextures_.push_back(slot);
  }

 private:
  void Init();
  Program& ProgramFor(ShaderKind kind, bool skinned, bool depthOnly, unsigned features = 0);
  unsigned FeaturesFor(const Material& m) const;
  Program BuildProgram(const std::string& defines, bool depthOnly);
  GLMesh& Upload(const Mesh& mesh);
  GLuint TextureId(const Texture* texture, GLuint fallback);
  // True when the target was made anew (its old contents are gone).
  bool EnsureTarget(Target& t, int w, int h, int samples, bool colorTexture, bool depthOnly);
  void DeleteTarget(Target& t);
  void DeleteMesh(GLMesh& m);
  void DrawPass(const FrameData& frame, const CameraPass& pass);
  void DrawItemNow(const FrameData& frame, const DrawItem& item, const core::Mat4& view, const core::Mat4& proj,
                   const core::Vec3& eye);
  void SetPassUniforms(Program& p, const FrameData& frame, const core::Mat4& view, const core::Mat4& proj,
                       const core::Vec3& eye);
  void SetMaterial(Program& p, const Material& m);
  void RenderShadows(const FrameData& frame);
  void DrawUi(const FrameData& frame);

  GraphicsBackend kind_;
  std::unique_ptr<GLContext> context_;
  bool fullscreen_ = false;
  std::vector<GLMesh> meshes_;
  // Slots given up by ReleaseMesh. Upload takes from here before it lengthens `meshes_`, so the
  // other meshes keep their slot numbers; `freeTextures_` serves `textures_` in the same way.
  std::vector<unsigned> freeMeshes_;
  std::vector<GLTexture> textures_;
  std::vector<unsigned> freeTextures_;
  std::unordered_map<unsigned, Program> programs_;  // by shader, skinning, depth-only and features
  unsigned frameFeatures_ = 0;                      // the frame's own: shadows, fog, point lights
  Target scene_, screen_, shadow_;
  // Built-in textures for materials without their own: `white_` for the main texture, `dot_` for
  // the same on particles, and `clearTexture_`, fully transparent, for a missing decal.
  GLuint white_ = 0, clearTexture_ = 0, dot_ = 0;
  // Raised at the start of each camera pass and of the UI. A program whose `frameStamp` differs
  // has not yet had this pass's uniforms. Counting starts at 1, so a newly built program, stamped
  // 0, gets them on first use.
  unsigned passStamp_ = 0;
  bool shadowsThisFrame_ = false;
  std::uint64_t drawnSceneKey_ = 0;  // digest of what the scene target holds (0: nothing known)
  std::uint64_t drawnFrameKey_ = 0;  // the same for the finished image in the screen target
  FramePacer pacer_{0.0};            // window frames follow the display's refresh
  // Draw order scratch list, a member so that its memory is reused from pass to pass. The pointers
  // lead into the frame's own arrays and are of use only during DrawPass.
  std::vector<const DrawItem*> sorted_;
};

void GLDevice::Init() {
  glEnable(GL_DEPTH_TEST);
  glFrontFace(GL_CW);  // our front faces wind clockwise as seen on screen
  glEnable(GL_CULL_FACE);
  // Missing vertex streams read these constant values.
  glVertexAttrib3f(1, 0.0f, 1.0f, 0.0f);
  // The attribute numbers here match the stream numbers in Upload. The last two belong together:
  // bone indices of 0 with weights 1, 0, 0, 0 make a vertex without bone data follow bone 0
  // entirely.
  glVertexAttrib4f(2, 1.0f, 0.0f, 0.0f, 1.0f);
  glVertexAttrib4f(3, 1.0f, 1.0f, 1.0f, 1.0f);
  glVertexAttrib2f(4, 0.0f, 0.0f);
  glVertexAttrib2f(5, 0.0f, 0.0f);
  glVertexAttribI4i(6, 0, 0, 0, 0);
  glVertexAttrib4f(7, 1.0f, 0.0f, 0.0f, 0.0f);
  // Builds a square RGBA texture by calling `pixel` for each texel with a pointer to its four
  // bytes.
  auto makeTexture = [](int size, auto pixel) {
    std::vector<uint8_t> px(static_cast<size_t>(size * size * 4));
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) pixel(x, y, &px[static_cast<size_t>((y * size + x) * 4)]);
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // The minifying filter has to be set: GL's default expects mipmaps, and a texture that has
    // none would count as incomplete and not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
  };
  white_ = makeTexture(2, [](int, int, uint8_t* p) { std::memset(p, 255, 4); });
  clearTexture_ = makeTexture(2, [](int, int, uint8_t* p) { std::memset(p, 0, 4); });
  // Soft round particle: white with alpha falling off from the centre.
  dot_ = makeTexture(64, [](int x, int y, uint8_t* p) {
    // Texel centres are mapped to -1..1 across the 64 texels. Texel 31, 31 lies at -0.0156 on both
    // axes, so r is 0.022, a is 0.978 and the stored alpha is 243. A corner has r of about 1.39,
    // which the clamp turns into alpha 0. Squaring `a` makes the edge fade out gently with no
    // visible rim.
    const float dx = (static_cast<float>(x) + 0.5f) / 32.0f - 1.0f, dy = (static_cast<float>(y) + 0.5f) / 32.0f - 1.0f;
    const float r = std::sqrt(dx * dx + dy * dy);
    const float a = std::clamp(1.0f - r, 0.0f, 1.0f);
    p[0] = p[1] = p[2] = 255;
    p[3] = static_cast<uint8_t>(a * a * 255.0f);
  });
}

Program GLDevice::BuildProgram(const std::string& defines, bool depthOnly) {
  // GLSL wants the version line ahead of everything else, so the defines are put after it and
  // before the shader text.
  const std::string header = "#version 330 core\n" + defines;
  std::string log;
  GLuint vs = Compile(GL_VERTEX_SHADER, header + (depthOnly ? kDepthVertexShader : kVertexShader), log);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, header + (depthOnly ? kDepthFragmentShader : kFragmentShader), log);
  Program p;
  p.id = glCreateProgram();
  glAttachShader(p.id, vs);
  glAttachShader(p.id, fs);
  glLinkProgram(p.id);
  // The shaders stay attached, so GL keeps them until the program itself is deleted; these calls
  // just give up our own names for them.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buffer[2048];
    glGetProgramInfoLog(p.id, sizeof buffer, nullptr, buffer);
    log += buffer;
  }
  if (!log.empty()) core::Log::Error("Shader build failed (" + defines + "): " + log);
  // Looks up a uniform by name and yields -1 where the defines left it out or the compiler dropped
  // it as unused.
  auto u = [&](const char* name) { return glGetUniformLocation(p.id, name); };
  p.model = u("uModel");
  p.view = u("uView");
  p.proj = u("uProj");
  p.viewProj = u("uViewProj");
  p.normalMatrix = u("uNormalMatrix");
  p.shadowMatrix = u("uShadowMatrix");
  p.bones = u("uBones");
  p.color = u("_Color");
  p.mainTex = u("_MainTex");
  p.glossiness = u("_Glossiness");
  p.color0 = u("_Color0");
  p.color1 = u("_Color1");
  p.color2 = u("_Color2");
  p.decalColor = u("_DecalColor1");
  p.decalTex = u("_DecalTex2");
  p.damage = u("_Damage");
  p.eye = u("uEye");
  p.ambient = u("uAmbient");
  p.dirCount = u("uDirCount");
  p.dirDir = u("uDirDir");
  p.dirColor = u("uDirColor");
  p.pointCount = u("uPointCount");
  p.pointPos = u("uPointPos");
  p.pointColor = u("uPointColor");
  p.fogColor = u("uFogColor");
  p.fogRange = u("uFogRange");
  p.shadowMap = u("uShadowMap");
  p.shadowTexel = u("uShadowTexel");
  p.alphaTexture = u("uAlphaTexture");
  // glUniform writes to the program in use, so it is selected first. The texture units never
  // change and are set once: 0 for the main texture, 1 for the decal, 7 for the shadow map.
  // SetMaterial and RenderShadows bind to these same units.
  glUseProgram(p.id);
  if (p.mainTex >= 0) glUniform1i(p.mainTex, 0);
  if (p.decalTex >= 0) glUniform1i(p.decalTex, 1);
  if (p.shadowMap >= 0) glUniform1i(p.shadowMap, 7);
  return p;
}

// The optional parts of the shader set (see GLShaders.inc), one bit each.
enum ShaderFeature : unsigned {
  // The first three bits describe the frame and are gathered in `frameFeatures_`; the others come
  // from the material in FeaturesFor. The bits are part of the key in ProgramFor, so a new one
  // also needs an entry in `kFeatureDefines` to have any effect on the shader text.
  kShadows = 1u << 0,
  kFog = 1u << 1,
  kPointLights = 1u << 2,
  kPaint = 1u << 3,
  kDecal = 1u << 4,
  kDamage = 1u << 5,
  kMainTexture = 1u << 6,
  kLit = 1u << 7,
};
constexpr std::pair<ShaderFeature, const char*> kFeatureDefines[] = {
    {kShadows, "SHADOWS"}, {kFog, "FOG"},       {kPointLights, "POINT_LIGHTS"}, {kPaint, "PAINT"},
    {kDecal, "DECAL"},     {kDamage, "DAMAGE"}, {kMainTexture, "MAIN_TEXTURE"}, {kLit, "LIT"},
};

// What a material's shader draws with this frame; only the parts that shader has count.
unsigned GLDevice::FeaturesFor(const Material& m) const {
  // Without a texture of its own a material is drawn as if with plain white: no fetch at all.
  const unsigned texture = m.GetTexture("_MainTex") ? kMainTexture : 0u;
  // Features a shader kind makes no use of are masked out. Otherwise turning on fog, say, would
  // build a second, identical UI program.
  switch (m.shader()) {
    case ShaderKind::UI: return 0;
    case ShaderKind::Particles:
      // A lit particle material ("_Lit" 1: smoke) takes the scene's light and shadows.
      return m.GetFloat("_Lit") > 0.5f ? (frameFeatures_ & (kFog | kShadows)) | kLit : frameFeatures_ & kFog;
    case ShaderKind::Unlit: return (frameFeatures_ & kFog) | texture;
    case ShaderKind::TransparentDiffuse: return frameFeatures_ | texture | (m.GetTexture("_DecalTex2") ? kDecal : 0u);
    case ShaderKind::Standard: break;
  }
  // Standard takes everything. With shadows (1) and fog (2) in the frame, a main texture (64) and
  // a decal (16), the result is 83.
  unsigned f = frameFeatures_ | texture;
  if (m.HasProperty("_Color0")) f |= kPaint;
  if (m.GetTexture("_DecalTex2")) f |= kDecal;
  // An undamaged material draws with the variant that has no damage code. The first value above 0
  // moves it to another program, which may have to be built at that moment.
  if (m.GetFloat("_Damage", 0.0f) > 0.0f) f |= kDamage;
  return f;
}

Program& GLDevice::ProgramFor(ShaderKind kind, bool skinned, bool depthOnly, unsigned features) {
  // The depth shaders use no features, so dropping them here lets all such calls share one program
  // per skinning choice and shader kind.
  if (depthOnly) features = 0;
  // Packs the variant into one number: bit 0 depth-only, bit 1 skinned, bits 2 to 4 the shader
  // kind, features from bit 5 up. A skinned item with fog (2) and a kind of value 1 gives 64 + 4 +
  // 2 = 70. The kind has three bits, so its values must stay below 8 or they would run into the
  // features.
  const unsigned key =
      (features << 5) | (static_cast<unsigned>(kind) << 2) | (skinned ? 2u : 0u) | (depthOnly ? 1u : 0u);
  Program& p = programs_[key];
  // A new map entry has id 0 and is built here, on first use. One that failed to link still has an
  // id, so its error is logged once and not at every draw. References into an unordered_map
  // survive later insertions, so the caller may hold on to the result.
  if (p.id == 0) {
    std::string defines;
    if (skinned) defines += "#define SKINNED\n";
    for (const auto& [bit, name] : kFeatureDefines) {
      if ((features & bit) != 0) defines += std::string("#define ") + name + "\n";
    }
    if (!depthOnly) {
      switch (kind) {
        case ShaderKind::Standard: defines += "#define STANDARD\n"; break;
        case ShaderKind::TransparentDiffuse: defines += "#define TRANSPARENT\n"; break;
        case ShaderKind::Unlit: defines += "#define UNLIT\n"; break;
        case ShaderKind::Particles: defines += "#define PARTICLES\n"; break;
        case ShaderKind::UI: defines += "#define UI\n"; break;
      }
    }
    p = BuildProgram(defines, depthOnly);
  }
  return p;
}

void GLDevice::DeleteMesh(GLMesh& m) {
  // An empty slot has nothing to delete, so the destructor can walk the whole list without
  // checking.
  if (!m.used) return;
  glDeleteVertexArrays(1, &m.vao);
  glDeleteBuffers(1, &m.vbo);
  glDeleteBuffers(1, &m.ibo);
  m = {};
}

// Brings the GPU copy of a mesh up to date and returns it. There are three degrees of work: a full
// upload when the slot is new or the layout or vertex count changed, a partial one for a changed
// vertex range, and none when nothing is marked. The reference points into `meshes_`, which a
// later Upload may move, so use it before the next call.
GLMesh& GLDevice::Upload(const Mesh& constMesh) {
  Mesh& mesh = const_cast<Mesh&>(constMesh);  // the device consumes the mesh's upload marks
  GpuHandle& handle = mesh.gpu();
  // A handle counts only when it carries this device's serial and its slot is in use. Otherwise,
  // as after a change of device or a release, the mesh gets a new slot and is sent again.
  if (handle.device != serial() || handle.slot >= meshes_.size() || !meshes_[handle.slot].used) {
    unsigned slot = 0;
    if (!freeMeshes_.empty()) {
      slot = freeMeshes_.back();
      freeMeshes_.pop_back();
    } else {
      slot = static_cast<unsigned>(meshes_.size());
      meshes_.emplace_back();
    }
    GLMesh& m = meshes_[slot];
    m.used = true;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    handle = {serial(), slot};
    // The branch below compares this with the mesh's real count and so takes the full path even if
    // the mesh has no change marks left.
    m.vertexCount = -1;  // forces the full upload below
  }
  GLMesh& m = meshes_[handle.slot];
  struct Stream {
    const void* data;
    size_t stride;
    bool present;
  };
  // The position in this table is the stream's number everywhere in this function: its place in
  // `offsets`, its bit in dirtyStreams() and its vertex attribute. Stream 6 feeds attribute 7 as
  // well.
  const Stream streams[7] = {
      {mesh.vertices().data(), sizeof(core::Vec3), !mesh.vertices().empty()},
      {mesh.normals().data(), sizeof(core::Vec3), !mesh.normals().empty()},
      {mesh.tangents().data(), sizeof(core::Vec4), !mesh.tangents().empty()},
      {mesh.colors().data(), sizeof(Color), !mesh.colors().empty()},
      {mesh.uv().data(), sizeof(core::Vec2), !mesh.uv().empty()},
      {mesh.uv2().data(), sizeof(core::Vec2), !mesh.uv2().empty()},
      {mesh.boneWeights().data(), sizeof(BoneWeight), !mesh.boneWeights().empty()},
  };
  const auto n = static_cast<size_t>(mesh.vertexCount());
  size_t uploaded = 0;
  if (mesh.layoutChanged() || m.vertexCount != mesh.vertexCount()) {
    size_t total = 0;
    for (int s = 0; s < 7; ++s) {
      // Streams lie one after another, not interleaved, so a single one can be patched alone. For
      // 100 vertices with 12-byte positions and 8-byte texture coordinates, positions start at 0
      // and coordinates at 1200, 2000 bytes in total; the absent streams take no room.
      m.offsets[s] = streams[s].present ? total : kAbsent;
      if (streams[s].present) total += streams[s].stride * n;
    }
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    // Reserves the storage without filling it; the streams follow one by one. At least 16 bytes
    // are asked for, so the buffer has a size even when the mesh has no vertices.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(std::max<size_t>(total, 16)), nullptr, GL_DYNAMIC_DRAW);
    for (int s = 0; s < 7; ++s) {
      if (!streams[s].present) {
        // With the array switched off, a draw reads the constant set in Init. Stream 6 holds both
        // bone indices and weights, so both attributes have to go.
        if (s == 6) glDisableVertexAttribArray(7);
        glDisableVertexAttribArray(static_cast<GLuint>(s));
        continue;
      }
      glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(m.offsets[s]),
                      static_cast<GLsizeiptr>(streams[s].stride * n), streams[s].data);
      const auto* at = reinterpret_cast<const void*>(m.offsets[s]);
      switch (s) {
        case 0: glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, at); break;
        case 1: glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 0, at); break;
        case 2: glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 0, at); break;
        case 3: glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, 0, at); break;
        case 4: glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, 0, at); break;
        case 5: glVertexAttribPointer(5, 2, GL_FLOAT, GL_FALSE, 0, at); break;
        case 6:
          glVertexAttribIPointer(6, 4, GL_INT, sizeof(BoneWeight), at);
          glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(BoneWeight),
                                reinterpret_cast<const void*>(m.offsets[s] + offsetof(BoneWeight, weight)));
          glEnableVertexAttribArray(7);
          break;
      }
      glEnableVertexAttribArray(static_cast<GLuint>(s));
    }
    // The index buffer binding is stored in the vertex array bound above, so later draws need to
    // bind only that.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    m.vertexCount = mesh.vertexCount();
    uploaded = total;
    mesh.MarkChanged(0, 0, 0);
    m.indexBytes = 0;  // re-send indices too
  } else if (mesh.dirtyStreams() != 0) {
    // Only the changed vertex range of the changed streams goes to the GPU (denting).
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    const auto first = static_cast<size_t>(mesh.dirtyFirst());
    // The range runs from dirtyFirst up to but not including dirtyEnd. For first 10 and end 14,
    // four 12-byte positions make 48 bytes, written 120 bytes into the stream and read from the
    // same place in the mesh's array.
    const size_t count = static_cast<size_t>(mesh.dirtyEnd()) - first;
    for (int s = 0; s < 7; ++s) {
      if (!(mesh.dirtyStreams() & (1u << s)) || !streams[s].present || m.offsets[s] == kAbsent) continue;
      const size_t bytes = streams[s].stride * count;
      glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(m.offsets[s] + streams[s].stride * first),
                      static_cast<GLsizeiptr>(bytes),
                      static_cast<const uint8_t*>(streams[s].data) + streams[s].stride * first);
      uploaded += bytes;
    }
  }
  if (mesh.indicesChanged() || m.indexBytes == 0) {
    // Binding an index buffer changes whichever vertex array is bound, so this mesh's own has to
    // come first or another mesh would lose its indices.
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    // The detail levels' triangles follow the mesh's own in the one index buffer.
    const size_t own = mesh.indices().size() * sizeof(uint32_t);
    const size_t detail = mesh.detailIndices().size() * sizeof(uint32_t);
    // The minimum of 4 keeps this above 0 for a mesh without indices. With 0 the test above would
    // hold on every call and the buffer would be made again each time.
    m.indexBytes = std::max<size_t>(own + detail, 4);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indexBytes), nullptr, GL_STATIC_DRAW);
    if (own > 0) glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(own), mesh.indices().data());
    if (detail > 0) {
      glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(own), static_cast<GLsizeiptr>(detail),
                      mesh.detailIndices().data());
    }
    uploaded += m.indexBytes;
  }
  if (uploaded > 0) {
    mesh.lastUploadBytes = uploaded;
    stats_.uploadedBytes += uploaded;
  }
  // The marks are cleared once everything has been sent, so the next call finds nothing to do
  // until the mesh changes again.
  mesh.ClearDirty();
  return m;
}

// Returns the GL name for a texture, sending its pixels first if its version has moved on, or
// `fallback` for null. An upload binds the texture to the active unit, so callers select the unit
// they mean before calling.
GLuint GLDevice::TextureId(const Texture* constTexture, GLuint fallback) {
  if (constTexture == nullptr) return fallback;
  Texture& tex = const_cast<Texture&>(*constTexture);  // the device consumes the upload marks
  GpuHandle& handle = tex.gpu();
  if (handle.device != serial() || handle.slot >= textures_.size() || !textures_[handle.slot].used) {
    unsigned slot = 0;
    if (!freeTextures_.empty()) {
      slot = freeTextures_.back();
      freeTextures_.pop_back();
    } else {
      slot = static_cast<unsigned>(textures_.size());
      textures_.emplace_back();
    }
    GLTexture& t = textures_[slot];
    t.used = true;
    glGenTextures(1, &t.id);
    handle = {serial(), slot};
    // A new slot has no storage, so a small changed rectangle left over from earlier must not be
    // taken as enough.
    tex.wholeDirty = true;
  }
  GLTexture& t = textures_[handle.slot];
  if (t.version != tex.version()) {
    glBindTexture(GL_TEXTURE_2D, t.id);
    const bool r8 = tex.format() == TextureFormat::R8;
    // GL assumes rows that start on 4-byte boundaries. A single-channel image 5 pixels wide has
    // 5-byte rows, which would be read askew without this.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum format = r8 ? GL_RED : GL_RGBA;
    if (tex.wholeDirty || t.width != tex.width() || t.height != tex.height()) {
      glTexImage2D(GL_TEXTURE_2D, 0, r8 ? GL_R8 : GL_RGBA8, tex.width(), tex.height(), 0, format, GL_UNSIGNED_BYTE,
                   tex.pixels().data());
      stats_.uploadedBytes += tex.pixels().size();
    } else if (tex.dirtyW > 0) {
      // Tells GL that the source rows are as long as the whole texture, so it can pick a rectangle
      // out of the middle without a copy. It is set back to 0 afterwards because it would distort
      // later uploads too.
      glPixelStorei(GL_UNPACK_ROW_LENGTH, tex.width());
      // Byte position of the rectangle's first pixel. At x 10, y 3 in a texture 256 wide with 4
      // channels this is (3 * 256 + 10) * 4 = 3112.
      const size_t at =
          (static_cast<size_t>(tex.dirtyY) * static_cast<size_t>(tex.width()) + static_cast<size_t>(tex.dirtyX)) *
          static_cast<size_t>(tex.channels());
      glTexSubImage2D(GL_TEXTURE_2D, 0, tex.dirtyX, tex.dirtyY, tex.dirtyW, tex.dirtyH, format, GL_UNSIGNED_BYTE,
                      tex.pixels().data() + at);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      stats_.uploadedBytes += static_cast<size_t>(tex.dirtyW * tex.dirtyH * tex.channels());
    }
    // Mipmaps are made again after a partial update too, since the smaller levels still show the
    // old pixels. Filter and wrap are applied in this block as well, so a change to them takes
    // effect with the next change of version.
    const bool mips = tex.mipmaps && tex.filter == TextureFilter::Bilinear;
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    const GLint mag = tex.filter == TextureFilter::Point ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mips ? GL_LINEAR_MIPMAP_LINEAR : mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    const GLint wrap = tex.wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    t.version = tex.version();
    t.width = tex.width();
    t.height = tex.height();
    tex.wholeDirty = false;
    tex.dirtyW = 0;
  }
  return t.id;
}

void GLDevice::DeleteTarget(Target& t) {
  if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
  if (t.colorIsTexture) {
    if (t.color) glDeleteTextures(1, &t.color);
  } else if (t.color) {
    glDeleteRenderbuffers(1, &t.color);
  }
  if (t.depth) {
    if (t.samples < 0) {
      glDeleteTextures(1, &t.depth);
    } else {
      glDeleteRenderbuffers(1, &t.depth);
    }
  }
  t = {};
}

// samples < 0 marks a depth-only target whose depth is a comparison texture (shadow map).
bool GLDevice::EnsureTarget(Target& t, int w, int h, int samples, bool colorTexture, bool depthOnly) {
  // Depth-only targets are filed under -1 whatever sample count was passed, the mark DeleteTarget
  // looks for.
  const int key = depthOnly ? -1 : samples;
  if (t.fbo && t.width == w && t.height == h && t.samples == key && t.colorIsTexture == colorTexture) return false;
  // Must come before the fields are overwritten: the old `samples` and `colorIsTexture` decide
  // which kind of GL object is deleted.
  DeleteTarget(t);
  t.width = w;
  t.height = h;
  t.samples = key;
  t.colorIsTexture = colorTexture;
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  if (depthOnly) {
    glGenTextures(1, &t.depth);
    glBindTexture(GL_TEXTURE_2D, t.depth);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    // Linear filtering together with the compare mode below makes a lookup return a blend of
    // neighbouring depth comparisons, which softens the shadow edge a little.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.depth, 0);
    // This target has no colour attachment, so drawing and reading colour are turned off;
    // otherwise the framebuffer could count as incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
  } else {
    if (colorTexture) {
      glGenTextures(1, &t.color);
      glBindTexture(GL_TEXTURE_2D, t.color);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    } else {
      glGenRenderbuffers(1, &t.color);
      glBindRenderbuffer(GL_RENDERBUFFER, t.color);
      // A count of 0 asks for ordinary storage. Colour and depth must use the same count or the
      // framebuffer would be incomplete, hence the same expression for both.
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, GL_RGBA8, w, h);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
    }
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, GL_DEPTH_COMPONENT24, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  }
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    core::Log::Error("Render target " + std::to_string(w) + "x" + std::to_string(h) + " is incomplete");
  }
  return true;
}

void GLDevice::SetPassUniforms(Program& p, const FrameData& frame, const core::Mat4& view, const core::Mat4& proj,
                               const core::Vec3& eye) {
  // Items that share a program within a pass need these values sent once. The program must be in
  // use before the call, and `passStamp_` must have been raised for the pass, or the previous
  // camera's matrices would remain.
  if (p.frameStamp == passStamp_) return;
  p.frameStamp = passStamp_;
  glUniformMatrix4fv(p.view, 1, GL_FALSE, glm::value_ptr(view));
  glUniformMatrix4fv(p.proj, 1, GL_FALSE, glm::value_ptr(proj));
  if (p.eye >= 0) glUniform3f(p.eye, eye.x, eye.y, eye.z);
  if (p.ambient >= 0) glUniform3f(p.ambient, frame.ambient.r, frame.ambient.g, frame.ambient.b);
  // The array sizes are the limits: 2 directional lights of three floats, and 8 point lights with
  // four for position and range and three for colour. Lights beyond that are left out in list
  // order, so the caller's order decides which count.
  float dirDir[6] = {}, dirColor[6] = {}, pointPos[32] = {}, pointColor[24] = {};
  int dirs = 0, points = 0;
  for (const LightData& l : frame.lights) {
    if (l.directional && dirs < 2) {
      std::memcpy(&dirDir[dirs * 3], glm::value_ptr(l.direction), sizeof(float) * 3);
      dirColor[dirs * 3] = l.color.r, dirColor[dirs * 3 + 1] = l.color.g, dirColor[dirs * 3 + 2] = l.color.b;
      ++dirs;
    } else if (!l.directional && points < 8) {
      pointPos[points * 4] = l.position.x, pointPos[points * 4 + 1] = l.position.y,
                        pointPos[points * 4 + 2] = l.position.z;
      // The range travels in the fourth component and is kept above zero, so that the shader never
      // receives a zero or negative one.
      pointPos[points * 4 + 3] = std::max(l.range, 0.001f);
      pointColor[points * 3] = l.color.r, pointColor[points * 3 + 1] = l.color.g,
                          pointColor[points * 3 + 2] = l.color.b;
      ++points;
    }
  }
  if (p.dirCount >= 0) {
    glUniform1i(p.dirCount, dirs);
    glUniform3fv(p.dirDir, 2, dirDir);
    glUniform3fv(p.dirColor, 2, dirColor);
  }
  if (p.pointCount >= 0) {
    glUniform1i(p.pointCount, points);
    glUniform4fv(p.pointPos, 8, pointPos);
    glUniform3fv(p.pointColor, 8, pointColor);
  }
  if (p.fogColor >= 0) {
    glUniform3f(p.fogColor, frame.fog.color.r, frame.fog.color.g, frame.fog.color.b);
    glUniform2f(p.fogRange, frame.fog.start, frame.fog.end);
  }
  if (p.shadowMatrix >= 0) {
    glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, glm::value_ptr(frame.shadowViewProjection));
    // The width of one shadow map texel in texture coordinates, for example 1/2048 = 0.00049 for a
    // map of 2048.
    glUniform1f(p.shadowTexel, shadow_.width > 0 ? 1.0f / static_cast<float>(shadow_.width) : 0.0f);
  }
}

void GLDevice::SetMaterial(Program& p, const Material& m) {
  const Color c = m.GetColor("_Color");
  glUniform4f(p.color, c.r, c.g, c.b, c.a);
  if (p.glossiness >= 0) glUniform1f(p.glossiness, m.GetFloat("_Glossiness", 0.5f));
  const Texture* main = m.GetTexture("_MainTex").get();
  glActiveTexture(GL_TEXTURE0);
  // TextureId runs before the bind, so an upload that binds along the way ends with the same
  // texture on unit 0.
  glBindTexture(GL_TEXTURE_2D, TextureId(main, m.shader() == ShaderKind::Particles ? dot_ : white_));
  if (p.alphaTexture >= 0) glUniform1i(p.alphaTexture, main && main->format() == TextureFormat::R8 ? 1 : 0);
  if (p.color0 >= 0) {
    // The second and third paint colours default to the first, so a material that sets just
    // `_Color0` comes out in one colour.
    const Color c0 = m.GetColor("_Color0"), c1 = m.GetColor("_Color1", c0), c2 = m.GetColor("_Color2", c0);
    glUniform4f(p.color0, c0.r, c0.g, c0.b, c0.a);
    glUniform4f(p.color1, c1.r, c1.g, c1.b, c1.a);
    glUniform4f(p.color2, c2.r, c2.g, c2.b, c2.a);
  }
  if (p.damage >= 0) glUniform1f(p.damage, m.GetFloat("_Damage", 0.0f));
  if (p.decalTex >= 0) {
    const Color d = m.GetColor("_DecalColor1");
    glUniform4f(p.decalColor, d.r, d.g, d.b, d.a);
    // Unit 1 is selected before TextureId because a first upload of the decal binds it to the
    // active unit; on unit 0 that would push out the main texture. Unit 0 is selected again
    // afterwards, as the other code expects.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, TextureId(m.GetTexture("_DecalTex2").get(), clearTexture_));
    glActiveTexture(GL_TEXTURE0);
  }
}

// The detail level an item asks for, when its mesh has it; null draws the full mesh.
const DetailLevel* DetailOf(const DrawItem& item) {
  const std::vector<DetailLevel>& levels = item.mesh->detailLevels();
  // With three levels, a detail of 0 to 2 picks one of them, while -1 or 3 falls back to the full
  // mesh.
  if (item.detail < 0 || static_cast<size_t>(item.detail) >= levels.size()) return nullptr;
  const DetailLevel& level = levels[static_cast<size_t>(item.detail)];
  if (item.subMesh >= static_cast<int>(level.subMeshes.size())) return nullptr;
  return &level;
}

void GLDevice::DrawItemNow(const FrameData& frame, const DrawItem& item, const core::Mat4& view, const core::Mat4& proj,
                           const core::Vec3& eye) {
  // Incomplete items are skipped without a message. DetailOf checks only the upper bound of the
  // submesh number, so the range test on the next line has to come before it.
  if (item.mesh == nullptr || item.material == nullptr || item.mesh->vertexCount() == 0) return;
  if (item.subMesh < 0 || item.subMesh >= item.mesh->subMeshCount()) return;
  const DetailLevel* level = DetailOf(item);
  const SubMesh& sub =
      level != nullptr ? level->subMeshes[static_cast<size_t>(item.subMesh)] : item.mesh->subMesh(item.subMesh);
  const uint32_t count = level != nullptr ? sub.indexCount : item.mesh->drawIndexCount(item.subMesh);
  if (count == 0) return;
  const bool skinned = item.bones != nullptr && item.boneCount > 0;
  Program& p = ProgramFor(item.material->shader(), skinned, false, FeaturesFor(*item.material));
  glUseProgram(p.id);
  SetPassUniforms(p, frame, view, proj, eye);
  SetMaterial(p, *item.material);
  if (skinned) {
    // A skinned item sends its bones in place of a model matrix, at most 64 of them; further ones
    // are cut off.
    glUniformMatrix4fv(p.bones, std::min(item.boneCount, 64), GL_FALSE, glm::value_ptr(item.bones[0]));
  } else {
    glUniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(item.model));
    if (p.normalMatrix >= 0) {
      // Normals need the inverse transpose to stay at right angles to a surface that is scaled
      // unevenly. For a scale of 2, 1, 1 the matrix has 0.5, 1, 1 on its diagonal.
      const glm::mat3 nm = glm::inverseTranspose(glm::mat3(item.model));
      glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, glm::value_ptr(nm));
    }
  }
  GLMesh& m = Upload(*item.mesh);
  glBindVertexArray(m.vao);
  // A shell that may be seen from inside (a car body round the driver's eye) draws both sides.
  const bool bothSides = item.material->GetFloat("_TwoSided") > 0.5f && glIsEnabled(GL_CULL_FACE);
  if (bothSides) glDisable(GL_CULL_FACE);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(static_cast<size_t>(sub.indexStart) * sizeof(uint32_t)));
  // Culling comes back only if it was on before. For particles and the UI the caller has already
  // switched it off, and turning it on here would affect the items that follow.
  if (bothSides) glEnable(GL_CULL_FACE);
  ++stats_.drawCalls;
  stats_.triangles += count / 3;
}

void GLDevice::RenderShadows(const FrameData& frame) {
  // Stored for Render, which reads it afterwards to decide whether the frame's shaders include
  // shadows. So it must be set even when the method returns at once.
  shadowsThisFrame_ = frame.shadows && frame.quality.shadows && frame.quality.shadowMapSize > 0;
  if (!shadowsThisFrame_) return;
  const int size = frame.quality.shadowMapSize;
  EnsureTarget(shadow_, size, size, 0, false, true);
  glBindFramebuffer(GL_FRAMEBUFFER, shadow_.fbo);
  glViewport(0, 0, size, size);
  // glClear obeys the scissor rectangle and the depth write mask, so both have to be in the right
  // state for the whole map to be cleared.
  glDisable(GL_SCISSOR_TEST);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  // Only faces turned to the sun cast: a ray from above into a closed body, or into a car
  // shell open underneath, always enters through one, and the rasteriser is spared the
  // faces turned away, half of every body.
  glEnable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depths slightly away from the light, more on steep faces, so that lit
  // surfaces do not shadow themselves in specks.
  glPolygonOffset(2.0f, 4.0f);
  for (const DrawItem& item : frame.shadowCasters) {
    if (item.mesh == nullptr || item.mesh->vertexCount() == 0 || item.mesh->indices().empty()) continue;
    const bool skinned = item.bones != nullptr && item.boneCount > 0;
    Program& p = ProgramFor(ShaderKind::Standard, skinned, true);
    glUseProgram(p.id);
    // Sent for every caster: this path does not use `frameStamp`, and the light's matrix may
    // differ from the last frame's.
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(frame.shadowViewProjection));
    if (skinned) {
      glUniformMatrix4fv(p.bones, std::min(item.boneCount, 64), GL_FALSE, glm::value_ptr(item.bones[0]));
    } else {
      glUniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(item.model));
    }
    GLMesh& m = Upload(*item.mesh);
    glBindVertexArray(m.vao);
    // Depth needs no materials: the whole mesh goes in one call.
    const DetailLevel* level = DetailOf(item);
    const SubMesh whole =
        level != nullptr ? level->whole : SubMesh{0, static_cast<uint32_t>(item.mesh->indices().size())};
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(whole.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<size_t>(whole.indexStart) * sizeof(uint32_t)));
    ++stats_.shadowDrawCalls;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glEnable(GL_CULL_FACE);
  // Unit 7 is where BuildProgram pointed the shadow sampler. The map stays bound there for the
  // camera passes, and unit 0 becomes active again for the code that binds material textures.
  glActiveTexture(GL_TEXTURE7);
  glBindTexture(GL_TEXTURE_2D, shadow_.depth);
  glActiveTexture(GL_TEXTURE0);
}

void GLDevice::DrawPass(const FrameData& frame, const CameraPass& pass) {
  ++passStamp_;
  // The viewport is a fraction of the scene target, which may be smaller or larger than the
  // screen. With a target of 1280 by 720, the right half (0.5, 0, 0.5, 1) gives x 640, y 0, width
  // 640, height 720.
  const int x = static_cast<int>(std::lround(pass.viewport[0] * static_cast<float>(scene_.width)));
  const int y = static_cast<int>(std::lround(pass.viewport[1] * static_cast<float>(scene_.height)));
  const int w = static_cast<int>(std::lround(pass.viewport[2] * static_cast<float>(scene_.width)));
  const int h = static_cast<int>(std::lround(pass.viewport[3] * static_cast<float>(scene_.height)));
  if (w <= 0 || h <= 0) return;
  glViewport(x, y, w, h);
  // The viewport does not limit glClear, but the scissor does. Without it a second camera's clear
  // would wipe out what the first one drew elsewhere on the target.
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, w, h);
  GLbitfield clear = 0;
  if (pass.clearColor) {
    glClearColor(pass.background.r, pass.background.g, pass.background.b, 1.0f);
    clear |= GL_COLOR_BUFFER_BIT;
  }
  if (pass.clearDepth) clear |= GL_DEPTH_BUFFER_BIT;
  // With depth writes off, the depth clear would have no effect.
  glDepthMask(GL_TRUE);
  if (clear) glClear(clear);
  glDisable(GL_SCISSOR_TEST);

  // Opaque: near to far by each item's farthest reach, so what stands in front fills the
  // depth buffer first and the pixels it hides are never shaded; the wide ground, reaching
  // farthest, comes last. Ties group by shader and material.
  sorted_.clear();
  // The comparison reads each item's material without a test, so items in a pass must have one;
  // the null check in DrawItemNow comes after the sort.
  for (const DrawItem& item : pass.opaque) sorted_.push_back(&item);
  std::sort(sorted_.begin(), sorted_.end(), [](const DrawItem* a, const DrawItem* b) {
    if (a->material->renderQueue != b->material->renderQueue)
      return a->material->renderQueue < b->material->renderQueue;
    // A car at depth 10 with radius 3 reaches 13, while ground at depth 5 with radius 500 reaches
    // 505. The car is drawn first although the ground's centre is nearer.
    const float reachA = a->depth + a->radius, reachB = b->depth + b->radius;
    if (reachA != reachB) return reachA < reachB;
    if (a->material->shader() != b->material->shader()) return a->material->shader() < b->material->shader();
    return a->material < b->material;
  });
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  for (const DrawItem* item : sorted_) DrawItemNow(frame, *item, pass.view, pass.projection, pass.eye);

  // See-through: blended, depth-tested, not depth-written, far to near.
  sorted_.clear();
  for (const DrawItem& item : pass.transparent) sorted_.push_back(&item);
  // Items sit in one array, so their addresses keep the given order among equals (no
  // stable_sort: it allocates every frame).
  std::sort(sorted_.begin(), sorted_.end(), [](const DrawItem* a, const DrawItem* b) {
    if (a->material->renderQueue != b->material->renderQueue)
      return a->material->renderQueue < b->material->renderQueue;
    // Blending depends on what is already there, so within a render queue the farther item goes
    // first.
    if (a->depth != b->depth) return a->depth > b->depth;
    return a < b;
  });
  glEnable(GL_BLEND);
  // Alpha is blended by its own rule so that an opaque image stays opaque. Alpha 0.5 over 1 gives
  // 0.5 + 1 * 0.5 = 1; using the colour factors for alpha would give 0.75 and leave see-through
  // spots in a screenshot.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  for (const DrawItem* item : sorted_) {
    const bool particles = item->material->shader() == ShaderKind::Particles;
    // Particles are drawn from both sides. DrawItemNow looks at the current culling state and
    // therefore leaves this setting alone.
    if (particles) glDisable(GL_CULL_FACE);
    DrawItemNow(frame, *item, pass.view, pass.projection, pass.eye);
    if (particles) glEnable(GL_CULL_FACE);
  }
  // The next pass, and the depth clear of the next frame's shadow map, need depth writes on again.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void GLDevice::DrawUi(const FrameData& frame) {
  if (frame.ui.empty()) return;
  // The UI has its own matrices, so it counts as a pass of its own and SetPassUniforms sends them.
  ++passStamp_;
  glViewport(0, 0, screen_.width, screen_.height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Maps frame pixels to the screen with the origin at the lower left: in a frame 1920 wide, x 0
  // lands at -1, 960 at 0 and 1920 at 1.
  const core::Mat4 proj =
      glm::orthoLH_NO(0.0f, static_cast<float>(frame.width), 0.0f, static_cast<float>(frame.height), -1.0f, 1.0f);
  const core::Mat4 view(1.0f);
  // Items are drawn in the order given, with no depth test and no sorting, so later ones cover
  // earlier ones.
  for (const DrawItem& item : frame.ui) {
    const int before = stats_.drawCalls;
    DrawItemNow(frame, item, view, proj, core::Vec3(0.0f));
    // Counted as a difference because DrawItemNow adds no draw call for an item it skips.
    stats_.uiDrawCalls += stats_.drawCalls - before;
  }
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
}

void GLDevice::Render(const FrameData& frame) {
  context_->MakeCurrent();
  // The counters cover one Render call. Present later reads `frameReused` from here, so it must
  // follow the Render whose image it shows.
  stats_ = {};
  const int w = std::max(frame.width, 1), h = std::max(frame.height, 1);
  const int samples = std::max(frame.quality.msaa, 1);
  // A multisampled image resolves only at the same size, so multisampling renders full size.
  const float scale = samples > 1 ? 1.0f : std::clamp(frame.quality.resolutionScale, 0.1f, 4.0f);
  // 1920 by 1080 at a scale of 0.75 becomes 1440 by 810. The lower bound of 1 keeps a tiny frame
  // from asking for an empty target.
  const int sw = std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * scale)));
  const int sh = std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * scale)));
  // Both targets are settled before the reuse tests, since a target made anew has lost the image
  // that the stored keys describe.
  const bool newScreen = EnsureTarget(screen_, w, h, 0, true, false);
  const bool newScene = EnsureTarget(scene_, sw, sh, samples, false, false);

  // Nothing in the 3D view changed since it was drawn (a paused race, a still menu): the
  // scene image from then still holds it, and only the UI on top is drawn again.
  stats_.sceneReused = frame.sceneKey != 0 && frame.sceneKey == drawnSceneKey_ && !newScreen && !newScene;
  // Nor did the UI (a still pause menu): the finished image stands, and is not shown again.
  stats_.frameReused = stats_.sceneReused && frame.frameKey != 0 && frame.frameKey == drawnFrameKey_;
  // Nothing is drawn or copied; `screen_` still holds the finished image for ReadPixels, and
  // Present merely waits.
  if (stats_.frameReused) return;
  drawnFrameKey_ = frame.frameKey;
  if (!stats_.sceneReused) {
    // A key of 0 stored here does not match later, because the test above rejects 0; such a scene
    // is drawn anew each time.
    drawnSceneKey_ = frame.sceneKey;
    RenderShadows(frame);
    // Must follow RenderShadows, which sets `shadowsThisFrame_`, and come before the passes, whose
    // items choose their programs by these bits.
    frameFeatures_ = (shadowsThisFrame_ ? kShadows : 0u) | (frame.fog.enabled ? kFog : 0u);
    for (const LightData& l : frame.lights) frameFeatures_ |= l.directional ? 0u : kPointLights;
    glBindFramebuffer(GL_FRAMEBUFFER, scene_.fbo);
    // With no camera there is no pass to clear the target, and the old picture would be copied to
    // the screen.
    if (frame.passes.empty()) {
      glViewport(0, 0, sw, sh);
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (const CameraPass& pass : frame.passes) DrawPass(frame, pass);
  }

  glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, screen_.fbo);
  // Resolves the samples or scales the image, and covers everything the last UI left in `screen_`.
  // The UI is never drawn into `scene_`, which is why a reused scene can take a new UI. Equal
  // sizes need no filtering; otherwise the scaling is linear.
  glBlitFramebuffer(0, 0, sw, sh, 0, 0, w, h, GL_COLOR_BUFFER_BIT, (sw == w && sh == h) ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, screen_.fbo);
  DrawUi(frame);
  glBindVertexArray(0);
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    static int reported = 0;
    // At most five errors are logged in the life of the process, so a fault that returns each
    // frame does not flood the log.
    if (reported++ < 5) core::Log::Error("OpenGL error " + std::to_string(error) + " while drawing a frame");
  }
}

bool GLDevice::ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) {
  // Before the first Render there is no image, so the size is reported as 0 by 0 and `rgba` is
  // left as it was.
  if (screen_.fbo == 0) {
    w = h = 0;
    return false;
  }
  context_->MakeCurrent();
  w = screen_.width;
  h = screen_.height;
  rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, screen_.fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The result is the finished image including the UI, four bytes per pixel, with the bottom row
  // first as GL delivers it.
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return true;
}

void GLDevice::Present() {
  if (kind_ != GraphicsBackend::Window || screen_.fbo == 0) return;
  // The window already shows this image; the pacer still holds the loop to the refresh.
  if (stats_.frameReused) {
    pacer_.FrameShown();
    return;
  }
  context_->MakeCurrent();
  int pw = screen_.width, ph = screen_.height;
  // The window may have changed size since Render, so its present size is asked for and the image
  // is stretched to fit.
  if (auto* sdl = dynamic_cast<SdlContext*>(context_.get())) SDL_GL_GetDrawableSize(sdl->window(), &pw, &ph);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, screen_.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, screen_.width, screen_.height, 0, 0, pw, ph, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  context_->Swap();
  // Comes after the swap so that time spent waiting for the display counts towards the frame, and
  // the pacer sleeps only for what is left.
  pacer_.FrameShown();
}

void LogContext(GraphicsBackend kind) {
  core::Log::Info(std::string("Graphics: ") + BackendName(kind) + ", " +
                  reinterpret_cast<const char*>(glGetString(GL_VERSION)) + ", " +
                  reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}

bool CoreProfileOk(std::string& error) {
  // epoxy gives the version as ten times the major number plus the minor, so 33 stands for 3.3. It
  // asks the current context, so one must exist by now.
  if (epoxy_gl_version() < 33) {
    error = "OpenGL " + std::to_string(epoxy_gl_version()) + " is below 3.3";
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<GraphicsDevice> CreateOffscreenGL(const GraphicsSettings& settings, std::string& error) {
  // The early returns below destroy the context through its unique_ptr, so a refused version
  // leaves nothing behind.
  auto context = EglContext::Create(error);
  if (!context) return nullptr;
  if (!CoreProfileOk(error)) return nullptr;
  LogContext(GraphicsBackend::Offscreen);
  return std::make_unique<GLDevice>(GraphicsBackend::Offscreen, std::move(context), settings.width, settings.height);
}

std::unique_ptr<GraphicsDevice> CreateWindowGL(const GraphicsSettings& settings, std::string& error) {
  // Checked first so that a machine without a display gets a plain message before SDL is started
  // at all.
  if (!ProbeDisplay()) {
    error = "no display";
    return nullptr;
  }
  auto context = SdlContext::Create(settings, error);
  if (!context) return nullptr;
  if (!CoreProfileOk(error)) return nullptr;
  LogContext(GraphicsBackend::Window);
  auto device =
      std::make_unique<GLDevice>(GraphicsBackend::Window, std::move(context), settings.width, settings.height);
  // The requested size is in window units. This replaces it with the real pixel size and gives the
  // pacer the display's refresh rate, until then the 60 Hz default.
  device->OnWindowResized();
  // The window was already created fullscreen; the call also records the state, so that
  // fullscreen() answers correctly.
  if (settings.fullscreen) device->SetFullscreen(true);
  return device;
}

bool ProbeDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display. This looks only at the environment and
  // does not try to connect.
  return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

}  // namespace engine::detail
