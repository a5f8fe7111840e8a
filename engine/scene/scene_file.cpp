/*
 * Builds live scene objects from JSON scenes and templates, and can also work out a template
 * component's fields without building. The build functions each set up a Builder, which caches
 * parsed files, counts the objects a load would make, then creates them depth first, held
 * inactive. A template instance is a stack of layers, from the placing entry to the deepest base.
 * Component fields are only queued on the way, as pointers into the Builder's documents and
 * scopes, so the Builder must outlive them. finish applies the queue and then hands out the active
 * flags.
 */
#include "engine/scene/scene_file.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "engine/core/data_path.h"
#include "engine/core/file_read.h"
#include "engine/core/layers.h"
#include "engine/core/runtime.h"
#include "engine/scene/json_convert.h"

namespace engine {

namespace {

// Far above what the game's scenes need (a few thousand objects, a handful of
// levels); they stop a hostile file, not a designer.
constexpr size_t kMaxTemplateDepth = 16;  // templates open inside one another
constexpr int kMaxHierarchyDepth = 100;   // objects under objects
constexpr size_t kMaxObjectsPerLoad = 100000;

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

// One "fields" map waiting for applyFields. The pointers are borrowed: fields lies in a document
// held by files_ and scope in scopes_, so an entry is good only while the Builder lives.
struct PendingFields {
  Component* component;
  const ValueMap* fields;
  const Scope* scope;
  std::string where;  // "file: object 'path' component 'Type'"
};

// One object is described by up to several maps: the entry in the placing
// file, the root of the template it instantiates, that template's base, ...
// The first that names a key wins; components, children and overrides are
// applied from the deepest base up.
struct Layer {
  // For a scene entry that places gun.json, which itself derives from base.json, the layers are
  // the entry, the root of gun.json, then the root of base.json. Index 0 is the strongest.
  const ValueMap* map;
  std::string file;
  Scope* scope;
};

constexpr const char* kObjectKeys[] = {"id",         "name",     "tag",      "layer",
                                       "active",     "position", "rotation", "scale",
                                       "components", "children", "template", "overrides"};

// Use goes in one order: load or parse a document, make a scope, build, then applyFields and
// releaseHeld. The last two are separate because fields may refer to objects that come later in
// the file.
class Builder {
 public:
  // No scene: the builder only reads files (resolvedTemplateFields).
  Builder(Scene* scene, std::string loadName) : scene_(scene), loadName_(std::move(loadName)) {}

  // Keeps the first message, which is the one nearest the cause; later calls on the way out do not
  // replace it. It returns false so a caller can report and leave in one statement, and functions
  // that return a pointer add a null after a comma.
  bool fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }
  const std::string& error() const { return error_; }

  // Files come only from regular files; a template a file names must also lie
  // inside the data folder (the file the caller names is the caller's own).
  void trust(const std::filesystem::path& file) {
    trusted_.insert(file.lexically_normal().string());
  }
  const Value* loadFile(const std::filesystem::path& file, std::string& reason) {
    const std::string key = file.lexically_normal().string();
    // Each document is parsed once per load and keeps its address, since layers and queued fields
    // point into it. A failed read is not cached, so asking again gives the reason again.
    if (auto it = files_.find(key); it != files_.end()) return it->second.get();
    if (!trusted_.contains(key) && !isInsideFolder(file, dataDirectory()))
      return reason = "is outside the data folder " + dataDirectory().string(), nullptr;
    std::string text;
    if (!readRegularFile(file, text, reason)) return nullptr;
    auto doc = std::make_unique<Value>();
    if (!parseJson(text, *doc, reason)) return nullptr;
    return (files_[key] = std::move(doc)).get();
  }

  const Value* loadScene(const std::filesystem::path& file) {
    trust(file);
    std::string reason;
    const Value* doc = loadFile(file, reason);
    if (!doc) fail(file.string() + ": " + reason);
    return doc;
  }

