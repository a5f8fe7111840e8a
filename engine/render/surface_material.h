#pragma once
// Named surface materials from data/materials.json: a pattern, its two
// colours and its scale. Mesh renderers name one in scene files ("material":
// "brick"); an unknown name fails the load.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/reflection.h"
#include "engine/render/frame.h"

namespace engine {

struct SurfaceMaterial {
  std::string name;
  SurfacePattern pattern = SurfacePattern::Flat;
  Color color = Color::white();
  Color secondary = Color::white();
  float scale = 1.0f;
};

class MaterialLibrary {
 public:
  // data/materials.json, read on first use; a broken file logs its errors
  // once and leaves the materials it could read.
  static const MaterialLibrary& shared();

  // `source` names the text in errors. Entries with errors are left out.
  static MaterialLibrary parse(std::string_view json, std::string_view source,
                               std::vector<std::string>& errors);

  const SurfaceMaterial* find(std::string_view name) const;
  const std::vector<SurfaceMaterial>& all() const { return materials_; }

 private:
  std::vector<SurfaceMaterial> materials_;
};

// A mesh renderer's material by name; empty is none (the renderer's colour, flat).
struct MaterialName {
  std::string name;
  bool operator==(const MaterialName&) const = default;
};

template <>
struct FieldCodec<MaterialName> {
  static bool read(MaterialName& out, const Value& v, const FieldContext&, std::string& error);
};

template <>
struct FieldCodec<SurfacePattern> {
  static bool read(SurfacePattern& out, const Value& v, const FieldContext&, std::string& error);
};

}  // namespace engine
