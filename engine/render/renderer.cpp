/*
 * Draws a FrameDescription with OpenGL 3.3 and reads the results back as images. create loads the
 * font and then builds programs, vertex arrays and buffers; render draws the texture passes, the
 * world, the overlay, the requested backdrop and the UI, in that order. Textures and render
 * targets share one table in Impl, and callers hold ids into it. The window's GL context must be
 * current for these calls, and the window must outlive the renderer. GL images here start at the
 * bottom row, while createTexture's input and PNG files start at the top, so rows are flipped on
 * the way in and out.
 */
#include "engine/render/renderer.h"

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/render/internal/gl_shaders.h"
#include "engine/render/internal/renderer_gl.h"
#include "engine/render/primitives.h"

namespace engine {

namespace {

// Float attributes 0..n-1 of the given sizes, interleaved in the bound buffer.
void interleavedFloatAttributes(std::initializer_list<GLint> sizes, size_t stride) {
  // Counted in floats and turned into bytes at the call: sizes {3, 3, 4} give offsets 0, 3 and 6,
  // that is bytes 0, 12 and 24. A size's place in the list is its attribute location in the
  // shader.
  size_t offset = 0;
  GLuint index = 0;
  for (GLint size : sizes) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                          reinterpret_cast<void*>(offset * sizeof(float)));
    offset += static_cast<size_t>(size);
    ++index;
  }
}

// A vertex array with four 2D corners as attribute 0, left bound.
void staticQuad2D(const std::array<float, 8>& corners, GLuint& vao, GLuint& buffer) {
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof(float) * corners.size(), corners.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
}

constexpr int kMaxBlurTexels = 32;  // radius at half resolution

GLuint compileShader(GLenum type, std::initializer_list<const char*> sources, std::string& error) {
  // GLSL wants the version line ahead of everything else, so it is put here once. The pieces are
  // joined in the order given, which lets a shared piece such as the fog code come before the
  // shader that uses it.
  std::vector<const char*> all{"#version 330 core\n"};
  all.insert(all.end(), sources.begin(), sources.end());
  const GLuint s = glCreateShader(type);
  glShaderSource(s, static_cast<GLsizei>(all.size()), all.data(), nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
            " shader does not compile: " + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

GLuint buildProgram(std::initializer_list<const char*> vertex,
                    std::initializer_list<const char*> fragment, std::string& error) {
  const GLuint vs = compileShader(GL_VERTEX_SHADER, vertex, error);
  // 0 is no valid GL name, so it serves as the failure value, with the reason in error.
  if (!vs) return 0;
  const GLuint fs = compileShader(GL_FRAGMENT_SHADER, fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  const GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // The linked program no longer needs its shaders. While attached they are merely marked, and GL
  // frees them along with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string("shader program does not link: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

void FogUniforms::locate(GLuint program) {
  // A uniform the linker dropped as unused gives -1, and GL silently ignores values set at -1.
  cameraPosition = glGetUniformLocation(program, "uCameraPosition");
  color = glGetUniformLocation(program, "uFogColor");
  range = glGetUniformLocation(program, "uFogRange");
}

// ---- PixelImage ----

Color PixelImage::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return Color::clear();
  // Rows follow each other without padding, four bytes a pixel: in an image 10 wide, pixel (3, 2)
  // starts at byte (2 * 10 + 3) * 4 = 92. The cast widens the product before it can overflow an
  // int.
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

Color PixelImage::average(int x0, int y0, int x1, int y1) const {
  // The rectangle is clipped to the image, and x1 and y1 lie just outside it: 0 to 2 covers
  // columns 0 and 1. With nothing left after clipping, the result is the clear colour.
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width);
  y1 = std::min(y1, height);
  if (x1 <= x0 || y1 <= y0) return Color::clear();
  double sum[4] = {};
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      for (int k = 0; k < 4; ++k) sum[k] += p[k];
    }
  }
  // Divides by pixel count and by 255 in one go: two pixels of 255 and 0 sum to 255, and 255 / 510
  // gives 0.5.
  const double n = 255.0 * (x1 - x0) * (y1 - y0);
  return {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n),
          static_cast<float>(sum[2] / n), static_cast<float>(sum[3] / n)};
}

