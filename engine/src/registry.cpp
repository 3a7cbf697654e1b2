/*
 * Finds types by name, finds operations and fields along a chain of base types, and turns tagged
 * arguments into object or component pointers. Lookups by member name walk from the derived type
 * towards its bases, so the nearest match wins. Argument conversions read the kind None as null
 * and throw for a kind they can't convert.
 */
#include "engine/registry.hpp"

#include <map>

#include "engine/core.hpp"

namespace engine {

namespace {
// The map is built on first use, so types can register during static initialisation in whatever
// order that runs.
std::map<std::string, const TypeInfo*>& typeNames() {
    static std::map<std::string, const TypeInfo*> names;
    return names;
}
}  // namespace

const char* argKindName(ArgKind k) {
    switch (k) {
        case ArgKind::None: return "none";
        case ArgKind::Bool: return "bool";
        case ArgKind::Int: return "int";
        case ArgKind::Float: return "float";
        case ArgKind::String: return "string";
        case ArgKind::Object: return "object";
        case ArgKind::Component: return "component";
        case ArgKind::Asset: return "asset";
        case ArgKind::Text: return "text";
    }
    return "?";
}

Arg Arg::of(SceneObject* v) {
    Arg a;
    a.kind = ArgKind::Object;
    a.object = Ref<SceneObject>(v);
    return a;
}
Arg Arg::of(Component* v) {
    Arg a;
    a.kind = ArgKind::Component;
    a.component = Ref<Component>(v);
    return a;
}

namespace detail {
// Must always throw: the converters below end with this call and have no value to return after it.
void badArgument(ArgKind expected, const Arg& got) {
    throw std::invalid_argument(std::string("operation expects ") + argKindName(expected) +
                                ", got " + argKindName(got.kind));
}
SceneObject* argObject(const Arg& a) {
    if (a.kind == ArgKind::None) return nullptr;
    if (a.kind == ArgKind::Object) return a.object.get();
    // A component stands in for the object it belongs to.
    if (a.kind == ArgKind::Component) {
        Component* c = a.component.get();
        return c ? &c->sceneObject() : nullptr;
    }
    badArgument(ArgKind::Object, a);
}
Component* argComponent(const Arg& a, const std::type_info& want,
                        const std::function<Component*(SceneObject&)>& lookup) {
    if (a.kind == ArgKind::None) return nullptr;
    if (a.kind == ArgKind::Component) {
        Component* c = a.component.get();
        if (!c) return nullptr;
        // Walking the bases lets a derived component satisfy a request for its base type.
        for (const TypeInfo* t = &c->type(); t; t = t->base)
            if (t->type == std::type_index(want)) return c;
        // A component of another kind on the wanted object: take the wanted one from it.
        return lookup(c->sceneObject());
    }
    if (a.kind == ArgKind::Object) {
        SceneObject* o = a.object.get();
        return o ? lookup(*o) : nullptr;
    }
    badArgument(ArgKind::Component, a);
}
Ref<SceneObject> ParamTraits<Ref<SceneObject>>::convert(const Arg& a) { return Ref<SceneObject>(argObject(a)); }
}  // namespace detail

// ---- registry -----------------------------------------------------------------------------------

bool TypeInfo::isA(const TypeInfo& other) const {
    // Compares addresses, so a type must have a single TypeInfo record. A type counts as its own
    // kind.
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

const OperationInfo* TypeInfo::findOperation(const std::string& op, std::optional<ArgKind> kind) const {
    // Without a kind, the first operation of that name is returned. With one, a same-named
    // operation of another kind is passed over, even if that leads on to a base type.
    for (const TypeInfo* t = this; t; t = t->base)
        for (const OperationInfo& o : t->operations)
            if (o.name == op && (!kind || o.kind == *kind)) return &o;
    return nullptr;
}

const FieldInfo* TypeInfo::findField(const std::string& field) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const FieldInfo& f : t->fields)
            if (f.name == field) return &f;
    return nullptr;
}

const std::vector<const FieldInfo*>& TypeInfo::allFields() const {
    std::size_t count = 0;
    for (const TypeInfo* t = this; t; t = t->base) count += t->fields.size();
    // The cached list is reused while the total field count along the chain stays the same, so a
    // field added to a base type also causes a rebuild.
    if (count == allFieldsCount_) return allFields_;
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t; t = t->base) chain.push_back(t);
    allFields_.clear();
    // Going through the chain backwards puts inherited fields before the type's own. The caller
    // gets a reference to the cache, whose contents change on a rebuild.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const FieldInfo& f : (*it)->fields) allFields_.push_back(&f);
    allFieldsCount_ = count;
    return allFields_;
}

const TypeInfo* findType(const std::string& name) {
    auto it = typeNames().find(name);
    return it == typeNames().end() ? nullptr : it->second;
}
// Only the address is stored, so the record must outlive its lookups. Registering a name again
// replaces the earlier entry.
void registerTypeName(const TypeInfo& info) { typeNames()[info.name] = &info; }

}  // namespace engine