  const Value* parse(std::string_view text, const std::string& fileName) {
    auto doc = std::make_unique<Value>();
    std::string err;
    if (!parseJson(text, *doc, err)) return fail(fileName + ": " + err), nullptr;
    // Stored in files_ although it was not read from disk, because queued fields will point into
    // it until finish is done.
    return (files_[fileName] = std::move(doc)).get();
  }

  // Counted before anything is built, from the files alone, so a load that
  // would expand to millions of objects fails at once and creates none.
  bool withinObjectBudget(const ValueList& objects) {
    // Each term is at most kOverBudget, and so is the running total, so the sum cannot overflow. A
    // total of 100000 passes and 100001 fails.
    std::uint64_t total = 0;
    for (const Value& o : objects) total = std::min(total + countObjects(o, 0), kOverBudget);
    if (total < kOverBudget) return true;
    return fail(loadName_ + ": the load would create more than " +
                std::to_string(kMaxObjectsPerLoad) +
                " objects (templates that place each other many times?)");
  }

  // Builds the objects of a scene document as roots of the scene.
  bool buildDocument(const Value& doc, const std::string& file, Scope& scope) {
    if (!doc.isMap()) return fail(file + ": expected an object with \"objects\"");
    for (const auto& [key, _] : doc.asMap())
      if (key != "name" && key != "objects") return fail(file + ": unknown key '" + key + "'");
    const auto objects = doc.asMap().find("objects");
    if (objects == doc.asMap().end() || !objects->second.isList())
      return fail(file + ": \"objects\" must be a list");
    // Has to come before the first createObject, or a load over the limit would leave objects to
    // clean up.
    if (!withinObjectBudget(objects->second.asList())) return false;
    for (const Value& o : objects->second.asList())
      if (!createObject(o, nullptr, scope, file, "")) return false;
    return true;
  }

  // The root of a template instance.
  GameObject* buildTemplate(const std::filesystem::path& path, Transform* parent, Scope& scope) {
    trust(path);
    // A template built from code is treated as a scene entry holding only "template", so it takes
    // the same path as a placed one. This local value may die on return: it has no "fields" that
    // the queue could point to.
    const Value instance(ValueMap{{"template", path.string()}});
    if (!withinObjectBudget(ValueList{instance})) return nullptr;
    return createObject(instance, parent, scope, path.string(), "");
  }

  // The fields one component of a template's root gets, layer by layer from
  // the deepest base, in the order a build applies them.
  TemplateFields rootFields(const std::string& shown, const std::string& path,
                            std::string_view type) {
    TemplateFields out;
    trust(path);
    if (std::string reason; !loadFile(path, reason))
      return out.error = "cannot read template '" + shown + "': " + reason, out;
    const ValueMap instance{{"template", Value(path)}};
    // No object is created here, so the scope stays empty; it is there because a Layer carries
    // one.
    std::vector<Layer> layers{{&instance, path, &newScope(nullptr)}};
    if (!resolveTemplates(layers, "")) return out.error = error_, out;
    out.ok = true;
    // Runs from the deepest base to the instance, as createObject does, so a nearer layer's value
    // replaces a deeper one.
    for (size_t i = layers.size(); i-- > 0;) {
      const ValueMap& m = *layers[i].map;
      if (auto c = m.find("components"); c != m.end() && c->second.isList())
        for (const Value& entry : c->second.asList())
          if (!out.found && isComponent(entry, "type", type)) {
            // Only the first component of the type counts, as in addOverride, which also picks the
            // first match. A second one of the same type does not mix its fields in.
            out.found = true;
            mergeFields(entry, out.fields);
          }
      // Read after this layer's components, so an override can change a component from its own
      // layer or a deeper one, but not one that a nearer layer adds later.
      if (auto o = m.find("overrides"); o != m.end() && o->second.isList())
        for (const Value& ov : o->second.asList())
          if (out.found && isComponent(ov, "component", type) && isOfRoot(ov))
            mergeFields(ov, out.fields);
    }
    return out;
  }

