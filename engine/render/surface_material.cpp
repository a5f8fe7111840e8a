/*
 * Reads named surface materials from JSON and lets scene fields refer to them by name. parse
 * checks each entry through readMaterial and collects messages, so one bad entry does not cost the
 * others. shared loads the data file once, on first use, and the MaterialName codec looks names up
 * there.
 */
#include "engine/render/surface_material.h"

#include <array>
#include <fstream>
#include <sstream>

#include "engine/core/data_path.h"
#include "engine/core/file_read.h"
#include "engine/core/log.h"
#include "engine/scene/json_convert.h"

namespace engine {

namespace {

// In the order of SurfacePattern's values, since names are matched to the enum by place. The
// assert below catches a missing name but not two swapped ones.
constexpr std::array kPatternNames{
    "Flat", "Concrete", "Brick",   "Plaster", "CorrugatedMetal", "PaintedSteel", "WoodPlanks",
    "Sand", "Grass",    "Asphalt", "Fabric",  "Camouflage",      "Skin"};
static_assert(kPatternNames.size() == kSurfacePatternCount);

// One entry of the file; false and `error` (naming the key) when it is unusable.
bool readMaterial(const ValueMap& entry, SurfaceMaterial& out, std::string& error) {
  const FieldContext none;
  for (const auto& [key, value] : entry) {
    bool ok = true;
    if (key == "name") {
      ok = value.isString() && !value.asString().empty();
      if (ok)
        out.name = value.asString();
      else
        error = "'name': expected a non-empty text";
    } else if (key == "pattern") {
      ok = FieldCodec<SurfacePattern>::read(out.pattern, value, none, error);
    } else if (key == "color") {
      ok = FieldCodec<Color>::read(out.color, value, none, error);
    } else if (key == "secondary") {
      ok = FieldCodec<Color>::read(out.secondary, value, none, error);
    } else if (key == "scale") {
      ok = value.isNumber() && value.asNumber() > 0.0;
      if (ok)
        out.scale = static_cast<float>(value.asNumber());
      else
        error = "expected a number above 0";
    } else {
      // An unknown key is an error, so a misspelt one is reported and not silently ignored.
      error = "unknown key";
      ok = false;
    }
    if (!ok) {
      // A message that already opens with a quoted name is kept; others get the key in front, as
      // in "'scale': expected a number above 0".
      if (error.rfind("'", 0) != 0) error = "'" + key + "': " + error;
      return false;
    }
  }
  if (out.name.empty()) return error = "no 'name'", false;
  return true;
}

}  // namespace

MaterialLibrary MaterialLibrary::parse(std::string_view json, std::string_view source,
                                       std::vector<std::string>& errors) {
  MaterialLibrary lib;
  Value root;
  std::string error;
  if (!parseJson(json, root, error)) {
    errors.push_back(std::string(source) + ": " + error);
    return lib;
  }
  const ValueMap* top = root.isMap() ? &root.asMap() : nullptr;
  // Without a top-level map this iterator is only a filler; the test below stops at !top before
  // comparing it.
  const auto list = top ? top->find("materials") : ValueMap::const_iterator{};
  if (!top || list == top->end() || !list->second.isList()) {
    errors.push_back(std::string(source) + ": expected {\"materials\": [...]}");
    return lib;
  }
  const ValueList& items = list->second.asList();
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string where = std::string(source) + ": material " + std::to_string(i);
    // Made afresh for each entry, so values read before a failure do not leak into the next one.
    SurfaceMaterial m;
    if (!items[i].isMap()) {
      errors.push_back(where + ": expected an object");
    } else if (!readMaterial(items[i].asMap(), m, error)) {
      errors.push_back(where + ": " + error);
    } else if (lib.find(m.name)) {
      // The first material of a name stays and later ones are dropped.
      errors.push_back(where + ": '" + m.name + "' is named twice");
    } else {
      lib.materials_.push_back(std::move(m));
    }
  }
  return lib;
}

const MaterialLibrary& MaterialLibrary::shared() {
  // A local static is set up once, even with several threads, so the file is read and its errors
  // logged a single time. If it cannot be read, the library stays empty.
  static const MaterialLibrary lib = [] {
    const std::filesystem::path path = dataPath("materials.json");
    std::vector<std::string> errors;
    MaterialLibrary l;
    std::string text, error;
    if (!readRegularFile(path, text, error))
      errors.push_back("cannot read '" + path.string() + "': " + error);
    else
      l = parse(text, path.string(), errors);
    for (const std::string& e : errors) logError("render: {}", e);
    return l;
  }();
  return lib;
}

const SurfaceMaterial* MaterialLibrary::find(std::string_view name) const {
  // The pointer returned leads into the library's own vector, so it holds only while that library
  // lives and its list is unchanged.
  for (const SurfaceMaterial& m : materials_)
    if (m.name == name) return &m;
  return nullptr;
}

bool FieldCodec<MaterialName>::read(MaterialName& out, const Value& v, const FieldContext&,
                                    std::string& error) {
  if (!v.isString())
    return error = std::string("expected a material name, got ") + v.kindName(), false;
  // An empty name is accepted without a lookup. For an unknown one, `out` keeps its old value.
  if (!v.asString().empty() && !MaterialLibrary::shared().find(v.asString())) {
    error = "no material named \"" + v.asString() + "\" in data/materials.json";
    return false;
  }
  out.name = v.asString();
  return true;
}

bool FieldCodec<SurfacePattern>::read(SurfacePattern& out, const Value& v, const FieldContext&,
                                      std::string& error) {
  return readEnumName(out, v, kPatternNames, error);
}

}  // namespace engine