bool writePng(const PixelImage& image, const std::string& path, std::string& error) {
  if (image.width <= 0 || image.height <= 0) {
    error = "cannot write '" + path + "': the image is empty";
    return false;
  }
  const size_t stride = static_cast<size_t>(image.width) * 4;
  // Pixels read from GL come bottom row first and PNG wants the top row first; in an image 3 high,
  // row 0 goes to row 2.
  std::vector<uint8_t> flipped(image.rgba.size());
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(&flipped[(image.height - 1 - y) * stride], &image.rgba[y * stride], stride);
  }
  // Encoded in memory and written here: stb's own file writer does not
  // report a full disk or a failed close.
  std::vector<unsigned char> png;
  // Captures nothing, since stb takes a plain function pointer; the output vector travels through
  // the context argument.
  auto append = [](void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    out->insert(out->end(), static_cast<unsigned char*>(data),
                static_cast<unsigned char*>(data) + size);
  };
  if (!stbi_write_png_to_func(append, &png, image.width, image.height, 4, flipped.data(),
                              static_cast<int>(stride))) {
    error = "cannot write '" + path + "': the image could not be encoded";
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot write '" + path + "': " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  // Saved before fclose, which may overwrite errno.
  const int savedErrno = errno;
  // Closed even after a short write, so the handle is not leaked. Buffered bytes may reach the
  // disk just here, so a failure counts as a failed write.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    // A failed write reports the errno saved from it; if the write went through, the errno is the
    // one fclose left.
    error = "cannot write '" + path + "': " + std::strerror(written ? errno : savedErrno);
    return false;
  }
  return true;
}

// ---- set-up ----

Renderer::Impl::~Impl() {
  // Runs GL deletes, so the context must still exist: the renderer goes before its window.
  for (auto& [id, t] : textures) releaseTexture(t);
  releaseTexture(blurA);
  releaseTexture(blurB);
  const GLuint buffers[] = {batchVertexBuffer, batchIndexBuffer, cornerBuffer,    billboardBuffer,
                            lineBuffer,        uiBuffer,         screenQuadBuffer};
  // The counts here and below are written by hand and must match the arrays.
  glDeleteBuffers(7, buffers);
  const GLuint vaos[] = {batchVao, billboardVao, lineVao, uiVao, screenQuadVao};
  glDeleteVertexArrays(5, vaos);
  const GLuint tex[] = {whiteTexture, fontTexture};
  glDeleteTextures(2, tex);
  for (GLuint p :
       {meshProgram.id, billboardProgram.id, lineProgram.id, uiProgram.id, blurProgram.id}) {
    // Programs that a failed init did not get to build are 0, which glDeleteProgram ignores.
    glDeleteProgram(p);
  }
  releaseLighting();
}