  // The key differs by list: entries under "components" name the type in "type", overrides name it
  // in "component".
  static bool isComponent(const Value& entry, const char* key, std::string_view type) {
    if (!entry.isMap()) return false;
    auto t = entry.asMap().find(key);
    return t != entry.asMap().end() && t->second.isString() && t->second.asString() == type;
  }
  // Expects a map, which the isComponent test before it in the condition has checked. A missing
  // path and an empty one both mean the root.
  static bool isOfRoot(const Value& override) {
    auto p = override.asMap().find("path");
    return p == override.asMap().end() || (p->second.isString() && p->second.asString().empty());
  }
  // Replaces whole values by name and does not merge inside them. With {damage: 5, ammo: 10}
  // collected so far, an entry with {damage: 8} gives {damage: 8, ammo: 10}.
  static void mergeFields(const Value& entry, ValueMap& into) {
    auto f = entry.asMap().find("fields");
    if (f == entry.asMap().end() || !f->second.isMap()) return;
    for (const auto& [name, value] : f->second.asMap()) into[name] = value;
  }

  bool applyFields() {
    // The queue order decides who wins. A base's fields were queued before those of nearer layers
    // and overrides, so the last write to a field is the strongest one.
    for (const PendingFields& p : pending_) {
      FieldContext ctx;
      const Scope* scope = p.scope;
      // The lookup uses the scope of the file that wrote the value, so the same id in two template
      // instances finds a different object in each. By now all objects of the load exist, so a
      // reference may point forward.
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
    // Objects come in creation order, a parent before its children. The check skips an object that
    // is gone by the time its turn comes.
    for (auto& [object, active] : held_)
      if (GameObject* o = object.get()) o->setActive(active);
  }
  Scope& newScope(const Scope* outer) {
    // Scopes are allocated one by one so that their addresses stay put when the vector grows;
    // layers and queued fields keep pointers to them.
    scopes_.push_back(std::make_unique<Scope>());
    scopes_.back()->outer = outer;
    return *scopes_.back();
  }

 private:
  // One past the limit, used as a ceiling: a count that reaches it means too many, and counting
  // higher would tell nothing more.
  static constexpr std::uint64_t kOverBudget = kMaxObjectsPerLoad + 1;

  // How many objects an entry makes, saturated; faults count as nothing here
  // and are reported by the build itself.
  std::uint64_t countObjects(const Value& v, size_t templateDepth) {
    // The depth test ends the recursion through templates; children are bounded by the nesting
    // limit of the parser.
    if (!v.isMap() || templateDepth > kMaxTemplateDepth) return 0;
    const ValueMap& m = v.asMap();
    std::uint64_t n = 1;
    // The count of the template replaces the 1 instead of adding to it, because the instance and
    // the template's root are the same object. A template of 3 objects placed with one extra child
    // gives 3 + 1 = 4.
    if (auto t = m.find("template"); t != m.end() && t->second.isString())
      n = countTemplate(dataPath(t->second.asString()).lexically_normal().string(), templateDepth);
    auto addList = [&](const Value& list) {
      if (!list.isList()) return;
      for (const Value& entry : list.asList())
        n = std::min(n + countObjects(entry, templateDepth), kOverBudget);
    };
    if (auto c = m.find("children"); c != m.end()) addList(c->second);
    // Overrides can add children too, and those are created like any others, so they have to be in
    // the count.
    if (auto o = m.find("overrides"); o != m.end() && o->second.isList())
      for (const Value& ov : o->second.asList())
        if (ov.isMap())
          if (auto c = ov.asMap().find("children"); c != ov.asMap().end()) addList(c->second);
    return n;
  }

  std::uint64_t countTemplate(const std::string& path, size_t templateDepth) {
    // Counts are remembered per path, so a file is walked once however often it is placed. If c
    // makes 1 object, b places c ten times and a places b ten times, then b counts 1 + 10 = 11 and
    // a counts 1 + 110 = 111.
    auto [it, fresh] = templateCounts_.try_emplace(path, 0);  // 0 while counting: a cycle
    if (!fresh) return it->second;
    std::string reason;
    const Value* doc = loadFile(path, reason);
    std::uint64_t n = 0;
    if (doc && doc->isMap())
      if (auto r = doc->asMap().find("object"); r != doc->asMap().end())
        n = countObjects(r->second, templateDepth + 1);
    return templateCounts_[path] = n;
  }

  // Undoes on every return what entering one object added to the builder's stacks.
  class Nesting {
   public:
    // Has to be made before resolveTemplates adds to open_, since the size taken here is what the
    // destructor goes back to.
    Nesting(int& level, std::vector<std::string>& open)
        : level_(level), open_(open), openSize_(open.size()) {
      ++level_;
    }
    ~Nesting() {
      --level_;
      // Drops the templates this object opened. They stay listed while its children are built,
      // which is how a template that contains itself through a child is caught, yet a later
      // sibling may use the same template again.
      open_.resize(openSize_);
    }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    int& level_;
    std::vector<std::string>& open_;
    size_t openSize_;
  };

  bool checkKeys(const ValueMap& m, const std::string& file, const std::string& where) {
    for (const auto& [key, _] : m) {
      bool known = false;
      // Unknown keys are an error and not skipped, so a misspelt "postion" is reported. A new
      // object key has to be added to kObjectKeys first.
      for (const char* k : kObjectKeys) known = known || key == k;
      if (!known) return fail(file + ": " + where + ": unknown key '" + key + "'");
    }
    return true;
  }

  std::string openChain(const std::string& next) const {
    std::string chain;
    // Gives a text such as "a.json -> b.json -> a.json", ending with the file that closed the
    // cycle.
    for (const std::string& f : open_) chain += f + " -> ";
    return chain + next;
  }

  // Follows "template" from the placing entry through every base it derives from.
  bool resolveTemplates(std::vector<Layer>& layers, const std::string& parentPath) {
    // One scope for all the bases of this instance, so a template and the base it derives from can
    // use each other's ids. It is made anew per instance, so two copies of a template do not
    // clash.
    Scope* inner = nullptr;
    for (;;) {
      const Layer top = layers.back();
      auto t = top.map->find("template");
      if (t == top.map->end()) return true;
      const std::string at = top.file + ": object under '" + parentPath + "'";
      if (!t->second.isString()) return fail(at + ": \"template\" must be a path");
      // The normal form matters: the cycle test below compares paths as text, so one file must not
      // appear under two spellings.
      const std::string path = dataPath(t->second.asString()).lexically_normal().string();
      if (std::find(open_.begin(), open_.end(), path) != open_.end())
        return fail(at + ": templates form a cycle: " + openChain(path));
      // open_ also holds the templates of the enclosing objects, so the limit covers placing
      // inside one another as well as deriving.
      if (open_.size() >= kMaxTemplateDepth)
        return fail(at + ": templates nest deeper than " + std::to_string(kMaxTemplateDepth));
      std::string reason;
      const Value* doc = loadFile(path, reason);
      if (!doc) return fail(at + ": template '" + t->second.asString() + "' " + reason);
      const Value* root = nullptr;
      if (doc->isMap() && doc->asMap().size() == 1)
        if (auto r = doc->asMap().find("object"); r != doc->asMap().end()) root = &r->second;
      if (!root || !root->isMap()) return fail(path + ": a template holds one \"object\"");
      // The placing entry had its keys checked in createObject; template roots are seen first
      // here, so theirs are checked here.
      if (!checkKeys(root->asMap(), path, "template object")) return false;
      if (!inner) inner = &newScope(nullptr);
      open_.push_back(path);
      layers.push_back({&root->asMap(), path, inner});
    }
  }

  // The first layer that names `key`.
  static const Value* get(const std::vector<Layer>& layers, const char* key) {
    // A key counts as named even when its value is null, so such an entry still hides what the
    // base says.
    for (const Layer& layer : layers)
      if (auto it = layer.map->find(key); it != layer.map->end()) return &it->second;
    return nullptr;
  }

  // An instance's own id names it in the placing file; a template's root id
  // names it inside the template (and the templates derived from it).
  bool registerIds(const std::vector<Layer>& layers, GameObject& object, const std::string& where) {
    // All layers describe the same object, so each id found is bound to it in the scope of its own
    // layer. An instance may be "gun1" in the scene and "root" inside its template.
    for (size_t i = 0; i < layers.size(); ++i) {
      auto id = layers[i].map->find("id");
      if (id == layers[i].map->end()) continue;
      if (!id->second.isString()) return fail(where + ": \"id\" must be a text");
      const bool added = layers[i].scope->ids.emplace(id->second.asString(), &object).second;
      if (!added && layers.size() == 1)
        return fail(where + ": the id '" + id->second.asString() + "' is used twice");
    }
    return true;
  }

  // Serves both a whole layer stack and a single override map. Keys that no layer names leave the
  // object as it is, so an override with only "position" keeps the rotation.
  bool applyPlacement(const std::vector<Layer>& layers, GameObject& object, size_t heldIndex,
                      const std::string& where) {
    std::string err;
    FieldContext none;
    if (const Value* tag = get(layers, "tag")) {
      if (!tag->isString()) return fail(where + ": \"tag\" must be a text");
      object.setTag(tag->asString());
    }
    if (const Value* layer = get(layers, "layer")) {
      int l = layer->isString() ? layerNamed(layer->asString()) : -1;
      // A number is read first and then checked for range: 40 reads well but is past 31, so it
      // becomes -1 and meets the error below.
      if (!layer->isString() && FieldCodec<int>::read(l, *layer, none, err) && (l < 0 || l > 31))
        l = -1;
      if (l < 0) return fail(where + ": \"layer\" must be a whole number 0..31 or a layer name");
      object.setLayer(l);
    }
    if (const Value* active = get(layers, "active")) {
      bool a = true;
      if (!FieldCodec<bool>::read(a, *active, none, err)) return fail(where + " active: " + err);
      // Only noted here. Switching the object on now would activate it before its components and
      // fields are complete; releaseHeld does it at the end.
      held_[heldIndex].second = a;
    }
    Vector3 vec;
    if (const Value* p = get(layers, "position")) {
      if (!FieldCodec<Vector3>::read(vec, *p, none, err)) return fail(where + " position: " + err);
      object.transform().setLocalPosition(vec);
    }
    if (const Value* r = get(layers, "rotation")) {
      if (!FieldCodec<Vector3>::read(vec, *r, none, err)) return fail(where + " rotation: " + err);
      object.transform().setLocalEulerAngles(vec);
    }
    if (const Value* s = get(layers, "scale")) {
      if (!FieldCodec<Vector3>::read(vec, *s, none, err)) return fail(where + " scale: " + err);
      object.transform().setLocalScale(vec);
    }
    return true;
  }

  // One layer's components, children and overrides.
  bool addLayerContents(const Layer& layer, GameObject& object, const std::string& path) {
    const std::string where = layer.file + ": object '" + path + "'";
    if (auto c = layer.map->find("components"); c != layer.map->end()) {
      if (!c->second.isList()) return fail(where + ": \"components\" must be a list");
      for (const Value& entry : c->second.asList())
        if (!addComponent(object, entry, *layer.scope, where)) return false;
    }
    if (auto c = layer.map->find("children"); c != layer.map->end()) {
      if (!c->second.isList()) return fail(where + ": \"children\" must be a list");
      // Children belong to the file of the layer that lists them, so their ids go into its scope
      // and their errors name that file.
      for (const Value& entry : c->second.asList())
        if (!createObject(entry, &object.transform(), *layer.scope, layer.file, path)) return false;
    }
    if (auto o = layer.map->find("overrides"); o != layer.map->end()) {
      if (!o->second.isList()) return fail(where + ": \"overrides\" must be a list");
      for (const Value& ov : o->second.asList())
        if (!addOverride(object, ov, *layer.scope, where, layer.file, path)) return false;
    }
    return true;
  }

  GameObject* createObject(const Value& v, Transform* parent, Scope& scope, const std::string& file,
                           const std::string& parentPath) {
    if (!v.isMap()) return fail(file + ": an object must be a JSON object"), nullptr;
    // A second guard beside withinObjectBudget, which counts faulty entries as nothing; this one
    // counts what is really being made.
    if (++objectCount_ > kMaxObjectsPerLoad)
      return fail(loadName_ + ": the load would create more than " +
                  std::to_string(kMaxObjectsPerLoad) +
                  " objects (templates that place each other many times?)"),
             nullptr;
    // level_ is the number of createObject calls in progress. A root runs at 0 and the hundredth
    // nested object at 99; the next one is refused.
    if (level_ >= kMaxHierarchyDepth)
      return fail(file + ": object under '" + parentPath + "': objects nest deeper than " +
                  std::to_string(kMaxHierarchyDepth) + " levels"),
             nullptr;
    const Nesting nesting(level_, open_);
    // The entry itself is layer 0, with the scope it was placed in; resolveTemplates appends the
    // bases behind it.
    std::vector<Layer> layers{{&v.asMap(), file, &scope}};
    if (!checkKeys(v.asMap(), file, "object under '" + parentPath + "'") ||
        !resolveTemplates(layers, parentPath))
      return nullptr;

    std::string name = "GameObject";
    if (const Value* n = get(layers, "name")) {
      if (!n->isString()) return fail(file + ": \"name\" must be a text"), nullptr;
      name = n->asString();
    }
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    const std::string where = file + ": object '" + path + "'";

    GameObject& object = scene_->createObject(name, parent);
    if (!parent) roots_.push_back(&object);
    // Starts as active, the value used when no layer names "active". The index is kept as well,
    // because an override further out may still change the flag of this object.
    held_.emplace_back(&object, true);
    const size_t heldIndex = held_.size() - 1;
    heldIndex_[&object] = heldIndex;
    // Must come before the first component is added, so that none starts in a half-built object.
    object.setActive(false);

    if (!registerIds(layers, object, where) || !applyPlacement(layers, object, heldIndex, where))
      return nullptr;
    // From the deepest base up: an override in a nearer layer can only find children and
    // components that a deeper layer has already made.
    for (size_t i = layers.size(); i-- > 0;)
      if (!addLayerContents(layers[i], object, path)) return nullptr;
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
      // Queued instead of set, because a field may refer to an object that is not created yet.
      pending_.push_back(
          {c, &f->second.asMap(), &scope, where + " component '" + type->name + "'"});
    }
    return true;
  }

