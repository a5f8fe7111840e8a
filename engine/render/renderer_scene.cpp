// Drawing one camera's view of the world: mesh draws (culled, grouped by
// mesh and detail, instanced), point lights, tracers and particles.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/primitives.h"
#include "engine/render/renderer_gl.h"

namespace engine {

namespace {

constexpr int kInstanceFloats = 30;  // model 16, normal matrix 9, colour 4, lit 1
// Inverse transpose of the model's 3x3, as cofactors; its scale does not
// matter (the shader normalises) but its sign does, for mirrored models.
void normalMatrix(const Matrix4& m, float* out) {
  const Vector3 c0{m(0, 0), m(1, 0), m(2, 0)};
  const Vector3 c1{m(0, 1), m(1, 1), m(2, 1)};
  const Vector3 c2{m(0, 2), m(1, 2), m(2, 2)};
  Vector3 n0 = Vector3::cross(c1, c2), n1 = Vector3::cross(c2, c0), n2 = Vector3::cross(c0, c1);
  const float det = Vector3::dot(c0, n0);
  if (std::fabs(det) < 1e-12f) {
    n0 = Vector3::right();
    n1 = Vector3::up();
    n2 = Vector3::forward();
  } else if (det < 0.0f) {
    n0 = -n0;
    n1 = -n1;
    n2 = -n2;
  }
  const Vector3 cols[3] = {n0, n1, n2};
  for (int i = 0; i < 3; ++i) {
    out[i * 3 + 0] = cols[i].x;
    out[i * 3 + 1] = cols[i].y;
    out[i * 3 + 2] = cols[i].z;
  }
}

void packInstance(const MeshDraw& d, float* out) {
  std::memcpy(out, d.model.data(), 16 * sizeof(float));
  normalMatrix(d.model, out + 16);
  out[25] = d.color.r;
  out[26] = d.color.g;
  out[27] = d.color.b;
  out[28] = d.color.a;
  out[29] = d.lit ? 1.0f : 0.0f;
}

void setVector(GLint loc, Vector3 v) { glUniform3f(loc, v.x, v.y, v.z); }
void setColor(GLint loc, Color c) { glUniform3f(loc, c.r, c.g, c.b); }

void setFog(const FogUniforms& u, const Fog& fog, bool passFog, Vector3 camera) {
  setVector(u.cameraPosition, camera);
  setColor(u.color, fog.color);
  glUniform3f(u.range, fog.startDistance, fog.endDistance, fog.enabled && passFog ? 1.0f : 0.0f);
}

void alphaBlending() {
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

float viewDepth(const CameraView& camera, Vector3 p) {
  return Vector3::dot(p - camera.position, cameraForward(camera));
}

}  // namespace

void Renderer::Impl::drawScene(const ScenePass& pass, WindowSize target, RenderStats& stats) {
  CameraView camera = sanitized(pass.camera);
  camera.targetSize = {static_cast<float>(target.width), static_cast<float>(target.height)};
  const ViewportRect& r = camera.viewport;
  glViewport(static_cast<GLint>(r.x * target.width), static_cast<GLint>(r.y * target.height),
             static_cast<GLsizei>(r.width * target.width),
             static_cast<GLsizei>(r.height * target.height));
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // our meshes' outward winding, seen through a left-handed camera
  passFog = pass.fog;
  drawMeshes(pass.meshes, camera, stats);
  drawLines(pass.lines, camera, stats);
  drawBillboards(pass.billboards, camera, stats);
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
    auto add = [](Vector4 a, Vector4 b, float k) {
      return Vector4{a.x + k * b.x, a.y + k * b.y, a.z + k * b.z, a.w + k * b.w};
    };
    planes = {add(r3, r0, 1),  add(r3, r0, -1), add(r3, r1, 1),
              add(r3, r1, -1), add(r3, r2, 1),  add(r3, r2, -1)};
    for (Vector4& p : planes) {
      const float n = Vector3{p.x, p.y, p.z}.magnitude();
      if (n > 0.0f) p = {p.x / n, p.y / n, p.z / n, p.w / n};
    }
  }