bool Renderer::Impl::init(std::string& error) {
  namespace s = gl_shaders;
  // Each program is built only if the one before it succeeded, so error keeps the first failure
  // and testing the last id below covers the whole chain.
  meshProgram.id = buildProgram({s::kMeshVertex}, {s::kFog, s::kMeshFragment}, error);
  billboardProgram.id =
      meshProgram.id ? buildProgram({s::kBillboardVertex}, {s::kFog, s::kBillboardFragment}, error)
                     : 0;
  lineProgram.id =
      billboardProgram.id ? buildProgram({s::kLineVertex}, {s::kFog, s::kLineFragment}, error) : 0;
  uiProgram.id = lineProgram.id ? buildProgram({s::kUiVertex}, {s::kUiFragment}, error) : 0;
  blurProgram.id = uiProgram.id ? buildProgram({s::kBlurVertex}, {s::kBlurFragment}, error) : 0;
  if (!blurProgram.id || !initLighting(error)) return false;

  auto loc = [](GLuint p, const char* name) { return glGetUniformLocation(p, name); };
  meshProgram.locate();
  billboardProgram.viewProjection = loc(billboardProgram.id, "uViewProjection");
  billboardProgram.cameraRight = loc(billboardProgram.id, "uCameraRight");
  billboardProgram.cameraUp = loc(billboardProgram.id, "uCameraUp");
  billboardProgram.fog.locate(billboardProgram.id);
  lineProgram.viewProjection = loc(lineProgram.id, "uViewProjection");
  lineProgram.fog.locate(lineProgram.id);
  uiProgram.projection = loc(uiProgram.id, "uProjection");
  uiProgram.sprite = loc(uiProgram.id, "uSprite");
  uiProgram.font = loc(uiProgram.id, "uFont");
  blurProgram.source = loc(blurProgram.id, "uSource");
  blurProgram.direction = loc(blurProgram.id, "uDirection");
  blurProgram.radius = loc(blurProgram.id, "uRadius");

  // Primitive meshes stay on the CPU: each frame's draws are transformed into
  // one vertex stream (llvmpipe pays a fixed cost per draw and per instance
  // that dwarfs a few thousand vertex transforms).
  for (int i = 0; i < kMeshBuckets; ++i) {
    // The index packs shape and detail as shape * kMeshDetails + detail. If there were 3 details,
    // index 7 would be shape 2 at detail 1.
    meshes[static_cast<size_t>(i)] = buildPrimitiveMesh(
        static_cast<PrimitiveMesh>(i / kMeshDetails), static_cast<MeshDetail>(i % kMeshDetails));
  }
  glGenVertexArrays(1, &batchVao);
  glBindVertexArray(batchVao);
  glGenBuffers(1, &batchVertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, batchVertexBuffer);
  glGenBuffers(1, &batchIndexBuffer);
  // A vertex array remembers its index buffer, so this has to be bound while batchVao is.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batchIndexBuffer);
  // Must match BatchVertex field for field: six attributes, 16 floats in all.
  interleavedFloatAttributes({3, 3, 4, 1, 3, 2}, sizeof(BatchVertex));

  // Billboards: a unit quad's corners plus per-particle data.
  staticQuad2D({-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f}, billboardVao, cornerBuffer);
  // The quad's vertex array is still bound, so the attributes set below join its corners in the
  // same array.
  glGenBuffers(1, &billboardBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, billboardBuffer);
  for (GLuint a : {1u, 2u}) {
    glEnableVertexAttribArray(a);
    // A particle is 8 floats, read as two groups of four: attribute 1 starts at byte 0 and
    // attribute 2 at byte 16.
    glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                          reinterpret_cast<void*>((a - 1) * 4 * sizeof(float)));
    // Advances once per instance instead of once per vertex, so a quad's four corners share one
    // particle's data.
    glVertexAttribDivisor(a, 1);
  }

  glGenVertexArrays(1, &lineVao);
  glBindVertexArray(lineVao);
  glGenBuffers(1, &lineBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), nullptr);
  glEnableVertexAttribArray(1);
  // Takes the colour's place from the struct itself, whereas the position above is assumed to be
  // its first member.
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                        reinterpret_cast<void*>(offsetof(LineVertex, color)));

  glGenVertexArrays(1, &uiVao);
  glBindVertexArray(uiVao);
  glGenBuffers(1, &uiBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, uiBuffer);
  // The sizes add up to the stride: 2 + 2 + 2 + 4 + 4 = 14 floats. Whatever fills the UI buffer
  // must write the same layout.
  interleavedFloatAttributes({2, 2, 2, 4, 4}, 14 * sizeof(float));

  // Corners in clip space, so the strip covers the whole viewport without a matrix.
  staticQuad2D({-1, -1, 1, -1, -1, 1, 1, 1}, screenQuadVao, screenQuadBuffer);
  glBindVertexArray(0);

  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTexture);
  glBindTexture(GL_TEXTURE_2D, whiteTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // GL's default minifying filter expects mipmaps; this texture has none and would count as
  // incomplete without the change.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  glGenTextures(1, &fontTexture);
  glBindTexture(GL_TEXTURE_2D, fontTexture);
  // The atlas has one byte per pixel with no row padding. At the default alignment of 4, a width
  // of 510 would be read as 512 bytes a row and the glyphs would skew. The default is put back
  // afterwards for other uploads.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font->atlasWidth(), font->atlasHeight(), 0, GL_RED,
               GL_UNSIGNED_BYTE, font->atlasPixels().data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);

  // GL holds an error until it is asked for, so one check here catches a failure from any of the
  // set-up calls above.
  const GLenum status = glGetError();
  if (status != GL_NO_ERROR) {
    error = "OpenGL error " + std::to_string(status) + " while creating the renderer";
    return false;
  }
  return true;
}