  // Sets fields on an object inside a template instance, and/or adds children
  // under it (a gun under the rig's weapon holder).
  bool addOverride(GameObject& root, const Value& ov, Scope& scope, const std::string& where,
                   const std::string& file, const std::string& rootPath) {
    if (!ov.isMap()) return fail(where + ": an override must be a JSON object");
    const ValueMap& m = ov.asMap();
    // The order carries meaning: the first five keys say what to change, and those from "tag" on
    // are placement. A new placement key goes after "before", any other key in front of "tag", and
    // then the 5 in the loop below must grow.
    static const char* const kOverrideKeys[] = {"path",     "component", "fields", "children",
                                                "before",   "tag",       "layer",  "active",
                                                "position", "rotation",  "scale"};
    bool placed = false;
    for (const auto& entry : m) {
      const std::string& key = entry.first;
      const auto known = std::find_if(std::begin(kOverrideKeys), std::end(kOverrideKeys),
                                      [&key](const char* k) { return key == k; });
      if (known == std::end(kOverrideKeys))
        return fail(where + ": unknown key '" + key + "' in an override");
      // "tag" has index 5, so finding it or any later key marks the override as holding placement.
      placed = placed || known - std::begin(kOverrideKeys) >= 5;
    }
    std::string path;
    if (auto p = m.find("path"); p != m.end()) {
      if (!p->second.isString()) return fail(where + ": override \"path\" must be a text");
      path = p->second.asString();
    }
    Transform* target = path.empty() ? &root.transform() : root.transform().find(path);
    if (!target) return fail(where + ": override path '" + path + "' names no child");
    // Tag, layer, active flag and local placement of the object at the path.
    const std::string targetWhere = where + " override '" + path + "'";
    // The override is passed as a one-layer stack. at() throws for an object that createObject did
    // not register, so the target must come from this Builder.
    if (placed && !applyPlacement({{&m, file, &scope}}, target->gameObject(),
                                  heldIndex_.at(&target->gameObject()), targetWhere))
      return false;
    auto c = m.find("component");
    auto f = m.find("fields");
    // A pure placement override is finished here; the rest needs children or a component.
    if (placed && c == m.end() && f == m.end() && m.find("children") == m.end()) return true;
    auto children = m.find("children");
    // Added children go last, or in front of the child "before" names.
    int insertAt = -1;
    if (auto before = m.find("before"); before != m.end()) {
      const Transform* sibling =
          before->second.isString() ? target->find(before->second.asString()) : nullptr;
      // find takes a path and could reach a grandchild, whose index would mean nothing among the
      // target's children, so the parent is compared too.
      if (children == m.end() || !sibling || sibling->parent() != target)
        return fail(where + ": override \"before\" names a child of '" + path +
                    "' for its \"children\" to go in front of");
      insertAt = sibling->siblingIndex();
    }
    if (children != m.end()) {
      if (!children->second.isList()) return fail(where + ": override \"children\" must be a list");
      const std::string targetPath = path.empty() ? rootPath : rootPath + "/" + path;
      for (const Value& entry : children->second.asList()) {
        // Made in the scope of the file that holds the override, so other objects of that file can
        // refer to the new child by id.
        GameObject* child = createObject(entry, target, scope, file, targetPath);
        if (!child) return false;
        // Each child is created last and then moved, and the index steps on so they keep their
        // list order. In front of a child at index 2, two new ones take 2 and 3.
        if (insertAt >= 0) child->transform().setSiblingIndex(insertAt++);
      }
      // With children given, a component is optional. If "component" or "fields" is present as
      // well, the check below asks for both.
      if (c == m.end() && f == m.end()) return true;
    }
    if (c == m.end() || !c->second.isString() || f == m.end() || !f->second.isMap())
      return fail(where +
                  ": an override needs \"component\" and \"fields\", \"children\" or a placement");
    for (const auto& comp : target->gameObject().components()) {
      if (comp->type().name != c->second.asString()) continue;
      // Queued behind the component's own fields, which were queued when it was added, so the
      // override's values are written later and win.
      pending_.push_back(
          {comp.get(), &f->second.asMap(), &scope,
           where + " override '" + path + "' component '" + comp->type().name + "'"});
      return true;
    }
    return fail(where + ": override path '" + path + "' has no component '" + c->second.asString() +
                "'");
  }

