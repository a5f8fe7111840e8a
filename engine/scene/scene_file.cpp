#include "engine/scene/scene_file.h"

#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "engine/core/data_path.h"
#include "engine/core/runtime.h"
#include "engine/scene/json_convert.h"

namespace engine {

namespace {

constexpr int kMaxTemplateDepth = 16;

// Ids name objects within one file; a template instance has ids of its own,
// and its overrides are read in the scope of the file that places it.
struct Scope {
  std::map<std::string, GameObject*, std::less<>> ids;
  const Scope* outer = nullptr;

  GameObject* find(const std::string& id) const {
    for (const Scope* s = this; s; s = s->outer)
      if (auto it = s->ids.find(id); it != s->ids.end()) return it->second;
    return nullptr;
  }
};

struct PendingFields {
  Component* component;
  const ValueMap* fields;
  const Scope* scope;
  std::string where;  // "file: object 'path' component 'Type'"
};

class Builder {
 public:
  explicit Builder(Scene& scene) : scene_(scene) {}

  bool fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }
  const std::string& error() const { return error_; }

  const Value* loadFile(const std::filesystem::path& file) {
    const std::string key = file.lexically_normal().string();
    if (auto it = files_.find(key); it != files_.end()) return it->second.get();
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(file.string() + ": cannot be read"), nullptr;
    std::stringstream text;
    text << in.rdbuf();
    return parse(text.str(), file.string());
  }

  const Value* parse(std::string_view text, const std::string& fileName) {
    auto doc = std::make_unique<Value>();
    std::string err;
    if (!parseJson(text, *doc, err)) return fail(fileName + ": " + err), nullptr;
    const Value* v = doc.get();
    files_[fileName] = std::move(doc);
    return v;
  }

  // Builds the objects of a scene document as roots of the scene.
  bool buildDocument(const Value& doc, const std::string& file, Scope& scope) {
    if (!doc.isMap()) return fail(file + ": expected an object with \"objects\"");
    for (const auto& [key, _] : doc.asMap())
      if (key != "name" && key != "objects") return fail(file + ": unknown key '" + key + "'");
    const auto objects = doc.asMap().find("objects");
    if (objects == doc.asMap().end() || !objects->second.isList())
      return fail(file + ": \"objects\" must be a list");
    for (const Value& o : objects->second.asList())
      if (!createObject(o, nullptr, scope, file, "", 0)) return false;
    return true;
  }

  // The root of a template instance.
  GameObject* buildTemplate(const std::filesystem::path& path, Transform* parent, Scope& scope) {
    const Value* doc = loadFile(path);
    if (!doc) return nullptr;
    ValueMap instance;
    instance["template"] = path.string();
    return createObject(Value(instance), parent, scope, path.string(), "", 0);
  }

  bool applyFields() {
    for (const PendingFields& p : pending_) {
      FieldContext ctx;
      const Scope* scope = p.scope;
      ctx.resolveObject = [scope](const ObjectId& id) { return scope->find(id.id); };
      const ComponentType& type = p.component->type();
      for (const auto& [name, value] : *p.fields) {
        const FieldInfo* field = type.findField(name);
        if (!field) return fail(p.where + ": unknown field '" + name + "'");
        std::string err;
        if (!field->read(*p.component, value, ctx, err))
          return fail(p.where + " field '" + name + "': " + err);
      }
    }
    return true;
  }

  // Roots created so far, to release when the build fails.
  const std::vector<GameObject*>& roots() const { return roots_; }
  // The activeSelf each object asked for; all are held inactive while building.
  void releaseHeld() {
    for (auto& [object, active] : held_)
      if (GameObject* o = object.get()) o->setActive(active);
  }
  Scope& newScope(const Scope* outer) {
    scopes_.push_back(std::make_unique<Scope>());
    scopes_.back()->outer = outer;
    return *scopes_.back();
  }

