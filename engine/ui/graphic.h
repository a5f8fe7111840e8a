#pragma once
// What a UI element shows: images (a sprite or a plain colour, optionally filled part way)
// and texts. Any enabled graphic with raycastTarget set takes touches over its rect.

#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/ui/rect_layout.h"

namespace engine {

// A bare Graphic draws nothing: an invisible area that takes touches.
class Graphic : public Component {
  KESTREL_COMPONENT(Graphic)

 public:
  Color color = Color::white();
  bool raycastTarget = true;
  // A dark rim round the graphic (copies a pixel or two off each diagonal),
  // in this colour: labels and icons stay readable over the bright sky and the
  // dark ground alike. Clear (the default) draws none.
  Color shadow = Color::clear();

  static void reflect(TypeBuilder& t);
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
// Where a fill starts: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top;
// Radial360 0 bottom, 1 right, 2 top, 3 left.
using FillOrigin = int;

class Image : public Graphic {
  KESTREL_COMPONENT(Image)

 public:
  std::string sprite;  // a built-in sprite's name; empty: a plain rectangle of `color`
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  FillOrigin fillOrigin = 0;
  bool fillClockwise = true;

  // 0..1; values outside are clamped, as a lethal hit's negative health fraction must show
  // an empty bar.
  float fillAmount() const;
  void setFillAmount(float amount);
  // Sizes the element to the sprite's own size; false (and a log line) for an unknown sprite.
  bool setNativeSize();

  static void reflect(TypeBuilder& t);

 private:
  float fillAmount_ = 1;
};

// The part of `rect` a filled image covers, as triangles (three points each), for the
// renderer. A radial fill sweeps its angle in proportion to the amount.
std::vector<Vector2> fillTriangles(const Rect& rect, FillMethod method, FillOrigin origin,
                                   bool clockwise, float amount);

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

// Labels take no touches unless asked to (raycastTarget is false by default), so a
// counter drawn over the play area never stops a look drag.
class Text : public Graphic {
  KESTREL_COMPONENT(Text)

 public:
  Text() { raycastTarget = false; }

  std::string text;
  float fontSize = 24;  // canvas units
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool wrap = false;  // break lines between words at the rectangle's width

  static void reflect(TypeBuilder& t);
};

// Scene files name these by their enumerator names ("Filled", "Radial360", "MiddleLeft").
template <>
struct FieldCodec<ImageType> {
  static bool read(ImageType& out, const Value& v, const FieldContext&, std::string& error);
};
template <>
struct FieldCodec<FillMethod> {
  static bool read(FillMethod& out, const Value& v, const FieldContext&, std::string& error);
};
template <>
struct FieldCodec<TextAnchor> {
  static bool read(TextAnchor& out, const Value& v, const FieldContext&, std::string& error);
};

}  // namespace engine
