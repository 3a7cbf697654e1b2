#pragma once
// Scene objects, components, weak references, class-wide members and the type registry.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/fwd.hpp"
#include "engine/log.hpp"
#include "engine/math.hpp"
#include "engine/routine.hpp"

namespace engine {

// Thrown when a null or dead reference is dereferenced; every dispatch boundary catches it.
class MissingReference : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {
std::uint64_t currentRuntimeSerial();
}

struct Liveness {
    bool alive = true;
    std::uint64_t runtimeSerial = 0;
};

// Base of everything a Ref can point at.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::uint64_t instanceId() const { return id_; }
    virtual const std::string& objectName() const = 0;
    const std::shared_ptr<Liveness>& liveness() const { return life_; }
    bool alive() const { return life_->alive; }

private:
    std::shared_ptr<Liveness> life_;
    std::uint64_t id_;
};

// Weak handle: null once the target's destruction has run, and in any other runtime.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) life_ = static_cast<const Object*>(p)->liveness();
    }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& o) : life_(o.liveness()), ptr_(o.raw()) {}

    explicit operator bool() const {
        return ptr_ && life_->alive && life_->runtimeSerial == detail::currentRuntimeSerial();
    }
    T* get() const { return *this ? ptr_ : nullptr; }
    T* operator->() const {
        if (!*this) throw MissingReference(std::string("missing reference to ") + typeid(T).name());
        return ptr_;
    }
    T& operator*() const { return *operator->(); }
    template <class U>
    Ref<U> as() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }
    void reset() {
        ptr_ = nullptr;
        life_.reset();
    }
    // Identity, alive or not.
    bool operator==(const Ref& o) const { return ptr_ == o.ptr_ && life_ == o.life_; }
    bool operator==(std::nullptr_t) const { return !*this; }

    T* raw() const { return ptr_; }
    const std::shared_ptr<Liveness>& liveness() const { return life_; }

private:
    std::shared_ptr<Liveness> life_;
    T* ptr_ = nullptr;
};

// Shared assets compared by identity.
template <class T>
using Asset = std::shared_ptr<T>;

// Class-wide member reset to its default whenever a runtime is constructed or destroyed.
class StaticBase {
public:
    StaticBase();
    virtual ~StaticBase();
    virtual void reset() = 0;
    static void resetAll();
};

template <class T>
class Static : public StaticBase {
public:
    Static() = default;
    explicit Static(T def) : default_(def), value_(std::move(def)) {}
    T& get() { return value_; }
    const T& get() const { return value_; }
    T& operator*() { return value_; }
    T* operator->() { return &value_; }
    Static& operator=(T v) {
        value_ = std::move(v);
        return *this;
    }
    void reset() override { value_ = default_; }

private:
    T default_{};
    T value_{};
};

// ---- arguments of operations called by name -------------------------------------------------

enum class ArgKind { None, Bool, Int, Float, String, Object, Component, Asset };
const char* argKindName(ArgKind k);

struct Arg {
    ArgKind kind = ArgKind::None;
    bool b = false;
    int i = 0;
    float f = 0.0f;
    std::string s;
    Ref<SceneObject> object;
    Ref<Component> component;
    std::shared_ptr<void> asset;
    std::type_index assetType = typeid(void);

    static Arg none() { return {}; }
    static Arg of(bool v) { Arg a; a.kind = ArgKind::Bool; a.b = v; return a; }
    static Arg of(int v) { Arg a; a.kind = ArgKind::Int; a.i = v; return a; }
    static Arg of(float v) { Arg a; a.kind = ArgKind::Float; a.f = v; return a; }
    static Arg of(const char* v) { Arg a; a.kind = ArgKind::String; a.s = v; return a; }
    static Arg of(std::string v) { Arg a; a.kind = ArgKind::String; a.s = std::move(v); return a; }
    static Arg of(SceneObject* v);
    static Arg of(Component* v);
    template <class T>
    static Arg ofAsset(std::shared_ptr<T> v) {
        Arg a; a.kind = ArgKind::Asset; a.asset = v; a.assetType = typeid(T); return a;
    }
};

