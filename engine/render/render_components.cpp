/*
 * These components carry what a scene shows and hand it to the RenderSystem as plain frame data.
 * Each one adds itself to that system's lists when enabled and takes itself out when disabled, so
 * being on a list is what makes it count. While a frame is built, the system calls draw or strip
 * for a fresh value with the object's current transform worked in. The reflect methods and the
 * enum codecs at the end let data set the same fields by name.
 */
#include "engine/render/render_components.h"

#include "engine/core/runtime.h"
#include "engine/render/render_system.h"

namespace engine {

// ---- MeshRenderer ----

Matrix4 MeshRenderer::modelMatrix() const {
  const Transform& t = transform();
  // The right-hand factor acts first, so size and center apply in the object's own space before
  // the object's transform. With size (2, 1, 1) and center (0, 1, 0), the mesh point (0.5, 0, 0)
  // becomes (1, 1, 0), and then the object's scale, rotation and position follow.
  return Matrix4::trs(t.position(), t.rotation(), t.lossyScale()) *
         Matrix4::trs(center, Quaternion::identity(), size);
}

MeshDraw MeshRenderer::draw() const {
  // Starts as the flat look; a material that is unnamed or not in the library leaves it so.
  MeshDraw d{mesh, modelMatrix(), color, lit};
  if (material.name.empty()) return d;
  // Looked up by name each frame: a handful of materials, and game code may swap them.
  if (const SurfaceMaterial* m = MaterialLibrary::shared().find(material.name)) {
    // The renderer's colour multiplies both material colours: a red of 0.8 under a tint of 0.5
    // comes out as 0.4.
    d.color = m->color * color;
    d.secondary = m->secondary * color;
    d.pattern = m->pattern;
    d.patternScale = m->scale;
  }
  return d;
}

void MeshRenderer::onEnable() { runtime().system<RenderSystem>().add(*this); }
// The system keeps a bare pointer, so leaving the list here is what stops later frames from
// reading this component.
void MeshRenderer::onDisable() { runtime().system<RenderSystem>().remove(*this); }

void MeshRenderer::reflect(TypeBuilder& t) {
  t.field("mesh", &MeshRenderer::mesh)
      .field("color", &MeshRenderer::color)
      .field("lit", &MeshRenderer::lit)
      .field("material", &MeshRenderer::material)
      .field("center", &MeshRenderer::center)
      .field("size", &MeshRenderer::size);
}

// ---- Light ----

void Light::onEnable() { runtime().system<RenderSystem>().add(*this); }
void Light::onDisable() { runtime().system<RenderSystem>().remove(*this); }

void Light::reflect(TypeBuilder& t) {
  t.field("type", &Light::type)
      .field("color", &Light::color)
      .field("intensity", &Light::intensity)
      .field("range", &Light::range)
      .field("priority", &Light::priority);
}

// ---- LineRenderer ----

void LineRenderer::setPositionCount(int count) {
  // A negative count empties the line. Growing keeps the old points and appends value-initialised
  // ones; shrinking drops the tail.
  positions.resize(static_cast<size_t>(std::max(0, count)));
}

void LineRenderer::setPosition(int index, Vector3 position) {
  if (index >= 0 && index < positionCount()) positions[static_cast<size_t>(index)] = position;
}

LineStrip LineRenderer::strip() const {
  LineStrip s;
  // A copy, so the transform below leaves the component's own points in object space and the line
  // follows its object from frame to frame.
  s.points = positions;
  if (!useWorldSpace) {
    for (Vector3& p : s.points) p = transform().transformPoint(p);
  }
  s.startWidth = startWidth;
  s.endWidth = endWidth;
  s.startColor = startColor;
  s.endColor = endColor;
  return s;
}

void LineRenderer::onEnable() { runtime().system<RenderSystem>().add(*this); }
void LineRenderer::onDisable() { runtime().system<RenderSystem>().remove(*this); }

void LineRenderer::reflect(TypeBuilder& t) {
  t.field("positions", &LineRenderer::positions)
      .field("useWorldSpace", &LineRenderer::useWorldSpace)
      .field("startWidth", &LineRenderer::startWidth)
      .field("endWidth", &LineRenderer::endWidth)
      .field("startColor", &LineRenderer::startColor)
      .field("endColor", &LineRenderer::endColor);
}

// ---- RenderSettings ----

void RenderSettings::onEnable() { runtime().system<RenderSystem>().add(*this); }
void RenderSettings::onDisable() { runtime().system<RenderSystem>().remove(*this); }

void RenderSettings::reflect(TypeBuilder& t) {
  t.field("priority", &RenderSettings::priority)
      .field("skyColor", &RenderSettings::skyColor)
      .field("horizon", &RenderSettings::horizon)
      .field("horizonColor", &RenderSettings::horizonColor)
      .field("ambientLight", &RenderSettings::ambientLight)
      .field("fog", &RenderSettings::fog)
      .field("fogColor", &RenderSettings::fogColor)
      .field("fogStartDistance", &RenderSettings::fogStartDistance)
      .field("fogEndDistance", &RenderSettings::fogEndDistance)
      .field("groundLight", &RenderSettings::groundLight);
}

// ---- names in scene files ----

bool FieldCodec<PrimitiveMesh>::read(PrimitiveMesh& out, const Value& v, const FieldContext&,
                                     std::string& error) {
  return readEnumName(out, v, std::array{"Box", "Sphere", "Capsule", "Cylinder", "Plane", "Ramp"},
                      error);
}

bool FieldCodec<LightType>::read(LightType& out, const Value& v, const FieldContext&,
                                 std::string& error) {
  // No enumerator values are passed, so a name's position is what ties it to one: keep the list in
  // the order LightType declares.
  return readEnumName(out, v, std::array{"Directional", "Point"}, error);
}

}  // namespace engine
