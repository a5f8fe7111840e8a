/*
 * Supplies the reflected fields of the graphics, the shape of partly filled images and the enum
 * names read from scene files. fillTriangles works from its arguments alone: a straight fill
 * becomes one quad, a radial fill a fan of triangles round the centre, with its outer points found
 * by edgePoint.
 */
#include "engine/ui/graphic.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/ui/canvas.h"
#include "engine/ui/sprites.h"

namespace engine {

void Graphic::reflect(TypeBuilder& t) {
  t.field("color", &Graphic::color)
      .field("raycastTarget", &Graphic::raycastTarget)
      .field("shadow", &Graphic::shadow);
}

// ---- Image ----

float Image::fillAmount() const { return math::clamp01(math::finiteOr(fillAmount_, 0)); }

// Clamping here does not cover a value written through reflection, which is bound to fillAmount_
// itself; that is why fillAmount() clamps again on reading.
void Image::setFillAmount(float amount) { fillAmount_ = math::clamp01(math::finiteOr(amount, 0)); }

bool Image::setNativeSize() {
  const BuiltinSprite* s = findBuiltinSprite(sprite);
  if (!s) {
    logWarning("'{}': no sprite '{}' to take a native size from", name(), sprite);
    return false;
  }
  RectTransform* rt = getComponent<RectTransform>();
  if (!rt) return false;
  // setSize allows for the anchors; writing sizeDelta directly would add the anchor span to a
  // stretched image.
  rt->setSize(s->nativeSize);
  return true;
}

void Image::reflect(TypeBuilder& t) {
  Graphic::reflect(t);
  t.field("sprite", &Image::sprite)
      .field("type", &Image::type)
      .field("fillMethod", &Image::fillMethod)
      .field("fillOrigin", &Image::fillOrigin)
      .field("fillClockwise", &Image::fillClockwise)
      .field("fillAmount", &Image::fillAmount_);
}

namespace {

void pushQuad(std::vector<Vector2>& out, Vector2 a, Vector2 b) {
  // With a as the minimum corner and b as the maximum, both triangles run counter-clockwise and
  // share the diagonal from a to b.
  const Vector2 p[4] = {a, {b.x, a.y}, b, {a.x, b.y}};
  out.insert(out.end(), {p[0], p[1], p[2], p[0], p[2], p[3]});
}

// Where a ray from the centre at `angle` (radians, 0 = right, counter-clockwise) leaves
// the rect.
Vector2 edgePoint(const Rect& r, float angle) {
  const Vector2 c = r.center();
  const Vector2 half = r.size() * 0.5f;
  const Vector2 d{std::cos(angle), std::sin(angle)};
  // Distances along the ray to the vertical and the horizontal sides; the nearer one is where it
  // leaves. A component near 0 never reaches its sides, so it counts as infinitely far. With half
  // sizes 50 and 20, angle 0 leaves 50 to the right.
  const float tx = std::fabs(d.x) > math::kEpsilon ? half.x / std::fabs(d.x) : math::kInfinity;
  const float ty = std::fabs(d.y) > math::kEpsilon ? half.y / std::fabs(d.y) : math::kInfinity;
  return c + d * std::min(tx, ty);
}

}  // namespace

std::vector<Vector2> fillTriangles(const Rect& rect, FillMethod method, FillOrigin origin,
                                   bool clockwise, float amount) {
  std::vector<Vector2> out;
  amount = math::clamp01(math::finiteOr(amount, 0));
  if (amount <= 0 || rect.empty()) return out;
  switch (method) {
    case FillMethod::Horizontal: {
      const float w = rect.width() * amount;
      if (origin == 1) {
        pushQuad(out, {rect.max.x - w, rect.min.y}, rect.max);
      } else {
        pushQuad(out, rect.min, {rect.min.x + w, rect.max.y});
      }
      return out;
    }
    case FillMethod::Vertical: {
      const float h = rect.height() * amount;
      if (origin == 1) {
        pushQuad(out, {rect.min.x, rect.max.y - h}, rect.max);
      } else {
        pushQuad(out, rect.min, {rect.max.x, rect.min.y + h});
      }
      return out;
    }
    case FillMethod::Radial360:
      break;
  }
  if (amount >= 1) {
    pushQuad(out, rect.min, rect.max);
    return out;
  }
  constexpr std::array<float, 4> kStart = {-math::kPi / 2, 0, math::kPi / 2, math::kPi};
  // Origins outside 0..3 are pulled to the nearest valid index, so 7 starts at the left like 3.
  const float start = kStart[static_cast<std::size_t>(std::clamp(origin, 0, 3))];
  const float dir = clockwise ? -1.0f : 1.0f;
  const float sweep = amount * 2 * math::kPi;

  // The corners the sweep passes, in sweep order, between its two edges.
  const Vector2 c = rect.center();
  // A corner inside the sweep needs its own point, or the triangle across it would cut the corner
  // off.
  std::vector<float> steps{0};
  for (const Vector2 corner :
       {rect.min, Vector2{rect.max.x, rect.min.y}, rect.max, Vector2{rect.min.x, rect.max.y}}) {
    const float a = std::atan2(corner.y - c.y, corner.x - c.x);
    // Angle from the start in the sweep's direction. fmod keeps the sign, so negatives get a full
    // turn added. In a square filled clockwise from the bottom, the top right corner is at -135,
    // hence 225 degrees, and the bottom left at 45.
    float rel = std::fmod((a - start) * dir, 2 * math::kPi);
    if (rel < 0) rel += 2 * math::kPi;
    if (rel > 0 && rel < sweep) steps.push_back(rel);
  }
  // The corners were visited in a fixed order, not the sweep's. The end angle goes in afterwards,
  // being larger than the rest.
  std::sort(steps.begin(), steps.end());
  steps.push_back(sweep);
  for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
    // For that square at amount 0.25 the steps are 0, 45 and 90 degrees, which makes two
    // triangles. Their winding follows the direction of the fill.
    out.insert(out.end(), {c, edgePoint(rect, start + dir * steps[i]),
                           edgePoint(rect, start + dir * steps[i + 1])});
  }
  return out;
}

// ---- Text ----

void Text::reflect(TypeBuilder& t) {
  Graphic::reflect(t);
  t.field("text", &Text::text)
      .field("fontSize", &Text::fontSize)
      .field("alignment", &Text::alignment)
      .field("wrap", &Text::wrap);
}

// ---- enum names in scene files ----

bool FieldCodec<ImageType>::read(ImageType& out, const Value& v, const FieldContext&,
                                 std::string& error) {
  // The names stand in enumerator order, here and in the two readers below; keep them in step with
  // the enums.
  return readEnumName(out, v, std::array{"Simple", "Filled"}, error);
}

bool FieldCodec<FillMethod>::read(FillMethod& out, const Value& v, const FieldContext&,
                                  std::string& error) {
  return readEnumName(out, v, std::array{"Horizontal", "Vertical", "Radial360"}, error);
}

bool FieldCodec<TextAnchor>::read(TextAnchor& out, const Value& v, const FieldContext&,
                                  std::string& error) {
  return readEnumName(
      out, v,
      std::array{"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                 "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"},
      error);
}

}  // namespace engine