// Rewrites references that point inside a copied tree (instantiate).
class Remap {
public:
    virtual ~Remap() = default;
    virtual SceneObject* object(SceneObject* src) const = 0;
    virtual Component* component(Component* src) const = 0;
};

template <class T>
void remapRefs(T& value, const Remap& remap);

// ---- the type registry -----------------------------------------------------------------------

struct OperationInfo {
    std::string name;
    ArgKind kind = ArgKind::None;
    std::type_index paramType = typeid(void);
    std::function<void(Component&, const Arg&)> call;
};

struct FieldInfo {
    std::string name;
    std::type_index type = typeid(void);
    bool isPublic = true;
    std::function<void*(Component&)> address;
    std::function<void(Component& dst, const Component& src, const Remap&)> copy;
};

struct TypeInfo {
    std::string name;
    const TypeInfo* base = nullptr;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> factory;
    bool unique = false;
    std::vector<std::function<void(SceneObject&)>> companions;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;

    bool isA(const TypeInfo& other) const;
    // Most derived first, so overriding registrations win.
    const OperationInfo* findOperation(const std::string& op, std::optional<ArgKind> kind = {}) const;
    const FieldInfo* findField(const std::string& field) const;
    // Base fields first, declaration order; kept until a type of the chain registers more.
    const std::vector<const FieldInfo*>& allFields() const;

private:
    mutable std::vector<const FieldInfo*> allFields_;
    mutable std::size_t allFieldsCount_ = static_cast<std::size_t>(-1);
};

const TypeInfo* findType(const std::string& name);
void registerTypeName(const TypeInfo& info);

namespace detail {
template <class P>
struct ParamTraits;
}

template <class C>
void ensureComponentOn(SceneObject& o);

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class M>
    TypeBuilder& field(const char* name, M T::*member, bool isPublic = true) {
        FieldInfo f;
        f.name = name;
        f.type = typeid(M);
        f.isPublic = isPublic;
        f.address = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); };
        f.copy = [member](Component& dst, const Component& src, const Remap& remap) {
            if constexpr (std::is_copy_assignable_v<M>) {
                static_cast<T&>(dst).*member = static_cast<const T&>(src).*member;
                remapRefs(static_cast<T&>(dst).*member, remap);
            }
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }
    template <class M>
    TypeBuilder& privateField(const char* name, M T::*member) {
        return field(name, member, false);
    }

    template <class C>
        requires std::is_base_of_v<C, T>
    TypeBuilder& op(const char* name, void (C::*fn)()) {
        OperationInfo o;
        o.name = name;
        o.call = [fn](Component& c, const Arg&) { (static_cast<T&>(c).*fn)(); };
        info_.operations.push_back(std::move(o));
        return *this;
    }
    template <class C, class P>
        requires std::is_base_of_v<C, T>
    TypeBuilder& op(const char* name, void (C::*fn)(P)) {
        using Traits = detail::ParamTraits<std::remove_cvref_t<P>>;
        OperationInfo o;
        o.name = name;
        o.kind = Traits::kind;
        o.paramType = typeid(std::remove_cvref_t<P>);
        o.call = [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(Traits::convert(a)); };
        info_.operations.push_back(std::move(o));
        return *this;
    }
    TypeBuilder& unique() {
        info_.unique = true;
        return *this;
    }
    template <class... C>
    TypeBuilder& requires_() {
        (info_.companions.push_back([](SceneObject& o) { ensureComponentOn<C>(o); }), ...);
        return *this;
    }

private:
    TypeInfo& info_;
};

namespace detail {
template <class T, class Base>
const TypeInfo& makeType(const char* name) {
    static TypeInfo info = [&] {
        TypeInfo t;
        t.name = name;
        t.type = typeid(T);
        if constexpr (!std::is_same_v<Base, void>) t.base = &Base::staticType();
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            t.factory = [] { return std::unique_ptr<Component>(new T()); };
        return t;
    }();
    static bool described = [&] {
        TypeBuilder<T> b(info);
        T::describe(b);
        registerTypeName(info);
        return true;
    }();
    (void)described;
    return info;
}
}  // namespace detail