 private:
  GameObject* createObject(const Value& v, Transform* parent, Scope& scope, const std::string& file,
                           const std::string& parentPath, int depth) {
    if (!v.isMap()) return fail(file + ": an object must be a JSON object"), nullptr;
    const ValueMap& m = v.asMap();
    static const char* const kKeys[] = {"id",         "name",     "tag",      "layer",
                                        "active",     "position", "rotation", "scale",
                                        "components", "children", "template", "overrides"};
    for (const auto& [key, _] : m) {
      bool known = false;
      for (const char* k : kKeys) known = known || key == k;
      if (!known)
        return fail(file + ": object under '" + parentPath + "': unknown key '" + key + "'"),
               nullptr;
    }

    // A template instance starts from the template's root object.
    const ValueMap* base = nullptr;
    std::string baseFile;
    Scope* inner = &scope;
    if (auto t = m.find("template"); t != m.end()) {
      if (!t->second.isString()) return fail(file + ": \"template\" must be a path"), nullptr;
      if (depth >= kMaxTemplateDepth)
        return fail(file + ": templates nest too deep (a cycle?)"), nullptr;
      baseFile = dataPath(t->second.asString()).string();
      const Value* doc = loadFile(baseFile);
      if (!doc) return nullptr;
      const Value* root = nullptr;
      if (doc->isMap())
        if (auto r = doc->asMap().find("object"); r != doc->asMap().end()) root = &r->second;
      if (!root || !root->isMap())
        return fail(baseFile + ": a template holds one \"object\""), nullptr;
      base = &root->asMap();
      inner = &newScope(nullptr);
    }
    auto get = [&](const char* key) -> const Value* {
      if (auto it = m.find(key); it != m.end()) return &it->second;
      if (base)
        if (auto it = base->find(key); it != base->end()) return &it->second;
      return nullptr;
    };

    std::string name = "GameObject";
    if (const Value* n = get("name")) {
      if (!n->isString()) return fail(file + ": \"name\" must be a text"), nullptr;
      name = n->asString();
    }
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    const std::string where = file + ": object '" + path + "'";

    GameObject& object = scene_.createObject(name, parent);
    if (!parent) roots_.push_back(&object);
    held_.emplace_back(&object, true);
    const size_t heldIndex = held_.size() - 1;
    object.setActive(false);

    if (const Value* id = base ? nullptr : get("id")) {
      if (!id->isString()) return fail(where + ": \"id\" must be a text"), nullptr;
      if (!scope.ids.emplace(id->asString(), &object).second)
        return fail(where + ": the id '" + id->asString() + "' is used twice"), nullptr;
    }
    // An instance's own id names it in the placing file; the template root's
    // id names it inside the template.
    if (base) {
      if (auto id = m.find("id"); id != m.end() && id->second.isString())
        scope.ids.emplace(id->second.asString(), &object);
      if (auto id = base->find("id"); id != base->end() && id->second.isString())
        inner->ids.emplace(id->second.asString(), &object);
    }

    std::string err;
    FieldContext none;
    if (const Value* tag = get("tag")) {
      if (!tag->isString()) return fail(where + ": \"tag\" must be a text"), nullptr;
      object.setTag(tag->asString());
    }
    if (const Value* layer = get("layer")) {
      int l = 0;
      if (!FieldCodec<int>::read(l, *layer, none, err) || l < 0 || l > 31)
        return fail(where + ": \"layer\" must be a whole number 0..31"), nullptr;
      object.setLayer(l);
    }
    if (const Value* active = get("active")) {
      bool a = true;
      if (!FieldCodec<bool>::read(a, *active, none, err))
        return fail(where + " active: " + err), nullptr;
      held_[heldIndex].second = a;
    }
    Vector3 vec;
    if (const Value* p = get("position")) {
      if (!FieldCodec<Vector3>::read(vec, *p, none, err))
        return fail(where + " position: " + err), nullptr;
      object.transform().setLocalPosition(vec);
    }
    if (const Value* r = get("rotation")) {
      if (!FieldCodec<Vector3>::read(vec, *r, none, err))
        return fail(where + " rotation: " + err), nullptr;
      object.transform().setLocalEulerAngles(vec);
    }
    if (const Value* s = get("scale")) {
      if (!FieldCodec<Vector3>::read(vec, *s, none, err))
        return fail(where + " scale: " + err), nullptr;
      object.transform().setLocalScale(vec);
    }

    // Components and children: the template's, then the instance's own.
    auto addComponents = [&](const ValueMap& from, const Scope& fieldScope,
                             const std::string& inFile) {
      auto c = from.find("components");
      if (c == from.end()) return true;
      if (!c->second.isList()) return fail(where + ": \"components\" must be a list");
      for (const Value& entry : c->second.asList())
        if (!addComponent(object, entry, fieldScope, inFile + ": object '" + path + "'"))
          return false;
      return true;
    };
    auto addChildren = [&](const ValueMap& from, Scope& childScope, const std::string& inFile) {
      auto c = from.find("children");
      if (c == from.end()) return true;
      if (!c->second.isList()) return fail(where + ": \"children\" must be a list");
      for (const Value& entry : c->second.asList())
        if (!createObject(entry, &object.transform(), childScope, inFile, path,
                          depth + (base ? 1 : 0)))
          return false;
      return true;
    };
    if (base) {
      if (!addComponents(*base, *inner, baseFile) || !addChildren(*base, *inner, baseFile))
        return nullptr;
    }
    if (!addComponents(m, scope, file) || !addChildren(m, scope, file)) return nullptr;

    if (auto o = m.find("overrides"); o != m.end()) {
      if (!o->second.isList()) return fail(where + ": \"overrides\" must be a list"), nullptr;
      for (const Value& ov : o->second.asList())
        if (!addOverride(object, ov, scope, where, file, path, depth)) return nullptr;
    }
    return &object;
  }

