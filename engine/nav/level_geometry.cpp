#include "engine/nav/level_geometry.h"

#include "engine/nav/nav_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace engine {

NavBuildInput navInputFromStaticColliders(Scene& scene) {
  NavBuildInput input;
  for (Collider* c : scene.findObjectsOfType<Collider>()) {
    if (!c->isActiveAndEnabled() || c->isTrigger()) continue;
    if (const Rigidbody* body = c->attachedRigidbody(); body && !body->isKinematic()) continue;
    // A walking character's own body is not level: it would cut a hole where it stands.
    if (c->gameObject().getComponentInParent<NavAgent>()) continue;
    const Transform& t = c->transform();
    const NavTransform placement{t.position(), t.rotation(), t.lossyScale()};
    if (auto* box = dynamic_cast<BoxCollider*>(c)) {
      input.geometry.addBox(box->centre(), box->size(), placement);
    } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(c)) {
      // Posts and pillars: an upright cylinder keeps agents round them.
      input.geometry.addCylinder(capsule->centre(), capsule->radius(), capsule->height(),
                                 placement);
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(c)) {
      input.geometry.addCylinder(sphere->centre(), sphere->radius(), sphere->radius() * 2,
                                 placement);
    } else if (auto* mesh = dynamic_cast<MeshCollider*>(c)) {
      if (auto m = mesh->mesh()) input.geometry.addMesh(m->vertices, m->indices, placement);
    }
  }
  return input;
}

}  // namespace engine
