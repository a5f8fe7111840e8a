// Drawing one camera's view of the world: mesh draws (culled, grouped by
// mesh and detail, transformed into one vertex stream), point lights,
// tracers and particles.

#include <algorithm>
#include <cmath>

#include "engine/render/internal/renderer_gl.h"
#include "engine/render/primitives.h"

namespace engine {

namespace {

// Inverse transpose of the model's 3x3, as cofactors; its scale does not
// matter (the shader normalises) but its sign does, for mirrored models.
struct NormalMatrix {
  // For a scale of (2, 1, 1) the columns come out as (1, 0, 0), (0, 2, 0) and (0, 0, 2), so
  // normals lean away from the stretched axis as they should.
  Vector3 c0, c1, c2;

  explicit NormalMatrix(const Matrix4& m) {
    const Vector3 a{m(0, 0), m(1, 0), m(2, 0)};
    const Vector3 b{m(0, 1), m(1, 1), m(2, 1)};
    const Vector3 c{m(0, 2), m(1, 2), m(2, 2)};
    c0 = Vector3::cross(b, c);
    c1 = Vector3::cross(c, a);
    c2 = Vector3::cross(a, b);
    const float det = Vector3::dot(a, c0);
    // A model flattened along an axis has no inverse, so its normals pass through unturned. A
    // uniform scale below 0.0001 lands here too, its determinant being the cube of that.
    if (std::fabs(det) < 1e-12f) {
      c0 = Vector3::right();
      c1 = Vector3::up();
      c2 = Vector3::forward();
    } else if (det < 0.0f) {
      // The cofactors are the inverse transpose times the determinant, so a negative determinant
      // would turn normals inward. For a scale of (-1, 1, 1) the columns (1, 0, 0), (0, -1, 0),
      // (0, 0, -1) are flipped to (-1, 0, 0), (0, 1, 0), (0, 0, 1).
      c0 = -c0;
      c1 = -c1;
      c2 = -c2;
    }
  }
  Vector3 operator*(Vector3 n) const { return c0 * n.x + c1 * n.y + c2 * n.z; }
};

void setVector(GLint loc, Vector3 v) { glUniform3f(loc, v.x, v.y, v.z); }
void setColor(GLint loc, Color c) { glUniform3f(loc, c.r, c.g, c.b); }

// The third part of the range is an on/off switch: both the frame's fog and the current pass must
// want fog for it to be 1.
void setFog(const FogUniforms& u, const Fog& fog, bool passFog, Vector3 camera) {
  setVector(u.cameraPosition, camera);
  setColor(u.color, fog.color);
  glUniform3f(u.range, fog.startDistance, fog.endDistance, fog.enabled && passFog ? 1.0f : 0.0f);
}

// Alpha has its own factors, so the target's alpha adds up as coverage: 0.5 drawn over 0.5 leaves
// 0.5 + 0.5 * 0.5 = 0.75.
void alphaBlending() {
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Distance along the view direction, not straight-line distance; it is negative behind the camera.
float viewDepth(const CameraView& camera, Vector3 p) {
  return Vector3::dot(p - camera.position, cameraForward(camera));
}

}  // namespace

void Renderer::Impl::drawScene(const ScenePass& pass, WindowSize target, PassKind kind,
                               const TargetClear& clear, RenderStats& stats) {
  CameraView camera = sanitized(pass.camera);
  camera.targetSize = {static_cast<float>(target.width), static_cast<float>(target.height)};
  // setFog reads this member for the mesh, line and billboard programs, so it is set before
  // anything is drawn.
  passFog = pass.fog;
  // The depth maps are drawn first (in prepareMeshes), then the target is
  // bound and cleared: one switch of framebuffer, which llvmpipe pays for.
  const MeshBatch batch = prepareMeshes(pass.meshes, camera, kind, stats);
  glBindFramebuffer(GL_FRAMEBUFFER, clear.framebuffer);
  glViewport(0, 0, target.width, target.height);
  // glClear obeys the depth mask, so with writes off the old depths would survive the clear below.
  glDepthMask(GL_TRUE);
  if (clear.color) {
    glClearColor(clear.clearColor.r, clear.clearColor.g, clear.clearColor.b, clear.clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    // The pass is laid over the colours already in the target, but starts with fresh depth.
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  const ViewportRect& r = camera.viewport;
  // The camera's rectangle is in fractions of the target: a width of 0.5 on 1280 pixels gives 640.
  // The clear above ignores the viewport, so it covers the whole target whatever this rectangle
  // is.
  glViewport(static_cast<GLint>(r.x * target.width), static_cast<GLint>(r.y * target.height),
             static_cast<GLsizei>(r.width * target.width),
             static_cast<GLsizei>(r.height * target.height));
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // our meshes' outward winding, seen through a left-handed camera
  const RenderFeatures& features = frame->features;
  if (!batch.empty()) drawOpaqueMeshes(batch, camera, stats);
  // After the opaque meshes, so the sky only fills what they left.
  if (kind == PassKind::World && features.skyDome) drawSky(camera, stats);
  // Blended meshes write no depth, so a sky drawn after them would paint over them. They are
  // sorted by depth and not by pattern, which is why one program serves the whole range in a
  // single call.
  if (!batch.empty() && batch.visibleIndices > batch.opaqueIndices) {
    useMeshProgram(batch.detailed ? detailProgram(kAnyPattern) : meshProgram, batch.detailed,
                   camera);
    drawMeshRange(batch.opaqueIndices, batch.visibleIndices - batch.opaqueIndices, true, stats);
  }
  drawLines(pass.lines, camera, stats);
  drawBillboards(pass.billboards, camera, stats);
  // Later drawing finds depth writes on, blending off and the viewport back on the whole target.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glViewport(0, 0, target.width, target.height);
}

namespace {

// Planes of the view volume, pointing inward (from the view-projection rows).
struct Frustum {
  std::array<Vector4, 6> planes;

  explicit Frustum(const Matrix4& vp) {
    auto row = [&](int r) { return Vector4{vp(r, 0), vp(r, 1), vp(r, 2), vp(r, 3)}; };
    const Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // A point is inside when -w <= x <= w in clip space, which is (r3 + r0) . p >= 0 and (r3 - r0)
    // . p >= 0; y and z work alike.
    auto add = [](Vector4 a, Vector4 b, float k) {
      return Vector4{a.x + k * b.x, a.y + k * b.y, a.z + k * b.z, a.w + k * b.w};
    };
    planes = {add(r3, r0, 1),  add(r3, r0, -1), add(r3, r1, 1),
              add(r3, r1, -1), add(r3, r2, 1),  add(r3, r2, -1)};
    for (Vector4& p : planes) {
      // With unit normals the plane equation gives a distance in metres, which touches() can
      // compare with a radius. A plane with no normal is left as it is, to avoid dividing by zero.
      const float n = Vector3{p.x, p.y, p.z}.magnitude();
      if (n > 0.0f) p = {p.x / n, p.y / n, p.z / n, p.w / n};
    }
  }

  // Errs towards keeping: a sphere near a corner of the volume may pass without being visible, but
  // one that reaches inside is not dropped. With radius 1, a centre 0.5 m outside a plane stays
  // and one 1.5 m outside goes.
  bool touches(Vector3 centre, float radius) const {
    for (const Vector4& p : planes) {
      if (p.x * centre.x + p.y * centre.y + p.z * centre.z + p.w < -radius) return false;
    }
    return true;
  }
};

// The columns' lengths are the scales of the axes. The largest is used so that a bounding sphere
// still holds a model stretched along one axis; comparing squares leaves a single root to take.
float largestAxisScale(const Matrix4& m) {
  const float x = Vector3{m(0, 0), m(1, 0), m(2, 0)}.sqrMagnitude();
  const float y = Vector3{m(0, 1), m(1, 1), m(2, 1)}.sqrMagnitude();
  const float z = Vector3{m(0, 2), m(1, 2), m(2, 2)}.sqrMagnitude();
  return std::sqrt(std::max({x, y, z}));
}

// Only these shapes change detail with size on screen; the others are seen, and cast, at High.
bool isRound(PrimitiveMesh m) {
  return m == PrimitiveMesh::Sphere || m == PrimitiveMesh::Capsule || m == PrimitiveMesh::Cylinder;
}

// Radii on screen below which round shapes go coarse, and coarser still.
constexpr float kLowDetailPixels = 40.0f;
constexpr float kTinyPixels = 10.0f;

}  // namespace

void Renderer::Impl::setPointLights(const MeshProgram& program, const CameraView& camera) {
  // The nearest few to the camera: what the player looks at is lit right.
  const std::vector<PointLight>& all = frame->pointLights;
  // Holds indices into the frame's lights, so the sort moves small numbers and not whole lights.
  nearestLights.clear();
  for (uint32_t i = 0; i < all.size(); ++i) {
    // A light that cannot reach or brighten anything would otherwise take one of the few slots.
    if (all[i].range > 0.0f && all[i].intensity > 0.0f) nearestLights.push_back(i);
  }
  const size_t n = std::min<size_t>(nearestLights.size(), kMaxPointLights);
  // Only the first n need to be in order. Squared distances sort the same way as distances and
  // save the roots.
  std::partial_sort(nearestLights.begin(), nearestLights.begin() + static_cast<std::ptrdiff_t>(n),
                    nearestLights.end(), [&](uint32_t a, uint32_t b) {
                      return (all[a].position - camera.position).sqrMagnitude() <
                             (all[b].position - camera.position).sqrMagnitude();
                    });
  // The arrays are uploaded at full length however many lights there are, so unused slots must
  // hold zeros; pointCount tells the shader how many to read.
  float positionRange[kMaxPointLights * 4] = {};
  float color[kMaxPointLights * 3] = {};
  for (size_t i = 0; i < n; ++i) {
    const PointLight& l = all[nearestLights[i]];
    const Color c = l.color * l.intensity;
    positionRange[i * 4 + 0] = l.position.x;
    positionRange[i * 4 + 1] = l.position.y;
    positionRange[i * 4 + 2] = l.position.z;
    positionRange[i * 4 + 3] = l.range;
    color[i * 3 + 0] = c.r;
    color[i * 3 + 1] = c.g;
    color[i * 3 + 2] = c.b;
  }
  glUniform1i(program.pointCount, static_cast<GLint>(n));
  glUniform4fv(program.pointPositionRange, kMaxPointLights, positionRange);
  glUniform3fv(program.pointColor, kMaxPointLights, color);
}

namespace {
// kOccluder: large enough to matter in the half-metre height map.
constexpr uint8_t kSeen = 1, kCaster = 2, kOccluder = 4;
constexpr float kOccluderRadius = 0.6f;  // metres
}  // namespace

// What each draw is for: seen by the camera, casting into the depth maps, or
// both; `order` gets the draws with a role, `keys` their mesh and detail.
void Renderer::Impl::classifyDraws(const std::vector<MeshDraw>& draws, const CameraView& camera,
                                   bool depthMaps, RenderStats& stats) {
  const Frustum frustum(viewProjectionMatrix(camera));
  // Pixels per metre at depth 1 (perspective) or at any depth (orthographic).
  const float viewHeight = camera.viewport.height * camera.targetSize.y;
  // A view 720 pixels high with a 90 degree field gives 360 / tan(45°) = 360 pixels per metre at
  // depth 1. A sphere of radius 0.5 m at 10 m then covers 0.5 * 360 / 10 = 18 pixels and goes to
  // Low. An orthographic size of 5 gives 360 / 5 = 72 at every depth.
  const float pixelsPerMetre =
      camera.orthographic
          ? viewHeight * 0.5f / camera.orthographicSize
          : viewHeight * 0.5f / std::tan(camera.fieldOfView * math::kDegToRad * 0.5f);
  const Vector3 forward = cameraForward(camera);
  order.clear();
  // Both lists are indexed by draw, not by place in `order`. A draw without a role keeps whatever
  // key an earlier pass left there, so keys are read only through `order`.
  keys.resize(draws.size());
  roles.resize(draws.size());
  for (uint32_t i = 0; i < draws.size(); ++i) {
    const MeshDraw& d = draws[i];
    const Vector3 centre = d.model.position();
    const float radius = primitiveBoundingRadius(d.mesh) * largestAxisScale(d.model);
    uint8_t role = frustum.touches(centre, radius) ? kSeen : 0;
    // Counts what the camera misses, including draws that are still kept below as casters.
    if (!role) ++stats.culled;
    // Unlit and see-through draws cast nothing. A draw outside the view is kept when its bounding
    // sphere reaches the casters' sphere, since its shadow may fall into view.
    if (depthMaps && d.lit && d.color.a >= 1.0f &&
        (centre - casterCentre).magnitude() < casterRadius + radius)
      role |= radius >= kOccluderRadius ? kCaster | kOccluder : kCaster;
    roles[i] = role;
    if (!role) continue;
    MeshDetail detail = MeshDetail::High;
    if (isRound(d.mesh)) {
      // Casters may lie beside or behind the camera, where the depth is zero or negative. Holding
      // it at the near plane keeps the division below sound and gives such draws a large size, so
      // no coarse shape.
      const float depth =
          std::max(Vector3::dot(centre - camera.position, forward), camera.nearClip);
      const float pixels = radius * pixelsPerMetre / (camera.orthographic ? 1.0f : depth);
      if (pixels < kLowDetailPixels)
        detail = pixels < kTinyPixels ? MeshDetail::Shadow : MeshDetail::Low;
    }
    // The key is an index into `meshes`, with kMeshDetails neighbouring entries for each mesh. It
    // is kept in a byte, so meshes times details must not pass 256.
    keys[i] =
        static_cast<uint8_t>(static_cast<int>(d.mesh) * kMeshDetails + static_cast<int>(detail));
    order.push_back(i);
  }
}

// Sorts the draws, streams them in that order and returns where the opaque and the seen indices
// end. Each step relies on the one before: classifyDraws fills `order`, the sorts arrange it, and
// streamMeshes writes the indices in its sequence.
Renderer::Impl::MeshBatch Renderer::Impl::prepareMeshes(const std::vector<MeshDraw>& draws,
                                                        const CameraView& camera, PassKind kind,
                                                        RenderStats& stats) {
  MeshBatch batch;
  const RenderFeatures& features = frame->features;
  const bool depthMaps = kind == PassKind::World && (features.shadows || features.occlusion);
  batch.detailed = depthMaps || (kind != PassKind::Texture && features.surfaces);
  // Reset before the early returns, so a pass with nothing to draw does not inherit the flags of
  // the pass before it.
  shadowsDrawn = occlusionDrawn = false;
  if (draws.empty()) return batch;
  if (depthMaps) fitDepthMaps(camera);
  classifyDraws(draws, camera, depthMaps, stats);
  if (order.empty()) return batch;
  // Seen opaque draws first (by pattern), then seen blended ones from far to
  // near, then casters only.
  const auto firstBlended = std::stable_partition(order.begin(), order.end(), [&](uint32_t i) {
    return (roles[i] & kSeen) && draws[i].color.a >= 1.0f;
  });
  // Works only on what the first partition left over, so `order` ends up as opaque, blended,
  // unseen.
  const auto firstUnseen = std::stable_partition(
      firstBlended, order.end(), [&](uint32_t i) { return (roles[i] & kSeen) != 0; });
  std::stable_sort(firstBlended, firstUnseen, [&](uint32_t a, uint32_t b) {
    return viewDepth(camera, draws[a].model.position()) >
           viewDepth(camera, draws[b].model.position());
  });
  auto patternOf = [&](uint32_t i) {
    return features.surfaces && batch.detailed ? static_cast<int>(draws[i].pattern) : 0;
  };
  // Puts equal patterns side by side so that each needs one draw call: patterns 2, 0, 2 become 0,
  // 2, 2 and make two ranges. Depth testing sorts out opaque surfaces, so they may be reordered
  // freely.
  std::stable_sort(order.begin(), firstBlended,
                   [&](uint32_t a, uint32_t b) { return patternOf(a) < patternOf(b); });
  const auto opaqueCount = static_cast<size_t>(firstBlended - order.begin());
  const auto seenCount = static_cast<size_t>(firstUnseen - order.begin());

  streamMeshes(draws);
  // Where each pattern's opaque draws, the opaque ones and the seen ones end.
  batch.opaqueIndices = batch.visibleIndices = batchIndices.size();
  opaqueRanges.clear();
  size_t counted = 0;
  // Walks the seen draws as streamMeshes did, adding up index counts. Two opaque draws of 36
  // indices and a blended one of 6 give opaqueIndices 72 and visibleIndices 78.
  for (size_t i = 0; i < seenCount; ++i) {
    // Not reached when no seen draw is blended; the full size of the stream, set above, then
    // stands.
    if (i == opaqueCount) batch.opaqueIndices = counted;
    const size_t n = meshes[keys[order[i]]].indices.size();
    if (i < opaqueCount) {
      const int pattern = patternOf(order[i]);
      if (opaqueRanges.empty() || opaqueRanges.back().pattern != pattern)
        opaqueRanges.push_back({pattern, counted, 0});
      opaqueRanges.back().count += n;
    }
    counted += n;
  }
  batch.visibleIndices = counted;
  // Must follow streamMeshes, whose lists it sends.
  uploadMeshes(camera, depthMaps, stats);
  stats.meshInstances += static_cast<int>(seenCount);
  return batch;
}

// The stream to the GPU; the depth maps drawn from it before the seen indices
// take the element buffer.
void Renderer::Impl::uploadMeshes(const CameraView& camera, bool depthMaps, RenderStats& stats) {
  glBindVertexArray(batchVao);
  glBindBuffer(GL_ARRAY_BUFFER, batchVertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batchVertices.size() * sizeof(BatchVertex)),
               batchVertices.data(), GL_STREAM_DRAW);
  if (depthMaps && !casterIndices.empty()) drawDepthMaps(camera, stats);
  // The element buffer binding belongs to the vertex array, so batchVao is bound again in case the
  // depth maps left another one in place.
  glBindVertexArray(batchVao);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batchIndexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(batchIndices.size() * sizeof(uint32_t)), batchIndices.data(),
               GL_STREAM_DRAW);
}

// Every draw in `order` into world space, one vertex stream; casters' indices
// apart, round ones from their coarsest shape (the vertex work of a pass is
// llvmpipe's single-threaded part).
void Renderer::Impl::streamMeshes(const std::vector<MeshDraw>& draws) {
  batchVertices.clear();
  batchIndices.clear();
  casterIndices.clear();
  heightIndices.clear();
  for (uint32_t drawIndex : order) {
    const MeshDraw& d = draws[drawIndex];
    const NormalMatrix normals(d.model);
    // Lighting, pattern and colours travel with each vertex, so draws that differ in them can
    // share one call.
    const float lit = d.lit ? 1.0f : 0.0f;
    const Vector3 secondary{d.secondary.r, d.secondary.g, d.secondary.b};
    const float pattern = frame->features.surfaces ? static_cast<float>(d.pattern) : 0.0f;
    const float scale = d.patternScale > 0.0f ? d.patternScale : 1.0f;
    // Appends a mesh's vertices and returns the place of the first. The mesh's own indices count
    // from 0, so each needs this base added: index 3 of a mesh starting at vertex 24 becomes 27.
    auto stream = [&](const MeshData& mesh) {
      const auto base = static_cast<uint32_t>(batchVertices.size());
      for (const MeshVertex& v : mesh.vertices) {
        batchVertices.push_back({d.model.multiplyPoint3x4(v.position), normals * v.normal, d.color,
                                 lit, secondary, pattern, scale});
      }
      return base;
    };
    const uint8_t role = roles[drawIndex];
    const MeshData& seen = meshes[keys[drawIndex]];
    uint32_t seenBase = 0;
    if (role & kSeen) {
      seenBase = stream(seen);
      for (uint32_t index : seen.indices) batchIndices.push_back(seenBase + index);
    }
    if (role & kCaster) {
      const bool round = isRound(d.mesh);
      const size_t castKey = static_cast<size_t>(d.mesh) * kMeshDetails +
                             static_cast<size_t>(round ? MeshDetail::Shadow : MeshDetail::High);
      const MeshData& cast = meshes[castKey];
      // When the camera sees the very shape that casts, as with a box, its vertices are streamed
      // once and used by both index lists. A sphere seen at High gets a second, coarse copy for
      // casting.
      const bool shared = (role & kSeen) && keys[drawIndex] == castKey;
      const uint32_t base = shared ? seenBase : stream(cast);
      for (uint32_t index : cast.indices) casterIndices.push_back(base + index);
      if (role & kOccluder)
        for (uint32_t index : cast.indices) heightIndices.push_back(base + index);
    }
  }
  // One list serves both depth maps: the first sunCasterIndices entries are all casters, and the
  // occluders' indices follow as a second run over the same vertices.
  sunCasterIndices = casterIndices.size();
  casterIndices.insert(casterIndices.end(), heightIndices.begin(), heightIndices.end());
}

void Renderer::Impl::drawOpaqueMeshes(const MeshBatch& batch, const CameraView& camera,
                                      RenderStats& stats) {
  // The plain program takes every opaque draw in one call; the detailed path has a program for
  // each pattern and so one call per range.
  if (!batch.detailed) {
    useMeshProgram(meshProgram, false, camera);
    drawMeshRange(0, batch.opaqueIndices, false, stats);
    return;
  }
  for (const PatternRange& r : opaqueRanges) {
    useMeshProgram(detailProgram(r.pattern), true, camera);
    drawMeshRange(r.first, r.count, false, stats);
  }
}

void Renderer::Impl::useMeshProgram(const MeshProgram& p, bool detailed, const CameraView& camera) {
  // glUniform calls write to the program in use, so this comes before all of them.
  glUseProgram(p.id);
  glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, viewProjectionMatrix(camera).data());
  const SunLight& sun = frame->sun;
  Vector3 dir = sun.direction.normalized();
  // A direction without length cannot be normalised; the sun then shines straight down.
  if (dir == Vector3::zero()) dir = Vector3::down();
  setVector(p.sunDirection, dir);
  setColor(p.sunColor, sun.color * std::max(0.0f, sun.intensity));
  setColor(p.ambient, frame->ambient);
  setColor(p.groundAmbient, frame->groundAmbient);
  setPointLights(p, camera);
  setFog(p.fog, frame->fog, passFog, camera.position);
  if (detailed) bindDepthMaps(p);
  // The sky is drawn between the opaque and the blended meshes, so the buffers are bound on each
  // use and not assumed to be still in place.
  glBindVertexArray(batchVao);
  glBindBuffer(GL_ARRAY_BUFFER, batchVertexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batchIndexBuffer);
}

// Blended draws keep their far-to-near order: GL draws a call's triangles in order.
void Renderer::Impl::drawMeshRange(size_t first, size_t count, bool blended, RenderStats& stats) {
  if (count == 0) return;
  if (blended) {
    alphaBlending();
    // Blended surfaces are tested against depth but leave none, so they do not hide what is drawn
    // after them.
    glDepthMask(GL_FALSE);
  } else {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
  // With an element buffer bound, the pointer argument is a byte offset: a range starting at index
  // 72 begins at byte 288.
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                 reinterpret_cast<void*>(first * sizeof(uint32_t)));
  ++stats.drawCalls;
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void Renderer::Impl::drawBillboards(const std::vector<Billboard>& billboards,
                                    const CameraView& camera, RenderStats& stats) {
  if (billboards.empty()) return;
  // Takes over the list the meshes were sorted in, which is free by now because their indices are
  // already on the GPU.
  order.resize(billboards.size());
  for (uint32_t i = 0; i < billboards.size(); ++i) order[i] = i;
  // Blending depends on order, so the farthest go down first.
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return viewDepth(camera, billboards[a].position) > viewDepth(camera, billboards[b].position);
  });
  billboardData.clear();
  for (uint32_t i : order) {
    const Billboard& b = billboards[i];
    // Eight floats per billboard, one instance each; a change here has to be matched by the
    // attributes of billboardVao.
    billboardData.insert(billboardData.end(), {b.position.x, b.position.y, b.position.z, b.size,
                                               b.color.r, b.color.g, b.color.b, b.color.a});
  }
  glUseProgram(billboardProgram.id);
  const Matrix4 vp = viewProjectionMatrix(camera);
  glUniformMatrix4fv(billboardProgram.viewProjection, 1, GL_FALSE, vp.data());
  // The camera's own axes in world space, for spreading each quad so that it faces the view.
  setVector(billboardProgram.cameraRight, camera.rotation * Vector3::right());
  setVector(billboardProgram.cameraUp, camera.rotation * Vector3::up());
  setFog(billboardProgram.fog, frame->fog, passFog, camera.position);
  glBindVertexArray(billboardVao);
  glBindBuffer(GL_ARRAY_BUFFER, billboardBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(billboardData.size() * sizeof(float)),
               billboardData.data(), GL_STREAM_DRAW);
  alphaBlending();
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  // The four strip vertices are repeated for each instance, so any number of billboards costs one
  // call.
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(billboards.size()));
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  ++stats.drawCalls;
  stats.billboards += static_cast<int>(billboards.size());
}