  bool addComponent(GameObject& object, const Value& entry, const Scope& scope,
                    const std::string& where) {
    if (!entry.isMap()) return fail(where + ": a component must be a JSON object");
    const ValueMap& m = entry.asMap();
    for (const auto& [key, _] : m)
      if (key != "type" && key != "enabled" && key != "fields")
        return fail(where + ": unknown key '" + key + "' in a component");
    auto t = m.find("type");
    if (t == m.end() || !t->second.isString())
      return fail(where + ": a component needs a \"type\"");
    const ComponentType* type = TypeRegistry::global().find(t->second.asString());
    if (!type) return fail(where + ": unknown component type '" + t->second.asString() + "'");
    Component* c = object.addComponent(*type);
    if (!c) return fail(where + ": component type '" + type->name + "' cannot be created");
    if (auto e = m.find("enabled"); e != m.end()) {
      if (!e->second.isBool())
        return fail(where + " component '" + type->name + "': \"enabled\" must be true or false");
      c->setEnabled(e->second.asBool());
    }
    if (auto f = m.find("fields"); f != m.end()) {
      if (!f->second.isMap())
        return fail(where + " component '" + type->name + "': \"fields\" must be an object");
      pending_.push_back(
          {c, &f->second.asMap(), &scope, where + " component '" + type->name + "'"});
    }
    return true;
  }