  bool touches(Vector3 centre, float radius) const {
    for (const Vector4& p : planes) {
      if (p.x * centre.x + p.y * centre.y + p.z * centre.z + p.w < -radius) return false;
    }
    return true;
  }
};

float largestAxisScale(const Matrix4& m) {
  const float x = Vector3{m(0, 0), m(1, 0), m(2, 0)}.sqrMagnitude();
  const float y = Vector3{m(0, 1), m(1, 1), m(2, 1)}.sqrMagnitude();
  const float z = Vector3{m(0, 2), m(1, 2), m(2, 2)}.sqrMagnitude();
  return std::sqrt(std::max({x, y, z}));
}

bool isRound(PrimitiveMesh m) {
  return m == PrimitiveMesh::Sphere || m == PrimitiveMesh::Capsule || m == PrimitiveMesh::Cylinder;
}

constexpr float kLowDetailPixels = 40.0f;  // radius on screen below which round shapes go coarse

}  // namespace

void Renderer::Impl::setPointLights(const CameraView& camera) {
  // The nearest few to the camera: what the player looks at is lit right.
  const std::vector<PointLight>& all = frame->pointLights;
  nearestLights.clear();
  for (uint32_t i = 0; i < all.size(); ++i) {
    if (all[i].range > 0.0f && all[i].intensity > 0.0f) nearestLights.push_back(i);
  }
  const size_t n = std::min<size_t>(nearestLights.size(), kMaxPointLights);
  std::partial_sort(nearestLights.begin(), nearestLights.begin() + static_cast<std::ptrdiff_t>(n),
                    nearestLights.end(), [&](uint32_t a, uint32_t b) {
                      return (all[a].position - camera.position).sqrMagnitude() <
                             (all[b].position - camera.position).sqrMagnitude();
                    });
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
  glUniform1i(meshProgram.pointCount, static_cast<GLint>(n));
  glUniform4fv(meshProgram.pointPositionRange, kMaxPointLights, positionRange);
  glUniform3fv(meshProgram.pointColor, kMaxPointLights, color);
}

