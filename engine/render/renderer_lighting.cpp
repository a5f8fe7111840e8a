// The world pass's light beyond flat shading: the sun's shadow map fitted to
// the view, a height map seen from above for ambient occlusion, the noise
// texture the surface patterns read, and the sky dome.

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/internal/gl_shaders.h"
#include "engine/render/internal/renderer_gl.h"

namespace engine {

namespace {

// The texel counts are pixels of one shared depth texture and the other sizes are metres. Several
// depend on each other: the height map's half-metre texel comes from 2 * 24 m / 96 texels, so
// changing its half size or its resolution alone changes how fine the occlusion is.
constexpr int kShadowMapTexels = 1024;
constexpr int kHeightMapTexels = 96;      // half-metre texels: occlusion is soft
constexpr float kShadowDistance = 40.0f;  // metres of view that get sun shadows
constexpr float kCasterReach = 30.0f;     // metres towards the sun that still cast into the view
constexpr float kHeightMapHalfSize = 24.0f;
constexpr float kHeightMapReach = 30.0f;  // metres above and below the camera
constexpr int kNoiseTexels = 256;

// Value noise that tiles every `cells` cells over the texture, 0..255.
std::vector<uint8_t> tilingNoise(int cells, uint32_t seed) {
  // One random value per lattice corner, from a linear congruential generator, so a given seed
  // yields the same texture on every run. The low 8 bits of the state are dropped because they are
  // the least random; the remaining 24 bits fit a float exactly and give values in [0, 1).
  std::vector<float> lattice(static_cast<size_t>(cells) * cells);
  uint32_t state = seed;
  for (float& v : lattice) {
    state = state * 1664525u + 1013904223u;
    v = static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
  }
  // The modulo makes the last cell blend towards the first row and column, which is what lets the
  // texture repeat without a seam. With 8 cells, the right neighbour of column 7 is column 0.
  auto at = [&](int x, int y) {
    return lattice[static_cast<size_t>((y % cells) * cells + (x % cells))];
  };
  std::vector<uint8_t> out(static_cast<size_t>(kNoiseTexels) * kNoiseTexels);
  // Lattice cells per texel. With 8 cells it is 1/32, so a cell spans 32 texels; with 256 cells it
  // is exactly 1, the fractions below are all zero and each texel is a raw lattice value.
  const float step = static_cast<float>(cells) / kNoiseTexels;
  for (int y = 0; y < kNoiseTexels; ++y) {
    for (int x = 0; x < kNoiseTexels; ++x) {
      const float fx = x * step, fy = y * step;
      const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
      float tx = fx - ix, ty = fy - iy;
      // The smoothstep curve has zero slope at both ends of a cell, so the blend shows no creases
      // along the lattice lines. A quarter of the way, 0.25 becomes 0.15625.
      tx = tx * tx * (3 - 2 * tx);
      ty = ty * ty * (3 - 2 * ty);
      const float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
      const float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
      out[static_cast<size_t>(y * kNoiseTexels + x)] =
          static_cast<uint8_t>(std::clamp(top + (bottom - top) * ty, 0.0f, 1.0f) * 255.0f);
    }
  }
  return out;
}

// Packs four independent noises into one texture, from coarse (8 cells, red) to per-texel (256
// cells, alpha), so a shader gets several scales from one fetch. Each channel has its own seed, so
// their patterns do not line up.
GLuint makeNoiseTexture() {
  const std::vector<uint8_t> r = tilingNoise(8, 11), g = tilingNoise(32, 23),
                             b = tilingNoise(128, 37), a = tilingNoise(kNoiseTexels, 41);
  std::vector<uint8_t> rgba(r.size() * 4);
  for (size_t i = 0; i < r.size(); ++i) {
    rgba[i * 4 + 0] = r[i];
    rgba[i * 4 + 1] = g[i];
    rgba[i * 4 + 2] = b[i];
    rgba[i * 4 + 3] = a[i];
  }
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kNoiseTexels, kNoiseTexels, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba.data());
  // Mipmaps are built from the uploaded level, so this has to follow glTexImage2D. The trilinear
  // filter set next needs the full chain.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glBindTexture(GL_TEXTURE_2D, 0);
  return t;
}

}  // namespace