  // Sets fields on an object inside a template instance, and/or adds children
  // under it (a gun under the rig's weapon holder).
  bool addOverride(GameObject& root, const Value& ov, Scope& scope, const std::string& where,
                   const std::string& file, const std::string& rootPath, int depth) {
    if (!ov.isMap()) return fail(where + ": an override must be a JSON object");
    const ValueMap& m = ov.asMap();
    for (const auto& [key, _] : m)
      if (key != "path" && key != "component" && key != "fields" && key != "children")
        return fail(where + ": unknown key '" + key + "' in an override");
    std::string path;
    if (auto p = m.find("path"); p != m.end()) {
      if (!p->second.isString()) return fail(where + ": override \"path\" must be a text");
      path = p->second.asString();
    }
    Transform* target = path.empty() ? &root.transform() : root.transform().find(path);
    if (!target) return fail(where + ": override path '" + path + "' names no child");
    auto c = m.find("component");
    auto f = m.find("fields");
    auto children = m.find("children");
    if (children != m.end()) {
      if (!children->second.isList()) return fail(where + ": override \"children\" must be a list");
      const std::string targetPath = path.empty() ? rootPath : rootPath + "/" + path;
      for (const Value& entry : children->second.asList())
        if (!createObject(entry, target, scope, file, targetPath, depth)) return false;
      if (c == m.end() && f == m.end()) return true;
    }
    if (c == m.end() || !c->second.isString() || f == m.end() || !f->second.isMap())
      return fail(where + ": an override needs \"component\" and \"fields\", or \"children\"");
    for (const auto& comp : target->gameObject().components()) {
      if (comp->type().name != c->second.asString()) continue;
      pending_.push_back(
          {comp.get(), &f->second.asMap(), &scope,
           where + " override '" + path + "' component '" + comp->type().name + "'"});
      return true;
    }
    return fail(where + ": override path '" + path + "' has no component '" + c->second.asString() +
                "'");
  }

  Scene& scene_;
  std::map<std::string, std::unique_ptr<Value>> files_;
  std::vector<std::unique_ptr<Scope>> scopes_;
  std::vector<PendingFields> pending_;
  std::vector<GameObject*> roots_;
  std::vector<std::pair<Ref<GameObject>, bool>> held_;
  std::string error_;
};

struct Placement {
  Vector3 position;
  Quaternion rotation;
};

BuildResult finish(Builder& b, Scene& scene, bool ok, GameObject* root,
                   const Placement* placement = nullptr) {
  BuildResult result;
  if (ok) ok = b.applyFields();
  if (!ok) {
    for (GameObject* r : b.roots()) scene.runtime().destroyImmediately(*r);
    result.error = b.error();
    return result;
  }
  // Placed while still held, so every awake sees where it is.
  if (root && placement)
    root->transform().setPositionAndRotation(placement->position, placement->rotation);
  b.releaseHeld();
  result.ok = true;
  result.root = root;
  return result;
}

}  // namespace

BuildResult buildScene(Scene& scene, const std::filesystem::path& file) {
  Builder b(scene);
  const Value* doc = b.loadFile(file);
  Scope& scope = b.newScope(nullptr);
  const bool ok = doc && b.buildDocument(*doc, file.string(), scope);
  return finish(b, scene, ok, nullptr);
}

BuildResult buildSceneFromText(Scene& scene, std::string_view json, std::string_view fileName) {
  Builder b(scene);
  const Value* doc = b.parse(json, std::string(fileName));
  Scope& scope = b.newScope(nullptr);
  const bool ok = doc && b.buildDocument(*doc, std::string(fileName), scope);
  return finish(b, scene, ok, nullptr);
}

BuildResult instantiateTemplate(Scene& scene, const std::filesystem::path& templateFile,
                                Transform* parent) {
  Builder b(scene);
  Scope& scope = b.newScope(nullptr);
  GameObject* root = b.buildTemplate(dataPath(templateFile.string()), parent, scope);
  return finish(b, scene, root != nullptr, root);
}

BuildResult instantiateTemplate(Scene& scene, const std::filesystem::path& templateFile,
                                Vector3 position, Quaternion rotation, Transform* parent) {
  Builder b(scene);
  Scope& scope = b.newScope(nullptr);
  GameObject* root = b.buildTemplate(dataPath(templateFile.string()), parent, scope);
  const Placement placement{position, rotation};
  return finish(b, scene, root != nullptr, root, &placement);
}

std::string sceneNameOf(const std::filesystem::path& file) {
  Value doc;
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string err;
  if (in && parseJson(text.str(), doc, err) && doc.isMap())
    if (auto n = doc.asMap().find("name"); n != doc.asMap().end() && n->second.isString())
      return n->second.asString();
  return file.stem().string();
}

}  // namespace engine
