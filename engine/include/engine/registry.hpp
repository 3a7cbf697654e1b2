/*
 * Keeps one static TypeInfo for each component type, so that fields and operations can be reached
 * by name through type-erased closures. The first staticType() call on a type builds its entry in
 * makeType, base type first, then runs the type's describe(), where a TypeBuilder turns member
 * pointers into those closures. An operation receives an Arg, which the ParamTraits picked at
 * registration checks and converts just before the method runs. Copying a field assigns it and
 * then lets remapRefs redirect references into the copied tree. The closures cast the Component
 * unchecked, so callers must match its type to the entry first.
 */
#pragma once
// The type registry: component types, their fields, operations called by name and their arguments.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/fwd.hpp"
#include "engine/ref.hpp"

namespace engine {

// ---- arguments of operations called by name -------------------------------------------------

// Text: unparsed words from a person (the session's lines); a call by name parses them (call.hpp).
enum class ArgKind { None, Bool, Int, Float, String, Object, Component, Asset, Text };
const char* argKindName(ArgKind k);

// A tagged value: kind says which member holds the argument, and the others keep their defaults. A
// converter reads a member only after it has looked at kind.
struct Arg {
    ArgKind kind = ArgKind::None;
    bool b = false;
    int i = 0;
    float f = 0.0f;
    std::string s;
    Ref<SceneObject> object;
    Ref<Component> component;
    std::shared_ptr<void> asset;
    // std::type_index has no default constructor, so void stands for "no asset type".
    std::type_index assetType = typeid(void);

    static Arg none() { return {}; }
    static Arg of(bool v) { Arg a; a.kind = ArgKind::Bool; a.b = v; return a; }
    static Arg of(int v) { Arg a; a.kind = ArgKind::Int; a.i = v; return a; }
    // A double literal does not compile here: of(2.5) is ambiguous between the bool, int and float
    // overloads, so write of(2.5f).
    static Arg of(float v) { Arg a; a.kind = ArgKind::Float; a.f = v; return a; }
    // Needed beside the std::string overload: a string literal would otherwise turn into a bool,
    // since the built-in pointer conversion beats the one to std::string. The pointer must not be
    // null.
    static Arg of(const char* v) { Arg a; a.kind = ArgKind::String; a.s = v; return a; }
    static Arg of(std::string v) { Arg a; a.kind = ArgKind::String; a.s = std::move(v); return a; }
    static Arg text(std::string v) { Arg a; a.kind = ArgKind::Text; a.s = std::move(v); return a; }
    static Arg of(SceneObject* v);
    static Arg of(Component* v);
    template <class T>
    static Arg ofAsset(std::shared_ptr<T> v) {
        // Storing into shared_ptr<void> loses the type but keeps ownership and the right deleter.
        // The static type T is recorded, not the dynamic one, and ParamTraits later demands
        // exactly that type.
        Arg a; a.kind = ArgKind::Asset; a.asset = v; a.assetType = typeid(T); return a;
    }
};

// Rewrites references that point inside a copied tree (instantiate).
class Remap {
public:
    virtual ~Remap() = default;
    // A null result means the source has no counterpart in the copy; remapRefs then leaves the
    // reference as it was.
    virtual SceneObject* object(SceneObject* src) const = 0;
    virtual Component* component(Component* src) const = 0;
};

template <class T>
void remapRefs(T& value, const Remap& remap);

// ---- the type registry -----------------------------------------------------------------------

struct OperationInfo {
    std::string name;
    ArgKind kind = ArgKind::None;
    // The parameter type without const and reference. It tells an enum parameter from an int one,
    // as both have kind Int.
    std::type_index paramType = typeid(void);
    std::type_index assetType = typeid(void);  // of an asset parameter
    std::function<void(Component&, const Arg&)> call;
};

struct FieldInfo {
    std::string name;
    std::type_index type = typeid(void);
    bool isPublic = true;
    // The pointer is untyped: compare type with the wanted type before casting it, as
    // FieldHandle::find does.
    std::function<void*(Component&)> address;
    std::function<void(Component& dst, const Component& src, const Remap&)> copy;
};

struct TypeInfo {
    std::string name;
    const TypeInfo* base = nullptr;
    std::type_index type = typeid(void);
    // Empty for a type that is abstract or not default constructible, so test it before calling;
    // an empty std::function throws.
    std::function<std::unique_ptr<Component>()> factory;
    bool unique = false;
    std::vector<std::function<void(SceneObject&)>> companions;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;