std::unique_ptr<Renderer> Renderer::create(Window& window, std::string& error,
                                           const RendererSettings& settings) {
  std::unique_ptr<Renderer> r(new Renderer());
  r->impl_ = std::make_unique<Impl>();
  r->impl_->window = &window;
  // Loaded before init, which uploads its atlas as a texture.
  r->impl_->font = FontAtlas::load(settings.fontPath, error);
  if (!r->impl_->font) return nullptr;
  if (!r->impl_->init(error)) return nullptr;
  return r;
}

// Defined here, where Impl is a complete type, as destroying it requires.
Renderer::~Renderer() = default;

const FontAtlas& Renderer::font() const { return *impl_->font; }

// ---- textures ----

Renderer::Impl::Texture* Renderer::Impl::find(TextureHandle handle) {
  const auto it = textures.find(handle.id);
  return it == textures.end() ? nullptr : &it->second;
}

const Renderer::Impl::Texture* Renderer::Impl::find(TextureHandle handle) const {
  const auto it = textures.find(handle.id);
  return it == textures.end() ? nullptr : &it->second;
}

void Renderer::Impl::releaseTexture(Texture& t) {
  if (t.framebuffer) glDeleteFramebuffers(1, &t.framebuffer);
  if (t.depth) glDeleteRenderbuffers(1, &t.depth);
  if (t.texture) glDeleteTextures(1, &t.texture);
  // Back to a blank record, so releasing it again finds nothing to delete and it no longer counts
  // as a target.
  t = Texture{};
}