// Declares a component type: its registry entry and the describe() hook beside the class.
#define ENGINE_COMPONENT(Self, BaseType)                                                    \
public:                                                                                     \
    using Self_ = Self;                                                                     \
    using Super = BaseType;                                                                 \
    static const ::engine::TypeInfo& staticType() {                                         \
        return ::engine::detail::makeType<Self, BaseType>(#Self);                           \
    }                                                                                       \
    const ::engine::TypeInfo& type() const override { return staticType(); }                \
    static void describe(::engine::TypeBuilder<Self>& b);                                   \
                                                                                            \
private:

// ---- components ------------------------------------------------------------------------------

struct Collision;
class Collider;

class Component : public Object {
public:
    Component();
    ~Component() override;

    static const TypeInfo& staticType();
    virtual const TypeInfo& type() const;
    static void describe(TypeBuilder<Component>&) {}

    SceneObject& sceneObject() const { return *object_; }
    Transform& transform() const;
    const std::string& objectName() const override;
    Runtime& runtime() const;

    template <class T> T* getComponent() const;
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;

    bool isEnabledSelf() const { return enabled_; }
    // Enabled, object active in the hierarchy, and not marked for destruction.
    bool isActiveAndEnabled() const;
    bool awoken() const { return awoken_; }
    bool markedForDestruction() const;

protected:
    virtual void awake() {}
    virtual void onEnabled() {}
    virtual void onDisabled() {}
    virtual void onDestroyed() {}

    bool enabled_ = true;

private:
    friend class SceneObject;
    friend class Runtime;
    friend class Behaviour;
    SceneObject* object_ = nullptr;
    bool awoken_ = false;
    bool enabledCalled_ = false;  // onEnabled ran and onDisabled has not yet
    bool marked_ = false;
    bool isBehaviour_ = false;
};

class Behaviour : public Component {
public:
    Behaviour();
    ~Behaviour() override;
    static const TypeInfo& staticType();
    const TypeInfo& type() const override;
    static void describe(TypeBuilder<Behaviour>&) {}

    bool enabled() const { return enabled_; }
    void setEnabled(bool value);
    bool started() const { return started_; }

    RoutineHandle startRoutine(Routine routine, std::string name = {});
    void stopRoutine(const RoutineHandle& handle);
    void stopRoutines(const std::string& name);
    void stopAllRoutines();

    void invoke(const std::string& op, double delay);
    void invokeRepeating(const std::string& op, double first, double period);
    void cancelInvoke(const std::string& op);
    void cancelInvoke();
    bool isInvoking(const std::string& op) const;
    bool isInvoking() const;

    // Contact delivery for the physics service: checks that the behaviour may receive it now,
    // and is its own dispatch boundary.
    enum class Contact { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter, CollisionStay, CollisionExit };
    void deliverContact(Contact kind, Collider* other, const Collision* collision);

protected:
    friend class Runtime;
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void lateUpdate() {}
    virtual void onTriggerEntered(Collider&) {}
    virtual void onTriggerStaying(Collider&) {}
    virtual void onTriggerExited(Collider&) {}
    virtual void onCollisionEntered(const Collision&) {}
    virtual void onCollisionStaying(const Collision&) {}
    virtual void onCollisionExited(const Collision&) {}

private:
    friend class SceneObject;
    friend struct RoutineTask;
    bool started_ = false;
    bool startQueued_ = false;
    std::int64_t enabledFrame_ = 0;  // the frame of the latest enabling
    std::vector<std::shared_ptr<RoutineTask>> routines_;  // ended ones (owner cleared) leave in batches
    std::size_t endedRoutines_ = 0;
    std::vector<std::uint32_t> invokeSlots_;  // its pending delayed calls in the runtime
    // Which of fixedUpdate, update, lateUpdate its class overrides: only those are called.
    enum FrameCallback : std::uint8_t { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4 };
    std::uint8_t frameCallbacks_ = 0;
    bool frameCallbacksKnown_ = false;
    std::uint8_t frameCallbacks();
};

enum class Space { Self, World };

class Transform : public Component {
    ENGINE_COMPONENT(Transform, Component)
public:
    Transform* parent() const { return parent_; }
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* child(int index) const;  // null when out of range
    int siblingIndex() const;
    Transform* root();
    bool isChildOf(const Transform& other) const;  // itself or a descendant of other

    // Refused (with an error) when p is this transform or one of its descendants.
    bool setParent(Transform* p, bool keepWorldPose = true);

    Vec3 localPosition() const { return localPos_; }
    Quat localRotation() const { return localRot_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalPosition(const Vec3& v) { localPos_ = v; }
    void setLocalRotation(const Quat& q);
    void setLocalScale(const Vec3& v) {
        localScale_ = v;
        touch();
    }

    Vec3 position() const;
    Quat rotation() const;
    void setPosition(const Vec3& v);
    void setRotation(const Quat& q);
    Vec3 localEulerAngles() const;
    Vec3 eulerAngles() const;
    void setLocalEulerAngles(const Vec3& e);
    void setEulerAngles(const Vec3& e);
    Vec3 lossyScale() const;

    Vec3 forward() const;
    Vec3 right() const;
    Vec3 up() const;
    void setForward(const Vec3& f);

    void translate(const Vec3& delta, Space space = Space::Self);
    void rotate(const Vec3& euler, Space space = Space::Self);
    void lookAt(const Vec3& point, const Vec3& worldUp = Vec3(0, 1, 0));
    void lookAt(const Transform& target, const Vec3& worldUp = Vec3(0, 1, 0));

    Vec3 transformPoint(const Vec3& p) const;
    Vec3 inverseTransformPoint(const Vec3& p) const;
    Vec3 transformDirection(const Vec3& d) const;
    Vec3 inverseTransformDirection(const Vec3& d) const;
    Vec3 transformVector(const Vec3& v) const;
    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const;

    Transform* find(const std::string& name) const;  // direct child by name

    // Grows whenever the world pose of this transform may have changed (its own local pose, its
    // parent or an ancestor's pose): lets a cache of world-space data skip unchanged objects.
    std::uint64_t poseVersion() const;

private:
    friend class SceneObject;
    friend class Runtime;
    friend class Scene;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPos_{0.0f};
    Quat localRot_{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 localScale_{1.0f};
    std::uint64_t poseStamp_ = nextPoseStamp();
    bool deadChildren_ = false;  // destroyed children still listed until their batch ends
    static std::uint64_t nextPoseStamp();
    void touch() { poseStamp_ = nextPoseStamp(); }
};

// A canvas element's transform.
class RectTransform : public Transform {
    ENGINE_COMPONENT(RectTransform, Transform)
public:
    Vec3 anchoredPosition3D() const { return localPosition(); }
    void setAnchoredPosition3D(const Vec3& v) { setLocalPosition(v); }
    Vec2 sizeDelta{100.0f, 100.0f};
};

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

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T>
    T* addComponent() {
        static_assert(std::is_same_v<typename T::Self_, T>, "component type lacks ENGINE_COMPONENT");
        const TypeInfo& t = T::staticType();
        if (!preparePlacement(t)) return nullptr;
        addCompanions(t);
        T* raw = new T();
        attach(std::unique_ptr<Component>(raw));
        return raw;
    }
    Component* addComponent(const TypeInfo& type);  // by registry entry
    template <class T>
    T* ensureComponent() {
        if (T* c = getComponent<T>()) return c;
        return addComponent<T>();
    }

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
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        visit([&](const SceneObject& o) {
            if (!includeInactive && !o.activeInHierarchy()) return true;
            if (T* c = o.getComponent<T>()) { found = c; return false; }
            return true;
        }, includeInactive);
        return found;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        visit([&](const SceneObject& o) {
            if (!includeInactive && !o.activeInHierarchy()) return true;
            for (T* c : o.getComponents<T>()) out.push_back(c);
            return true;
        }, includeInactive);
        return out;
    }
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
    bool marked_ = false;
    Scene* rootScene_ = nullptr;  // meaningful for roots
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class C>
void ensureComponentOn(SceneObject& o) {
    o.ensureComponent<C>();
}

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

// ---- parameter conversion for operations called by name ---------------------------------------

namespace detail {
[[noreturn]] void badArgument(ArgKind expected, const Arg& got);
SceneObject* argObject(const Arg& a);
Component* argComponent(const Arg& a, const std::type_info& want,
                        const std::function<Component*(SceneObject&)>& lookup);

template <class P>
struct ParamTraits {
    static_assert(sizeof(P) == 0, "unsupported operation parameter type");
};
template <>
struct ParamTraits<bool> {
    static constexpr ArgKind kind = ArgKind::Bool;
    static bool convert(const Arg& a) {
        if (a.kind != kind) badArgument(kind, a);
        return a.b;
    }
};
template <>
struct ParamTraits<int> {
    static constexpr ArgKind kind = ArgKind::Int;
    static int convert(const Arg& a) {
        if (a.kind != kind) badArgument(kind, a);
        return a.i;
    }
};
template <class E>
    requires std::is_enum_v<E>
struct ParamTraits<E> {
    static constexpr ArgKind kind = ArgKind::Int;
    static E convert(const Arg& a) {
        if (a.kind != kind) badArgument(kind, a);
        return static_cast<E>(a.i);
    }
};
template <>
struct ParamTraits<float> {
    static constexpr ArgKind kind = ArgKind::Float;
    static float convert(const Arg& a) {
        if (a.kind == ArgKind::Int) return static_cast<float>(a.i);
        if (a.kind != kind) badArgument(kind, a);
        return a.f;
    }
};
template <>
struct ParamTraits<std::string> {
    static constexpr ArgKind kind = ArgKind::String;
    static std::string convert(const Arg& a) {
        if (a.kind != kind) badArgument(kind, a);
        return a.s;
    }
};
template <>
struct ParamTraits<SceneObject*> {
    static constexpr ArgKind kind = ArgKind::Object;
    static SceneObject* convert(const Arg& a) { return argObject(a); }
};
template <>
struct ParamTraits<Ref<SceneObject>> {
    static constexpr ArgKind kind = ArgKind::Object;
    static Ref<SceneObject> convert(const Arg& a) { return Ref<SceneObject>(argObject(a)); }
};
template <class C>
    requires std::is_base_of_v<Component, C>
struct ParamTraits<C*> {
    static constexpr ArgKind kind = ArgKind::Component;
    static C* convert(const Arg& a) {
        return static_cast<C*>(argComponent(a, typeid(C), [](SceneObject& o) -> Component* {
            return o.getComponent<C>();
        }));
    }
};
template <class C>
    requires std::is_base_of_v<Component, C>
struct ParamTraits<Ref<C>> {
    static constexpr ArgKind kind = ArgKind::Component;
    static Ref<C> convert(const Arg& a) { return Ref<C>(ParamTraits<C*>::convert(a)); }
};
template <class A>
struct ParamTraits<std::shared_ptr<A>> {
    static constexpr ArgKind kind = ArgKind::Asset;
    static std::shared_ptr<A> convert(const Arg& a) {
        if (a.kind == ArgKind::None) return nullptr;
        if (a.kind != kind || a.assetType != typeid(A)) badArgument(kind, a);
        return std::static_pointer_cast<A>(a.asset);
    }
};
}  // namespace detail

// ---- remapping references of copied trees -------------------------------------------------------

namespace detail {
template <class T>
concept HasMemberRemap = requires(T& t, const Remap& r) { t.remapRefs(r); };
template <class T>
struct IsRef : std::false_type {};
template <class U>
struct IsRef<Ref<U>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class U, class A>
struct IsVector<std::vector<U, A>> : std::true_type {};
}  // namespace detail

template <class T>
void remapRefs(T& value, const Remap& remap) {
    if constexpr (detail::IsRef<T>::value) {
        using U = std::remove_pointer_t<decltype(value.raw())>;
        if (!value.raw()) return;
        if constexpr (std::is_same_v<U, SceneObject>) {
            if (SceneObject* m = remap.object(value.raw())) value = Ref<U>(m);
        } else if constexpr (std::is_base_of_v<Component, U>) {
            if (Component* m = remap.component(value.raw())) value = Ref<U>(static_cast<U*>(m));
        }
    } else if constexpr (detail::IsVector<T>::value) {
        if constexpr (!std::is_same_v<typename T::value_type, bool>)
            for (auto& v : value) remapRefs(v, remap);
    } else if constexpr (detail::HasMemberRemap<T>) {
        value.remapRefs(remap);
    }
}

}  // namespace engine
