/*
 * Holds one node of the scene tree: its identity, its own active switch and the components it
 * owns. Adding a component runs in a fixed order: placement is checked, companions are added, then
 * the new instance is attached. Lookups test components with dynamic_cast, on this object alone,
 * down the tree through visit(), or up it along Transform::parent(). The Component lookup
 * templates are defined at the end because they call into SceneObject, which must be complete by
 * then.
 */
#pragma once
// Scene objects: name, tag, layer, activation, components and lookups in the tree.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/component.hpp"
#include "engine/pool.hpp"
#include "engine/transform.hpp"

namespace engine {

// An object's components in order; the list itself comes from the object memory.
using ComponentList = std::vector<std::unique_ptr<Component>, pool::Allocator<std::unique_ptr<Component>>>;

class SceneObject : public Object {
public:
    SceneObject(Runtime& rt, std::string name, bool rectTransform = false);
    ~SceneObject() override;

    const std::string& name() const { return name_; }
    const std::string& objectName() const override { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(const std::string& tag);
    bool compareTag(const std::string& tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer);

    // The object's own switch; it can be true while an inactive parent keeps activeInHierarchy()
    // false.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void setActive(bool value);

    Transform& transform() const { return *transform_; }
    Scene* scene() const;  // the scene of its root
    bool persistent() const;
    bool markedForDestruction() const;  // itself or an ancestor
    // Active in the hierarchy and not marked for destruction (one walk up the parents).
    bool activeAndKept() const;
    Runtime& runtime() const { return rt_; }

    // Order matters: Runtime::instantiate finds the copy of a component by its index in this list.
    const ComponentList& components() const { return components_; }

    // Returns null when placement is refused, before any companion or instance has been added. T
    // needs a default constructor.
    template <class T>
    T* addComponent() {
        // A class that merely inherits its base's Self_ fails here; otherwise staticType() would
        // describe the base.
        static_assert(std::is_same_v<typename T::Self_, T>, "component type lacks ENGINE_COMPONENT");
        const TypeInfo& t = T::staticType();
        if (!preparePlacement(t)) return nullptr;
        addCompanions(t);
        T* raw = new T();
        // Ownership passes to attach(); raw stays behind as a non-owning pointer for the caller.
        attach(std::unique_ptr<Component>(raw));
        return raw;
    }
    Component* addComponent(const TypeInfo& type);  // by registry entry
    // An existing component of a class derived from T counts as present. Can return null, as
    // addComponent() can.
    template <class T>
    T* ensureComponent() {
        if (T* c = getComponent<T>()) return c;
        return addComponent<T>();
    }

    // First match in list order, derived classes included: asking for Transform also finds a
    // RectTransform.
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get())) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
        return out;
    }
    // The search begins with this object. With children B (holding C) and D, the order is self, B,
    // C, D, so a match in C wins over one in D.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        visit([&](const SceneObject& o) {
            if (!includeInactive && !o.activeInHierarchy()) return true;
            // Returning false ends the walk at the first match; true moves on to the next object.
            if (T* c = o.getComponent<T>()) { found = c; return false; }
            return true;
        }, includeInactive);
        // Still null when no visited object had a match.
        return found;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        visit([&](const SceneObject& o) {
            if (!includeInactive && !o.activeInHierarchy()) return true;
            for (T* c : o.getComponents<T>()) out.push_back(c);
            // Never stops early, since every match is wanted.
            return true;
        }, includeInactive);
        return out;
    }
    // Starts at this object and climbs to the root; the nearest match wins, and inactive objects
    // are searched too.
    template <class T>
    T* getComponentInParent() const {
        for (const Transform* t = transform_; t; t = t->parent())
            if (T* c = t->sceneObject().getComponent<T>()) return c;
        return nullptr;
    }

    SceneObject* findChild(const std::string& name) const;  // direct children, inactive included
    SceneObject* parentObject() const;
    std::vector<SceneObject*> childObjects() const;

    // Depth-first, pre-order; the visitor returns false to stop. Inactive subtrees are
    // skipped unless includeInactive.
    void visit(const std::function<bool(const SceneObject&)>& fn, bool includeInactive = true) const;

private:
    friend class Runtime;
    friend class Scene;
    friend class Transform;
    bool preparePlacement(const TypeInfo& type);
    void addCompanions(const TypeInfo& type);  // of the type and its bases, bases first
    void attach(std::unique_ptr<Component> c);

    Runtime& rt_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    // This object's own mark; markedForDestruction() also takes ancestors into account.
    bool marked_ = false;
    std::uint32_t slot_ = 0;  // in the runtime's table of objects
    Scene* rootScene_ = nullptr;  // meaningful for roots
    Transform* transform_ = nullptr;
    // Owns the components, so pointers handed out by the lookups dangle once their entry is
    // destroyed.
    ComponentList components_;
};

// The signature does not depend on C, so any instantiation fits a plain void (*)(SceneObject&).
template <class C>
void ensureComponentOn(SceneObject& o) {
    o.ensureComponent<C>();
}
template <class C>
C* detail::componentOf(SceneObject& o) {
    return o.getComponent<C>();
}

// Dereferences object_ unchecked, so the component must already belong to an object.
template <class T>
T* Component::getComponent() const { return object_->getComponent<T>(); }
template <class T>
T* Component::getComponentInChildren(bool includeInactive) const {
    return object_->getComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::getComponentsInChildren(bool includeInactive) const {
    return object_->getComponentsInChildren<T>(includeInactive);
}

}  // namespace engine
