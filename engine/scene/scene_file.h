#pragma once
// Scenes and templates as JSON files under data/ (format: docs/scene-files.md).
// Building is all or nothing: any error (bad JSON, an unknown component type,
// field or key, a value of the wrong kind, a dangling reference) names the
// file, the object, the component and the field, and nothing is created.

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/scene.h"
#include "engine/core/value.h"

namespace engine {

struct BuildResult {
  bool ok = false;
  std::string error;           // "file: object 'a/b' component 'T' field 'f': what went wrong"
  GameObject* root = nullptr;  // for a template instance
};

// Adds the objects of a scene file to `scene`. Build into a scene that is not
// live yet, so that every awake sees the whole file.
BuildResult buildScene(Scene& scene, const std::filesystem::path& file);
BuildResult buildSceneFromText(Scene& scene, std::string_view json, std::string_view fileName);

// Creates an instance of a template file under `parent` (or as a root of
// `scene`), placed at the template's own local placement. The instance is
// built whole before it activates.
BuildResult instantiateTemplate(Scene& scene, const std::filesystem::path& templateFile,
                                Transform* parent = nullptr);
// The same, then placed at a world position and rotation.
BuildResult instantiateTemplate(Scene& scene, const std::filesystem::path& templateFile,
                                Vector3 position, Quaternion rotation, Transform* parent = nullptr);

// The fields a template gives one component of its root object, as building
// it would set them: along its derivation from the deepest base up, the first
// component of that type, then every override of the root's component. The
// files are read as a build reads them (bounded, inside the data folder, no
// cycles); values are as written, not converted to the component's fields.
struct TemplateFields {
  bool ok = false;     // the template and its bases could be read
  bool found = false;  // the root has a component of that type
  ValueMap fields;
  std::string error;  // when not ok, naming the file
};
TemplateFields resolvedTemplateFields(const std::filesystem::path& templateFile,
                                      std::string_view componentType);

// The "name" a scene file declares, or its file stem.
std::string sceneNameOf(const std::filesystem::path& file);

}  // namespace engine