    // FieldHandle depends on this check before it touches a component's memory through a field
    // address.
    bool isA(const TypeInfo& other) const;
    // Most derived first, so overriding registrations win.
    const OperationInfo* findOperation(const std::string& op, std::optional<ArgKind> kind = {}) const;
    const FieldInfo* findField(const std::string& field) const;
    // Base fields first, declaration order; kept until a type of the chain registers more.
    const std::vector<const FieldInfo*>& allFields() const;

private:
    // Base fields must come first: FieldHandle::find keeps the last match, so a derived field wins
    // over a base field of the same name, access and type.
    mutable std::vector<const FieldInfo*> allFields_;
    // Starts at the largest size_t, a count that no real field list reaches, so a fresh entry
    // cannot pass for an already filled one.
    mutable std::size_t allFieldsCount_ = static_cast<std::size_t>(-1);
};

const TypeInfo* findType(const std::string& name);
void registerTypeName(const TypeInfo& info);

namespace detail {
template <class P>
struct ParamTraits;
template <class C>
C* componentOf(SceneObject& o);  // defined beside SceneObject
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
        // The value is assigned first and remapped afterwards, so only the destination's
        // references change. A member that cannot be copy-assigned, such as a unique_ptr, is
        // skipped and the destination keeps its own value.
        f.copy = [member](Component& dst, const Component& src, const Remap& remap) {
            if constexpr (std::is_copy_assignable_v<M>) {
                static_cast<T&>(dst).*member = static_cast<const T&>(src).*member;
                remapRefs(static_cast<T&>(dst).*member, remap);
            }
        };
        // Growing the vector may move earlier entries, so pointers to FieldInfo must not be held
        // across further registrations.
        info_.fields.push_back(std::move(f));
        return *this;
    }
    template <class M>
    TypeBuilder& privateField(const char* name, M T::*member) {
        return field(name, member, false);
    }

    // C may be a base of T, because &T::method has the base's type when the method is inherited.
    // Deducing C separately lets such methods be registered too.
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
        if constexpr (Traits::kind == ArgKind::Asset) o.assetType = typeid(typename std::remove_cvref_t<P>::element_type);
        // The converted value is a temporary that lives until the method returns, so a const
        // reference parameter is fine, but the method must not keep its address.
        o.call = [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(Traits::convert(a)); };
        info_.operations.push_back(std::move(o));
        return *this;
    }
    TypeBuilder& unique() {
        info_.unique = true;
        return *this;
    }
    // Adds one companion closure per listed type, in the order written. Nothing is attached here;
    // ensureComponentOn runs when a closure is called with an object.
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
    // Built once, on first use. Asking for Base::staticType() inside the initializer means the
    // base is fully described and registered before this type; a root type passes void and keeps a
    // null base.
    static TypeInfo info = [&] {
        TypeInfo t;
        t.name = name;
        t.type = typeid(T);
        if constexpr (!std::is_same_v<Base, void>) t.base = &Base::staticType();
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            t.factory = [] { return std::unique_ptr<Component>(new T()); };
        return t;
    }();
    // A second static, so that describe() fills info at its final address, which the builder and
    // the name registration refer to. The name is registered only after the fields and operations
    // are in place.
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

// ---- parameter conversion for operations called by name ---------------------------------------

namespace detail {
// Must not return: the converters carry on to read the value right after calling it.
[[noreturn]] void badArgument(ArgKind expected, const Arg& got);
SceneObject* argObject(const Arg& a);
Component* argComponent(const Arg& a, const std::type_info& want,
                        const std::function<Component*(SceneObject&)>& lookup);

template <class P>
struct ParamTraits {
    // The condition depends on P, so it fails only when an operation with an unsupported parameter
    // type is registered, not when the header is read.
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
        // The number is cast as it is, so the caller has to pass a value that belongs to the enum.
        return static_cast<E>(a.i);
    }
};
template <>
struct ParamTraits<float> {
    static constexpr ArgKind kind = ArgKind::Float;
    static float convert(const Arg& a) {
        // Whole numbers are accepted for a float, so 3 arrives as 3.0f; above 16777216 some ints
        // get rounded. The reverse is refused: a Float never converts to an int parameter.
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
    static Ref<SceneObject> convert(const Arg& a);
};
template <class C>
    requires std::is_base_of_v<Component, C>
struct ParamTraits<C*> {
    static constexpr ArgKind kind = ArgKind::Component;
    static C* convert(const Arg& a) {
        // The lookup lets argComponent search an object for a C without knowing C. The downcast is
        // unchecked, so argComponent may return only null or a component that is a C.
        return static_cast<C*>(argComponent(a, typeid(C), [](SceneObject& o) -> Component* {
            return componentOf<C>(o);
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
        // An absent argument passes a null asset, whereas the bool, number and string converters
        // reject None.
        if (a.kind == ArgKind::None) return nullptr;
        // The types must be equal: an asset stored as a derived type is refused for a base
        // parameter, because a void pointer cannot be adjusted to the base.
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

// Handles a Ref, a vector of any depth, or a type with its own remapRefs member; other values are
// left alone. A struct holding references therefore needs that member, or its copy still points
// into the source tree.
template <class T>
void remapRefs(T& value, const Remap& remap) {
    if constexpr (detail::IsRef<T>::value) {
        using U = std::remove_pointer_t<decltype(value.raw())>;
        if (!value.raw()) return;
        if constexpr (std::is_same_v<U, SceneObject>) {
            // A reference to a child inside the copied tree moves to the child's copy, while one
            // to an object outside it gets null from the remap and stays shared.
            if (SceneObject* m = remap.object(value.raw())) value = Ref<U>(m);
        } else if constexpr (std::is_base_of_v<Component, U>) {
            // The cast relies on the remap returning a copy of the same type as the source
            // component.
            if (Component* m = remap.component(value.raw())) value = Ref<U>(static_cast<U*>(m));
        }
    } else if constexpr (detail::IsVector<T>::value) {
        // vector<bool> yields temporary proxies that cannot bind to auto&, and it holds no
        // references anyway.
        if constexpr (!std::is_same_v<typename T::value_type, bool>)
            for (auto& v : value) remapRefs(v, remap);
    } else if constexpr (detail::HasMemberRemap<T>) {
        value.remapRefs(remap);
    }
}

}  // namespace engine