// Puts both maps in one depth texture, the height map's square above the shadow map's, 1024 x 1120
// texels in all. One framebuffer and one clear then serve both. Returns false if the driver
// rejects the framebuffer; the objects made so far stay for releaseLighting().
bool Renderer::Impl::makeDepthAtlas() {
  shadowMap.size = kShadowMapTexels;
  heightMap.y = kShadowMapTexels;
  heightMap.size = kHeightMapTexels;
  atlasWidth = kShadowMapTexels;
  atlasHeight = kShadowMapTexels + kHeightMapTexels;
  glGenTextures(1, &depthAtlas);
  glBindTexture(GL_TEXTURE_2D, depthAtlas);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, atlasWidth, atlasHeight, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  // Both maps live in the same texture but are read differently: the sun's map through a depth
  // comparison, the height map as plain depth. Sampler objects override the texture's own
  // parameters, so each texture unit can choose its way of reading.
  glGenSamplers(1, &compareSampler);
  glGenSamplers(1, &plainSampler);
  for (GLuint sampler : {compareSampler, plainSampler}) {
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  // A lookup returns 1 where the reference depth is less than or equal to the stored one, which
  // means lit. With linear filtering the results of the comparisons may be blended, which softens
  // the edge.
  glSamplerParameteri(compareSampler, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glSamplerParameteri(compareSampler, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &depthAtlasFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, depthAtlasFramebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthAtlas, 0);
  // The framebuffer has no colour attachment, so its draw and read buffers are turned off, or it
  // could count as incomplete. Both settings belong to the bound framebuffer, so they must come
  // after the bind.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  return complete;
}

namespace {

// Clip space -1..1 to texture space and depth 0..1.
Matrix4 clipToTexture() {
  // Matrices apply right to left: halve first, then shift, so -1 maps to 0 and 1 maps to 1.
  return Matrix4::translation({0.5f, 0.5f, 0.5f}) * Matrix4::scaling({0.5f, 0.5f, 0.5f});
}

// An orthographic camera of `halfSize` metres looking along `rotation`, its
// centre moved onto whole texels across the view so edges stay put as the
// player moves.
CameraView depthCamera(Vector3 centre, Quaternion rotation, float halfSize, float reach,
                       int texels) {
  // Metres covered by one texel. Rounding the centre to multiples of it keeps the sampling grid
  // fixed in the world, as long as the rotation and half size stay the same.
  const float texel = 2.0f * halfSize / static_cast<float>(texels);
  const Vector3 right = rotation * Vector3::right(), up = rotation * Vector3::up(),
                forward = rotation * Vector3::forward();
  const float x = std::round(Vector3::dot(centre, right) / texel) * texel;
  const float y = std::round(Vector3::dot(centre, up) / texel) * texel;
  // Depth along the view is not rounded, since moving the camera along its own axis does not shift
  // the texel grid.
  const float z = Vector3::dot(centre, forward);
  CameraView c;
  c.orthographic = true;
  c.orthographicSize = halfSize;
  c.rotation = rotation;
  // The camera is pulled back by `reach` and sees twice that far, so the centre sits in the middle
  // of the depth range and `reach` metres are covered on either side of it.
  c.position = right * x + up * y + forward * (z - reach);
  c.nearClip = 0.05f;
  c.farClip = reach * 2.0f;
  c.targetSize = {static_cast<float>(texels), static_cast<float>(texels)};
  return c;
}

// Texture space 0..1 of a map to its square of the atlas.
Matrix4 atlasRegion(int x, int y, int size, int width, int height) {
  // For the height map's square, 96 texels at y = 1024 in an atlas 1120 high, v runs from
  // 1024/1120 = 0.914 to 1. Depth passes through unchanged.
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  return Matrix4::translation({static_cast<float>(x) / w, static_cast<float>(y) / h, 0.0f}) *
         Matrix4::scaling({static_cast<float>(size) / w, static_cast<float>(size) / h, 1.0f});
}

void setVector3(GLint loc, Vector3 v) { glUniform3f(loc, v.x, v.y, v.z); }
void setColor3(GLint loc, Color c) { glUniform3f(loc, c.r, c.g, c.b); }

// Direction the light travels, from the sun towards the scene. A zero direction counts as a sun
// straight overhead, so the callers get a usable axis.
Vector3 sunTravel(const SunLight& sun) {
  const Vector3 d = sun.direction.normalized();
  return d == Vector3::zero() ? Vector3::down() : d;
}

// The haze at the horizon is the fog's colour, so far walls melt into the sky.
Color skyHaze(const FrameDescription& f) {
  // An explicit horizon colour wins over the fog's; with neither, the sky colour is paled with 45%
  // white.
  if (f.skyHorizon) return *f.skyHorizon;
  if (f.fog.enabled) return f.fog.color;
  return f.skyColor * 0.55f + Color::white() * 0.45f;
}

}  // namespace

// Must run after each successful link, since locations belong to one program. A uniform that a
// variant leaves out gets -1, which the glUniform calls silently ignore, so one list serves every
// variant.
void Renderer::Impl::MeshProgram::locate() {
  auto loc = [this](const char* name) { return glGetUniformLocation(id, name); };
  viewProjection = loc("uViewProjection");
  sunDirection = loc("uSunDirection");
  sunColor = loc("uSunColor");
  ambient = loc("uAmbient");
  groundAmbient = loc("uGroundAmbient");
  pointCount = loc("uPointCount");
  pointPositionRange = loc("uPointPositionRange");
  pointColor = loc("uPointColor");
  shadowMatrix = loc("uShadowMatrix");
  shadowTexel = loc("uShadowTexel");
  shadowMap = loc("uShadowMap");
  shadowBounds = loc("uShadowBounds");
  heightMatrix = loc("uHeightMatrix");
  heightRange = loc("uHeightRange");
  heightMap = loc("uHeightMap");
  heightBounds = loc("uHeightBounds");
  noise = loc("uNoise");
  fog.locate(id);
}

// Fills `error` and returns false at the first failure. What was created before stays in the
// members, and releaseLighting() copes with a partly built set.
bool Renderer::Impl::initLighting(std::string& error) {
  namespace s = gl_shaders;
  // The program every pattern may fall back on, built now so a broken shader fails here.
  if (!buildDetailProgram(kAnyPattern, true, true, error)) return false;
  depthProgram.id = buildProgram({s::kDepthVertex}, {s::kDepthFragment}, error);
  if (!depthProgram.id) return false;
  depthProgram.viewProjection = glGetUniformLocation(depthProgram.id, "uViewProjection");
  skyProgram.id = buildProgram({s::kSkyVertex}, {s::kSkyFragment}, error);
  if (!skyProgram.id) return false;
  auto loc = [this](const char* name) { return glGetUniformLocation(skyProgram.id, name); };
  skyProgram.inverseViewProjection = loc("uInverseViewProjection");
  skyProgram.zenith = loc("uZenith");
  skyProgram.haze = loc("uHaze");
  skyProgram.ground = loc("uGround");
  skyProgram.toSun = loc("uToSun");
  skyProgram.sunColor = loc("uSunColor");
  noiseTexture = makeNoiseTexture();
  glGenBuffers(1, &casterIndexBuffer);
  if (!makeDepthAtlas()) {
    error = "the shadow and height maps cannot be drawn into";
    return false;
  }
  return true;
}

void Renderer::Impl::releaseLighting() {
  if (depthAtlasFramebuffer) glDeleteFramebuffers(1, &depthAtlasFramebuffer);
  if (depthAtlas) glDeleteTextures(1, &depthAtlas);
  for (GLuint sampler : {compareSampler, plainSampler})
    if (sampler) glDeleteSamplers(1, &sampler);
  if (noiseTexture) glDeleteTextures(1, &noiseTexture);
  if (casterIndexBuffer) glDeleteBuffers(1, &casterIndexBuffer);
  // A slot that stood in for a broken program shares the full one's id.
  const GLuint full = detailPrograms[detailSlot(kAnyPattern, true, true)].id;
  for (MeshProgram& p : detailPrograms)
    if (p.id != full) glDeleteProgram(p.id);
  glDeleteProgram(full);
  for (GLuint p : {depthProgram.id, skyProgram.id}) glDeleteProgram(p);
}

// Builds a variant on first use and returns the cached one afterwards. The switches are
// preprocessor defines, so a variant contains only the code it needs; kAnyPattern leaves PATTERN
// undefined. Returns null with `error` filled if the build fails, leaving the slot empty.
const Renderer::Impl::MeshProgram* Renderer::Impl::buildDetailProgram(int pattern, bool shadows,
                                                                      bool occlusion,
                                                                      std::string& error) {
  MeshProgram& p = detailPrograms[detailSlot(pattern, shadows, occlusion)];
  if (p.id) return &p;
  namespace s = gl_shaders;
  std::string defines = "#define DETAIL\n";
  if (pattern != kAnyPattern) defines += "#define PATTERN " + std::to_string(pattern) + "\n";
  if (shadows) defines += "#define SHADOWS\n";
  if (occlusion) defines += "#define OCCLUSION\n";
  p.id = buildProgram({s::kMeshVertex}, {defines.c_str(), s::kFog, s::kSurface, s::kMeshFragment},
                      error);
  if (!p.id) return nullptr;
  p.locate();
  return &p;
}

// Picks the variant matching the maps drawn this frame, so drawDepthMaps() has to set shadowsDrawn
// and occlusionDrawn first. Out-of-range patterns use the general program. The first use of a
// variant compiles it in the middle of a frame.
const Renderer::Impl::MeshProgram& Renderer::Impl::detailProgram(int pattern) {
  if (pattern < 0 || pattern > kAnyPattern) pattern = kAnyPattern;
  std::string error;
  if (const MeshProgram* p = buildDetailProgram(pattern, shadowsDrawn, occlusionDrawn, error))
    return *p;
  // The full program was built at start-up; it draws this one too, only slower.
  logError("render: a mesh program does not build ({}); the full one draws instead", error);
  const MeshProgram& full = detailPrograms[detailSlot(kAnyPattern, true, true)];
  // Filling the slot with the full program stops the failed build from being retried and logged on
  // every later draw.
  detailPrograms[detailSlot(pattern, shadowsDrawn, occlusionDrawn)] = full;
  return full;
}

// The sun's map covers a sphere around the first kShadowDistance metres of
// the view, its size fixed by the field of view so it does not breathe as the
// player turns; the height map a square around the camera.
void Renderer::Impl::fitDepthMaps(const CameraView& camera) {
  const float nearEnd = camera.nearClip;
  // Limiting the covered depth keeps the texels small: the same 1024 texels stretched over a
  // longer view would give coarser shadows.
  const float farEnd = std::min(camera.farClip, kShadowDistance);
  Vector3 centre;
  float radius = 0.0f;
  if (camera.orthographic) {
    const float h = camera.orthographicSize, w = h * aspect(camera);
    centre = camera.position + cameraForward(camera) * ((nearEnd + farEnd) * 0.5f);
    // Half the diagonal of the view box: half height, half width and half depth.
    radius = std::sqrt(h * h + w * w + 0.25f * (farEnd - nearEnd) * (farEnd - nearEnd));
  } else {
    const float t = std::tan(camera.fieldOfView * math::kDegToRad * 0.5f);
    const float k2 = t * t * (1.0f + aspect(camera) * aspect(camera));  // corner spread squared
    // The centre along the view that is equally far from the near and far corners.
    float along = 0.5f * (nearEnd + farEnd) * (1.0f + k2);
    // Wide views would put the balanced centre beyond the far end, so it stops there. With a 60
    // degree field of view, 16:9 and a near clip of 0.1, k2 is about 1.39 and the centre would lie
    // at 47.9 m; it is held at 40 m and the radius becomes about 47.1 m, or 9 cm per texel.
    along = std::min(along, farEnd);
    centre = camera.position + cameraForward(camera) * along;
    const float dFar = std::sqrt((farEnd - along) * (farEnd - along) + k2 * farEnd * farEnd);
    const float dNear = std::sqrt((along - nearEnd) * (along - nearEnd) + k2 * nearEnd * nearEnd);
    // Once the centre has been clamped the two distances differ, and the larger one is needed to
    // keep all eight corners inside the sphere.
    radius = std::max(dFar, dNear);
  }
  const Vector3 travel = sunTravel(frame->sun);
  // A sun close to vertical is almost parallel to the usual up vector, which would leave the
  // rotation undefined, so another axis is used.
  const Vector3 up = std::fabs(travel.y) > 0.99f ? Vector3::forward() : Vector3::up();
  // The extra reach moves the near plane 30 m outside the sphere on the sun's side, so objects out
  // of view there can still cast into it.
  const CameraView sun = depthCamera(centre, Quaternion::lookRotation(travel, up), radius,
                                     radius + kCasterReach, kShadowMapTexels);
  shadowMap.viewProjection = viewProjectionMatrix(sun);
  shadowMap.toTexture =
      atlasRegion(shadowMap.x, shadowMap.y, shadowMap.size, atlasWidth, atlasHeight) *
      clipToTexture() * shadowMap.viewProjection;
  shadowMap.texelMetres = 2.0f * radius / kShadowMapTexels;

  const CameraView above =
      depthCamera(camera.position, Quaternion::lookRotation(Vector3::down(), Vector3::forward()),
                  kHeightMapHalfSize, kHeightMapReach, kHeightMapTexels);
  heightMap.viewProjection = viewProjectionMatrix(above);
  heightMap.toTexture =
      atlasRegion(heightMap.x, heightMap.y, heightMap.size, atlasWidth, atlasHeight) *
      clipToTexture() * heightMap.viewProjection;
  // Depth is linear in an orthographic view, so a stored depth d stands for the world height top -
  // d * depthSpan. The near clip is subtracted because depth 0 lies on the near plane, not at the
  // camera.
  heightMap.top = above.position.y - above.nearClip;
  heightMap.depthSpan = above.farClip - above.nearClip;

  // Casters: what touches the shadow sphere, stretched towards the sun.
  casterCentre = centre - travel * (kCasterReach * 0.5f);
  // Shifting by 15 m and growing by 15 m keeps the whole shadow sphere inside on the far side and
  // reaches 30 m past it on the sun's side.
  casterRadius = radius + kCasterReach * 0.5f;
}

// Needs fitDepthMaps() and the filled caster index list beforehand. It binds no vertex array
// itself, so the caller's current one supplies the vertices and records this index buffer. On
// return the atlas framebuffer and a map's viewport may still be set, so the next pass has to set
// its own.
void Renderer::Impl::drawDepthMaps(const CameraView&, RenderStats& stats) {
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, casterIndexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(casterIndices.size() * sizeof(uint32_t)),
               casterIndices.data(), GL_STREAM_DRAW);
  glUseProgram(depthProgram.id);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  // glClear obeys the depth mask, so writes must be on before the atlas is cleared below.
  glDepthMask(GL_TRUE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  // Both faces: open-backed shapes (planes) still cast; the slope offset keeps lit faces clear.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes stored depths slightly away from the light, more on steep slopes, so a surface does not
  // shadow itself through rounding.
  glPolygonOffset(1.5f, 2.0f);
  const RenderFeatures& f = frame->features;
  shadowsDrawn = f.shadows;
  occlusionDrawn = f.occlusion;
  glBindFramebuffer(GL_FRAMEBUFFER, depthAtlasFramebuffer);
  glViewport(0, 0, atlasWidth, atlasHeight);
  glClear(GL_DEPTH_BUFFER_BIT);
  // The index list holds the sun's casters first and the height map's after them; sunCasterIndices
  // is both the length of the first part and the start of the second.
  if (shadowsDrawn) drawDepth(shadowMap, 0, sunCasterIndices, stats);
  if (occlusionDrawn)
    drawDepth(heightMap, sunCasterIndices, casterIndices.size() - sunCasterIndices, stats);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glEnable(GL_CULL_FACE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void Renderer::Impl::drawDepth(DepthMap& map, size_t first, size_t count, RenderStats& stats) {
  // With no casters the map keeps its cleared depth.
  if (count == 0) return;
  // Triangles are clipped to the view volume, which maps exactly onto this viewport, so drawing
  // one map cannot spill into the other's square.
  glViewport(map.x, map.y, map.size, map.size);
  glUniformMatrix4fv(depthProgram.viewProjection, 1, GL_FALSE, map.viewProjection.data());
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                 reinterpret_cast<void*>(first * sizeof(uint32_t)));
  ++stats.drawCalls;
}

// Program `p` must already be in use, since glUniform writes to the current program. Noise goes on
// unit 1, the sun's map on 2 and the height map on 3. A map that was not drawn this frame is left
// unbound.
void Renderer::Impl::bindDepthMaps(const MeshProgram& p) {
  glUniform1i(p.noise, 1);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, noiseTexture);
  // The lowest and highest atlas coordinates of a map's square, so the shader can tell where the
  // map ends and its neighbour begins.
  auto bounds = [this](GLint loc, const DepthMap& m) {
    glUniform4f(loc, static_cast<float>(m.x) / atlasWidth, static_cast<float>(m.y) / atlasHeight,
                static_cast<float>(m.x + m.size) / atlasWidth,
                static_cast<float>(m.y + m.size) / atlasHeight);
  };
  if (shadowsDrawn) {
    glUniform1i(p.shadowMap, 2);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, depthAtlas);
    glBindSampler(2, compareSampler);
    glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, shadowMap.toTexture.data());
    glUniform2f(p.shadowTexel, 0.5f / static_cast<float>(kShadowMapTexels), shadowMap.texelMetres);
    bounds(p.shadowBounds, shadowMap);
  }
  if (occlusionDrawn) {
    glUniform1i(p.heightMap, 3);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, depthAtlas);
    glBindSampler(3, plainSampler);
    glUniformMatrix4fv(p.heightMatrix, 1, GL_FALSE, heightMap.toTexture.data());
    glUniform2f(p.heightRange, heightMap.top, heightMap.depthSpan);
    bounds(p.heightBounds, heightMap);
  }
  // Unit 0 becomes active again so that later texture binds do not replace one of these maps.
  glActiveTexture(GL_TEXTURE0);
}

void Renderer::Impl::drawSky(const CameraView& camera, RenderStats& stats) {
  glUseProgram(skyProgram.id);
  // The inverse takes screen corners back to world space, which gives the shader a view direction
  // for each pixel.
  const Matrix4 inverse = viewProjectionMatrix(camera).inverse();
  glUniformMatrix4fv(skyProgram.inverseViewProjection, 1, GL_FALSE, inverse.data());
  const Color haze = skyHaze(*frame);
  setColor3(skyProgram.zenith, frame->skyColor);
  setColor3(skyProgram.haze, haze);
  setColor3(skyProgram.ground, haze * 0.55f + frame->groundAmbient * 0.45f);
  // Negated because the shader wants the direction towards the sun, while sunTravel() gives the
  // way its light moves.
  setVector3(skyProgram.toSun, -sunTravel(frame->sun));
  setColor3(skyProgram.sunColor, frame->sun.color * std::max(0.0f, frame->sun.intensity));
  // The sky writes no depth, so it cannot hide geometry drawn after it. Culling is off so the
  // quad's winding does not matter; both are restored below, while blending stays off.
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(screenQuadVao);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  ++stats.drawCalls;
}

}  // namespace engine