  Scene* scene_;
  std::string loadName_;  // the file the load began with, for the object budget
  // Owns the parsed documents. Nothing is removed during a load, since layers and queued fields
  // point into them.
  std::map<std::string, std::unique_ptr<Value>> files_;
  std::vector<std::unique_ptr<Scope>> scopes_;
  std::vector<PendingFields> pending_;
  std::vector<GameObject*> roots_;
  std::vector<std::pair<Ref<GameObject>, bool>> held_;
  // Where each object's flag sits in held_, so an override can change it. held_ only grows, so an
  // index stays right.
  std::map<const GameObject*, size_t> heldIndex_;
  std::vector<std::string> open_;  // templates being expanded, outermost first
  std::map<std::string, std::uint64_t> templateCounts_;
  std::set<std::string> trusted_;
  size_t objectCount_ = 0;
  int level_ = 0;
  std::string error_;
};

struct Placement {
  Vector3 position;
  Quaternion rotation;
};

// The last step of a build, called once while the Builder is still alive. Fields go first, then
// the placement, then activation, so a component that wakes finds its values and references set.
BuildResult finish(Builder& b, Scene& scene, bool ok, GameObject* root,
                   const Placement* placement = nullptr) {
  BuildResult result;
  if (ok) ok = b.applyFields();
  if (!ok) {
    for (GameObject* r : b.roots()) scene.runtime().destroyImmediately(*r);
    // The first fault reported, whether it came from reading, building or applying the fields.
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
  Builder b(&scene, file.string());
  const Value* doc = b.loadScene(file);
  // Made even if loading failed; finish then gets ok as false and returns the load error.
  Scope& scope = b.newScope(nullptr);
  const bool ok = doc && b.buildDocument(*doc, file.string(), scope);
  return finish(b, scene, ok, nullptr);
}

// fileName does not lead to a read from disk: it labels errors and is the key the document is
// stored under. Templates named in the text are still loaded from files.
BuildResult buildSceneFromText(Scene& scene, std::string_view json, std::string_view fileName) {
  Builder b(&scene, std::string(fileName));
  const Value* doc = b.parse(json, std::string(fileName));
  Scope& scope = b.newScope(nullptr);
  const bool ok = doc && b.buildDocument(*doc, std::string(fileName), scope);
  return finish(b, scene, ok, nullptr);
}

BuildResult instantiateTemplate(Scene& scene, const std::filesystem::path& templateFile,
                                Transform* parent) {
  const std::string path = dataPath(templateFile.string()).string();
  Builder b(&scene, path);
  Scope& scope = b.newScope(nullptr);
  GameObject* root = b.buildTemplate(path, parent, scope);
  return finish(b, scene, root != nullptr, root);
}

BuildResult instantiateTemplate(Scene& scene, const std::filesystem::path& templateFile,
                                Vector3 position, Quaternion rotation, Transform* parent) {
  const std::string path = dataPath(templateFile.string()).string();
  Builder b(&scene, path);
  Scope& scope = b.newScope(nullptr);
  GameObject* root = b.buildTemplate(path, parent, scope);
  const Placement placement{position, rotation};
  // The given position and rotation replace those from the template's layers; the scale stays as
  // the files set it.
  return finish(b, scene, root != nullptr, root, &placement);
}

TemplateFields resolvedTemplateFields(const std::filesystem::path& templateFile,
                                      std::string_view componentType) {
  const std::string path = dataPath(templateFile.string()).string();
  // No scene is needed, because rootFields reads and merges maps and does not reach the code that
  // creates objects.
  Builder b(nullptr, path);
  return b.rootFields(templateFile.string(), path, componentType);
}

// Reads and parses the whole file on each call. Without a usable "name", "levels/dock.json" gives
// "dock".
std::string sceneNameOf(const std::filesystem::path& file) {
  // Any fault is reported when the scene is loaded; here the stem stands in.
  std::string text, err;
  Value doc;
  if (readRegularFile(file, text, err) && parseJson(text, doc, err) && doc.isMap())
    if (auto n = doc.asMap().find("name"); n != doc.asMap().end() && n->second.isString())
      return n->second.asString();
  return file.stem().string();
}

}  // namespace engine
