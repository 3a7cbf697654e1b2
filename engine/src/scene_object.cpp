/*
 * Holds an object's name, tag, layer, active flag and components, and answers questions about its
 * place in the hierarchy by walking up its transform's parent links. Whether it is active, which
 * scene it is in and whether it is to be destroyed are worked out on each call, not stored, so a
 * change to an ancestor shows at once. Adding a component by type goes through a uniqueness check,
 * the type's companions, its factory and attach, which hands it to the runtime. Changes of
 * activity are passed to the runtime as well, which treats the whole subtree.
 */
#include "engine/scene_object.hpp"

#include "engine/core.hpp"
#include "engine/runtime.hpp"

namespace engine {

SceneObject::SceneObject(Runtime& rt, std::string name, bool rectTransform) : rt_(rt), name_(std::move(name)) {
    std::unique_ptr<Component> t;
    if (rectTransform) t = std::make_unique<RectTransform>();
    else t = std::make_unique<Transform>();
    // components_ owns the transform, as its first element; transform_ is only a shortcut to it.
    transform_ = static_cast<Transform*>(t.get());
    t->object_ = this;
    t->runtime_ = &rt_;
    t->awoken_ = true;  // transforms have no callbacks: born woken
    components_.reserve(4);  // room for the usual few components in one allocation
    components_.push_back(std::move(t));
}

SceneObject::~SceneObject() = default;

void SceneObject::setTag(const std::string& tag) {
    if (!rt_.isTagDeclared(tag)) {
        log::engineWrite(log::Level::Error, "Tag: " + tag + " is not defined.", this);
        return;
    }
    tag_ = tag;
}

void SceneObject::setLayer(int layer) {
    if (layer < 0 || layer > 31) {
        log::engineWrite(log::Level::Error, "A layer must be in the range [0, 31].", this);
        return;
    }
    layer_ = layer;
}

bool SceneObject::activeInHierarchy() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (!t->sceneObject().activeSelf_) return false;
    return true;
}

// The runtime is told only when the effective state changes. Setting true under an inactive parent
// stores the flag and stops there: activeInHierarchy() is false before and after.
void SceneObject::setActive(bool value) {
    if (value == activeSelf_) return;
    bool was = activeInHierarchy();
    activeSelf_ = value;
    bool now = activeInHierarchy();
    if (now && !was) rt_.activateTree(*this);
    else if (!now && was) rt_.deactivateTree(*this);
}

// Only a root records its scene; rootScene_ is null on a child, so the answer is read at the top
// of the chain.
Scene* SceneObject::scene() const {
    const Transform* t = transform_;
    while (t->parent()) t = t->parent();
    return t->sceneObject().rootScene_;
}

bool SceneObject::persistent() const {
    Scene* s = scene();
    return s && s->isPersistentScene();
}

// Tests activity and the destruction mark of the object and its ancestors in one walk instead of
// two.
bool SceneObject::activeAndKept() const {
    for (const Transform* t = transform_; t; t = t->parent()) {
        const SceneObject& o = t->sceneObject();
        if (!o.activeSelf_ || o.marked_) return false;
    }
    return true;
}

bool SceneObject::markedForDestruction() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (t->sceneObject().marked_) return true;
    return false;
}

bool SceneObject::preparePlacement(const TypeInfo& type) {
    // A rule declared on a base holds for its subclasses too.
    for (const TypeInfo* rule = &type; rule; rule = rule->base) {
        // If a base is unique, any two types derived from it exclude each other: the existing
        // component is tested against the base that carries the rule, not against the type being
        // added.
        if (!rule->unique) continue;
        for (auto& c : components_) {
            if (c->type().isA(*rule)) {
                log::engineWrite(log::Level::Error,
                                 "The component " + type.name + " can't be added because '" + name_ +
                                     "' already contains one and it allows only one.",
                                 this);
                return false;
            }
        }
    }
    return true;
}

void SceneObject::addCompanions(const TypeInfo& type) {
    if (type.base) addCompanions(*type.base);  // bases first
    for (auto& c : type.companions) c(*this);
}

Component* SceneObject::addComponent(const TypeInfo& type) {
    if (!type.factory) {
        log::engineWrite(log::Level::Error, "Cannot add abstract component " + type.name, this);
        return nullptr;
    }
    if (!preparePlacement(type)) return nullptr;
    // Companions run before the component is made, so what they add comes earlier in components_.
    // They run after the uniqueness check, so a refused component brings none with it.
    addCompanions(type);
    auto comp = type.factory();
    Component* raw = comp.get();
    attach(std::move(comp));
    return raw;
}

void SceneObject::attach(std::unique_ptr<Component> c) {
    c->object_ = this;
    c->runtime_ = &rt_;
    // The pointer is moved away on the next line, so the reference is taken first. The object and
    // runtime links are set before componentAttached, which may rely on them.
    Component& ref = *c;
    components_.push_back(std::move(c));
    rt_.componentAttached(ref);
}

SceneObject* SceneObject::findChild(const std::string& name) const {
    Transform* t = transform_->find(name);
    return t ? &t->sceneObject() : nullptr;
}

SceneObject* SceneObject::parentObject() const {
    return transform_->parent() ? &transform_->parent()->sceneObject() : nullptr;
}

std::vector<SceneObject*> SceneObject::childObjects() const {
    std::vector<SceneObject*> out;
    for (Transform* c : transform_->children())
        if (c->sceneObject().alive()) out.push_back(&c->sceneObject());
    return out;
}

// Depth first with a stack of its own (one allocation per walk, not one per node). A node's
// children are taken after the visitor has seen it, as they are then: the visitor may change the
// hierarchy.
void SceneObject::visit(const std::function<bool(const SceneObject&)>& fn, bool includeInactive) const {
    std::vector<const SceneObject*> stack{};
    const SceneObject* o = this;
    for (;;) {
        // Skips one destroyed in a batch that has not left its lists yet.
        if (o->alive() && (includeInactive || o->activeSelf())) {
            // A false result ends the whole walk, not just this branch. A node skipped by the test
            // above takes its descendants with it.
            if (!fn(*o)) return;
            const auto& kids = o->transform().children();
            // Pushed in reverse, so the first child is popped first and siblings are visited in
            // order.
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->sceneObject());
        }
        if (stack.empty()) return;
        o = stack.back();
        stack.pop_back();
    }
}

}  // namespace engine