void Renderer::Impl::drawLines(const std::vector<LineStrip>& lines, const CameraView& camera,
                               RenderStats& stats) {
  // Covering strips first, then the glowing ones added over them.
  lineVertices.clear();
  for (const LineStrip& l : lines)
    if (!l.additive) buildLineRibbon(l, camera.position, lineVertices);
  // Marks where the two kinds meet in the shared buffer, so one upload serves two draws with
  // different blending.
  const size_t covering = lineVertices.size();
  for (const LineStrip& l : lines)
    if (l.additive) buildLineRibbon(l, camera.position, lineVertices);
  if (lineVertices.empty()) return;
  glUseProgram(lineProgram.id);
  const Matrix4 vp = viewProjectionMatrix(camera);
  glUniformMatrix4fv(lineProgram.viewProjection, 1, GL_FALSE, vp.data());
  setFog(lineProgram.fog, frame->fog, passFog, camera.position);
  glBindVertexArray(lineVao);
  glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lineVertices.size() * sizeof(LineVertex)),
               lineVertices.data(), GL_STREAM_DRAW);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  auto draw = [&](size_t first, size_t count) {
    if (count == 0) return;
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(count));
    ++stats.drawCalls;
  };
  alphaBlending();
  draw(0, covering);
  glEnable(GL_BLEND);
  // Adds colour times alpha to what is there and leaves the target's alpha alone. Sums do not
  // depend on order, so glowing strips need no sorting.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
  draw(covering, lineVertices.size() - covering);
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  // Six vertices, two triangles, count as one segment.
  stats.lineSegments += static_cast<int>(lineVertices.size() / 6);
}

}  // namespace engine