void Renderer::Impl::drawMeshes(const std::vector<MeshDraw>& draws, const CameraView& camera,
                                RenderStats& stats) {
  if (draws.empty()) return;
  const Matrix4 vp = viewProjectionMatrix(camera);
  const Frustum frustum(vp);
  // Pixels per metre at depth 1 (perspective) or at any depth (orthographic).
  const float viewHeight = camera.viewport.height * camera.targetSize.y;
  const float pixelsPerMetre =
      camera.orthographic
          ? viewHeight * 0.5f / camera.orthographicSize
          : viewHeight * 0.5f / std::tan(camera.fieldOfView * math::kDegToRad * 0.5f);
  const Vector3 forward = cameraForward(camera);

  // Each visible draw gets a bucket (mesh and detail); opaque ones are drawn
  // bucket by bucket, blended ones afterwards from far to near.
  keys.clear();
  order.clear();
  std::array<uint32_t, kMeshBuckets + 1> start{};
  size_t blendedCount = 0;
  for (uint32_t i = 0; i < draws.size(); ++i) {
    const MeshDraw& d = draws[i];
    const Vector3 centre = d.model.position();
    const float radius = primitiveBoundingRadius(d.mesh) * largestAxisScale(d.model);
    if (!frustum.touches(centre, radius)) {
      ++stats.culled;
      continue;
    }
    bool low = false;
    if (isRound(d.mesh)) {
      const float depth =
          std::max(Vector3::dot(centre - camera.position, forward), camera.nearClip);
      const float pixels = radius * pixelsPerMetre / (camera.orthographic ? 1.0f : depth);
      low = pixels < kLowDetailPixels;
    }
    const auto key = static_cast<uint8_t>(static_cast<int>(d.mesh) * 2 + (low ? 1 : 0));
    keys.push_back(key);
    order.push_back(i);
    if (d.color.a < 1.0f)
      ++blendedCount;
    else
      ++start[key + 1u];
  }
  if (order.empty()) return;
  for (int b = 1; b <= kMeshBuckets; ++b) start[b] += start[b - 1];
  const uint32_t opaqueCount = start[kMeshBuckets];
  sorted.assign(order.size(), 0);
  std::array<uint32_t, kMeshBuckets> fill{};
  uint32_t blendedAt = opaqueCount;
  for (size_t k = 0; k < order.size(); ++k) {
    const uint32_t slot = order[k];  // index into draws
    if (draws[slot].color.a < 1.0f)
      sorted[blendedAt++] = static_cast<uint32_t>(k);
    else
      sorted[start[keys[k]] + fill[keys[k]]++] = static_cast<uint32_t>(k);
  }
  std::stable_sort(sorted.begin() + opaqueCount, sorted.end(), [&](uint32_t a, uint32_t b) {
    return viewDepth(camera, draws[order[a]].model.position()) >
           viewDepth(camera, draws[order[b]].model.position());
  });

  instances.resize(sorted.size() * kInstanceFloats);
  for (size_t i = 0; i < sorted.size(); ++i) {
    packInstance(draws[order[sorted[i]]], &instances[i * kInstanceFloats]);
  }
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(float)),
               instances.data(), GL_STREAM_DRAW);

  glUseProgram(meshProgram.id);
  glUniformMatrix4fv(meshProgram.viewProjection, 1, GL_FALSE, vp.data());
  const SunLight& sun = frame->sun;
  Vector3 dir = sun.direction.normalized();
  if (dir == Vector3::zero()) dir = Vector3::down();
  setVector(meshProgram.sunDirection, dir);
  setColor(meshProgram.sunColor, sun.color * std::max(0.0f, sun.intensity));
  setColor(meshProgram.ambient, frame->ambient);
  setPointLights(camera);
  setFog(meshProgram.fog, frame->fog, passFog, camera.position);

  // One instanced call for `count` instances of one bucket from `first` on.
  auto drawRun = [&](size_t first, size_t count) {
    const Mesh& m = meshes[keys[sorted[first]]];
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    const size_t base = first * kInstanceFloats * sizeof(float);
    const GLsizei stride = kInstanceFloats * sizeof(float);
    auto at = [base](size_t floats) {
      return reinterpret_cast<void*>(base + floats * sizeof(float));
    };
    for (GLuint c = 0; c < 4; ++c)
      glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, stride, at(c * 4));
    for (GLuint c = 0; c < 3; ++c) {
      glVertexAttribPointer(6 + c, 3, GL_FLOAT, GL_FALSE, stride, at(16 + c * 3));
    }
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, at(25));
    glVertexAttribPointer(10, 1, GL_FLOAT, GL_FALSE, stride, at(29));
    glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(count));
    ++stats.drawCalls;
  };

  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  for (int b = 0; b < kMeshBuckets; ++b) {
    if (start[b + 1] > start[b]) drawRun(start[b], start[b + 1] - start[b]);
  }
  if (blendedCount > 0) {
    alphaBlending();
    glDepthMask(GL_FALSE);
    size_t runStart = opaqueCount;
    for (size_t i = opaqueCount + 1; i <= sorted.size(); ++i) {
      if (i == sorted.size() || keys[sorted[i]] != keys[sorted[runStart]]) {
        drawRun(runStart, i - runStart);
        runStart = i;
      }
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  stats.meshInstances += static_cast<int>(sorted.size());
}

void Renderer::Impl::drawBillboards(const std::vector<Billboard>& billboards,
                                    const CameraView& camera, RenderStats& stats) {
  if (billboards.empty()) return;
  order.resize(billboards.size());
  for (uint32_t i = 0; i < billboards.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return viewDepth(camera, billboards[a].position) > viewDepth(camera, billboards[b].position);
  });
  billboardData.clear();
  for (uint32_t i : order) {
    const Billboard& b = billboards[i];
    billboardData.insert(billboardData.end(), {b.position.x, b.position.y, b.position.z, b.size,
                                               b.color.r, b.color.g, b.color.b, b.color.a});
  }
  glUseProgram(billboardProgram.id);
  const Matrix4 vp = viewProjectionMatrix(camera);
  glUniformMatrix4fv(billboardProgram.viewProjection, 1, GL_FALSE, vp.data());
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
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(billboards.size()));
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  ++stats.drawCalls;
  stats.billboards += static_cast<int>(billboards.size());
}

void Renderer::Impl::drawLines(const std::vector<LineStrip>& lines, const CameraView& camera,
                               RenderStats& stats) {
  lineVertices.clear();
  for (const LineStrip& l : lines) buildLineRibbon(l, camera.position, lineVertices);
  if (lineVertices.empty()) return;
  glUseProgram(lineProgram.id);
  const Matrix4 vp = viewProjectionMatrix(camera);
  glUniformMatrix4fv(lineProgram.viewProjection, 1, GL_FALSE, vp.data());
  setFog(lineProgram.fog, frame->fog, passFog, camera.position);
  glBindVertexArray(lineVao);
  glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lineVertices.size() * sizeof(LineVertex)),
               lineVertices.data(), GL_STREAM_DRAW);
  alphaBlending();
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(lineVertices.size()));
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  ++stats.drawCalls;
  stats.lineSegments += static_cast<int>(lineVertices.size() / 6);
}

}  // namespace engine