bool Renderer::Impl::makeTarget(Texture& t, int width, int height) {
  // Lets the same record be made again at another size; the old contents are lost.
  releaseTexture(t);
  t.target = true;
  t.width = width;
  t.height = height;
  glGenTextures(1, &t.texture);
  glBindTexture(GL_TEXTURE_2D, t.texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenRenderbuffers(1, &t.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glGenFramebuffers(1, &t.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
  // One renderbuffer serves as both depth and stencil, which is why its format combines the two.
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // Leaves the window's framebuffer bound, so a caller in the middle of drawing has to bind its
  // own again.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (!complete) releaseTexture(t);
  return complete;
}

TextureHandle Renderer::createTexture(int width, int height, std::span<const uint8_t> rgba) {
  // Too few bytes for the size give an empty handle, and bytes beyond it are ignored. A 128 by 128
  // image needs 65536.
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) return {};
  // Stored bottom row first, like render targets, so uv (0, 0) is always the
  // bottom-left corner.
  const size_t stride = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> flipped(stride * height);
  for (int y = 0; y < height; ++y) {
    std::memcpy(&flipped[(height - 1 - y) * stride], &rgba[y * stride], stride);
  }
  Impl::Texture t;
  t.width = width;
  t.height = height;
  glGenTextures(1, &t.texture);
  glBindTexture(GL_TEXTURE_2D, t.texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               flipped.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  const uint32_t id = impl_->nextTextureId++;
  // The table now owns the GL name; the local record has no destructor that would delete it.
  impl_->textures[id] = t;
  return TextureHandle{id};
}

TextureHandle Renderer::createRenderTarget(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  Impl::Texture t;
  // An id is handed out only once the framebuffer is complete, so a failed target leaves nothing
  // in the table.
  if (!impl_->makeTarget(t, width, height)) return {};
  const uint32_t id = impl_->nextTextureId++;
  impl_->textures[id] = t;
  return TextureHandle{id};
}

bool Renderer::resizeRenderTarget(TextureHandle target, int width, int height) {
  Impl::Texture* t = impl_->find(target);
  if (!t || !t->target || width <= 0 || height <= 0) return false;
  // An unchanged size keeps the image, so this can be called every frame at no cost.
  if (t->width == width && t->height == height) return true;
  // The handle stays the same while the GL objects behind it are new. If making them fails, the
  // entry remains but is blank: its size reads as zero and further resizes return false.
  return impl_->makeTarget(*t, width, height);
}

WindowSize Renderer::textureSize(TextureHandle texture) const {
  const Impl::Texture* t = impl_->find(texture);
  return t ? WindowSize{t->width, t->height} : WindowSize{};
}

void Renderer::destroyTexture(TextureHandle texture) {
  Impl::Texture* t = impl_->find(texture);
  if (!t) return;
  // The GL objects go first, because erasing the entry would lose their names.
  impl_->releaseTexture(*t);
  impl_->textures.erase(texture.id);
}

// ---- frame ----

void Renderer::render(const FrameDescription& frame) {
  Impl& g = *impl_;
  stats_ = {};
  // Borrowed for the length of this call and cleared at the end.
  g.frame = &frame;
  const WindowSize screen = g.window->drawableSize();

  // Drawn before the world, so whatever shows these textures gets this frame's image. Passes whose
  // target has been destroyed, or is a plain texture, are skipped.
  for (const TexturePass& pass : frame.texturePasses) {
    const Impl::Texture* t = g.find(pass.target);
    if (!t || !t->target) continue;
    g.drawScene(pass.scene, {t->width, t->height}, Impl::PassKind::Texture,
                {t->framebuffer, true, pass.clearColor}, stats_);
  }
  // Alpha is forced to 1, so a see-through sky colour does not end up in the window's own alpha.
  const Color sky{frame.skyColor.r, frame.skyColor.g, frame.skyColor.b, 1.0f};
  g.drawScene(frame.world, screen, Impl::PassKind::World, {0, true, sky}, stats_);
  if (frame.hasOverlay)
    g.drawScene(frame.overlay, screen, Impl::PassKind::Overlay, {0, false, sky}, stats_);
  // The passes above may leave another framebuffer or viewport set; the capture and the UI both
  // work on the window.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, screen.width, screen.height);
  if (frame.captureBackdrop)
    g.captureBackdrop(frame.captureBackdrop, frame.backdropBlurRadius, screen, stats_);
  g.drawUi(frame.ui, screen, stats_);
  glBindVertexArray(0);
  g.frame = nullptr;
}

void Renderer::Impl::captureBackdrop(TextureHandle handle, float blurRadius, WindowSize screen,
                                     RenderStats& stats) {
  Texture* target = find(handle);
  if (!target || !target->target || screen.width <= 0 || screen.height <= 0) return;
  // Blur at half size: cheaper, and the look wants softness anyway.
  const int w = std::max(1, screen.width / 2), h = std::max(1, screen.height / 2);
  // The two work buffers are kept between captures and rebuilt only when the window's size
  // changes.
  if (blurA.width != w || blurA.height != h) {
    makeTarget(blurA, w, h);
    makeTarget(blurB, w, h);
  }
  // The quads below must overwrite their targets outright, without depth tests, blending or
  // culling left over from the scene.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // Reads the finished 3D image from the back buffer, before the swap and before the UI is drawn
  // over it.
  glReadBuffer(GL_BACK);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, blurA.framebuffer);
  glBlitFramebuffer(0, 0, screen.width, screen.height, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  // The radius is in screen pixels and the buffers are half size, so it is halved: 8 gives 4
  // texels, and 100 gives 50, cut to 32. Anything below 1, negatives included, rounds or clamps to
  // 0 and skips the blur.
  const int texels =
      std::clamp(static_cast<int>(std::lround(blurRadius * 0.5f)), 0, kMaxBlurTexels);
  if (texels == 0) {
    // Nothing to blur: the half-size copy is stretched straight into the target.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, blurA.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target->framebuffer);
    glBlitFramebuffer(0, 0, w, h, 0, 0, target->width, target->height, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
  } else {
    glUseProgram(blurProgram.id);
    glUniform1i(blurProgram.source, 0);
    glUniform1i(blurProgram.radius, texels);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(screenQuadVao);
    // The horizontal pass goes from blurA to blurB. Two buffers are needed because reading a
    // texture while drawing into it is undefined.
    glBindFramebuffer(GL_FRAMEBUFFER, blurB.framebuffer);
    glViewport(0, 0, w, h);
    glBindTexture(GL_TEXTURE_2D, blurA.texture);
    // One texel to the side in texture coordinates, for instance 1/640 when the buffer is 640
    // wide.
    glUniform2f(blurProgram.direction, 1.0f / static_cast<float>(w), 0.0f);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The vertical pass writes straight into the target at the target's own size, so that draw
    // also does the scaling.
    glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
    glViewport(0, 0, target->width, target->height);
    glBindTexture(GL_TEXTURE_2D, blurB.texture);
    glUniform2f(blurProgram.direction, 0.0f, 1.0f / static_cast<float>(h));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    stats.drawCalls += 2;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  // Leaves the window bound at full size for the UI, which render draws next.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, screen.width, screen.height);
}

// ---- reading back ----

namespace {

PixelImage readFramebuffer(GLuint framebuffer, GLenum buffer, int width, int height) {
  PixelImage img;
  // A window or target without area gives an empty image, which writePng turns into an error.
  if (width <= 0 || height <= 0) return img;
  img.width = width;
  img.height = height;
  img.rgba.resize(static_cast<size_t>(width) * height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  // The read buffer belongs to the bound framebuffer: the window is read from its back buffer, a
  // render target from its colour attachment.
  glReadBuffer(buffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Rows arrive bottom first, so y = 0 in the PixelImage is the bottom of the picture.
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return img;
}

}  // namespace

// Blocks until the GPU has carried out every command issued so far.
void Renderer::finish() const { glFinish(); }

PixelImage Renderer::readPixels() const {
  // Meaningful after render and before the buffers are swapped, while the back buffer still holds
  // the frame.
  const WindowSize s = impl_->window->drawableSize();
  return readFramebuffer(0, GL_BACK, s.width, s.height);
}

PixelImage Renderer::readRenderTarget(TextureHandle target) const {
  const Impl::Texture* t = impl_->find(target);
  // A texture made by createTexture has no framebuffer to read from, so it yields an empty image,
  // like an unknown handle.
  if (!t || !t->target) return {};
  return readFramebuffer(t->framebuffer, GL_COLOR_ATTACHMENT0, t->width, t->height);
}

bool Renderer::saveScreenshot(const std::string& path, std::string& error) const {
  PixelImage img = readPixels();
  // What the player sees is opaque, whatever blending left in the alpha.
  for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  return writePng(img, path, error);
}

}  // namespace engine
