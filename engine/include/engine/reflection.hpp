#pragma once
// Reading another component's registered fields by name, the way a component reaches a private
// field of an outside package (a hinge limit's current angle) that has no public accessor.
#include <optional>
#include <string>
#include <typeindex>

#include "engine/core.hpp"

namespace engine {

enum class FieldAccess { Public, NonPublic, Any };

// A handle on one registered field of a component type, of value type V. Empty when the type
// has no field of that name, access and value type. Reading checks the component's type, so a
// handle never reads a component of another kind.
template <class V>
class FieldHandle {
public:
    FieldHandle() = default;

    static FieldHandle find(const TypeInfo& type, const std::string& name, FieldAccess access = FieldAccess::Any) {
        FieldHandle h;
        for (const FieldInfo* f : type.allFields()) {
            if (f->name != name) continue;
            if (access == FieldAccess::Public && !f->isPublic) continue;
            if (access == FieldAccess::NonPublic && f->isPublic) continue;
            if (f->type != std::type_index(typeid(V))) continue;
            h.owner_ = &type;
            h.field_ = f;
        }
        return h;
    }
    // Looked up among the fields that are not public.
    static FieldHandle nonPublic(const TypeInfo& type, const std::string& name) {
        return find(type, name, FieldAccess::NonPublic);
    }

    explicit operator bool() const { return field_ != nullptr; }
    const FieldInfo* info() const { return field_; }

    // The value in that component; none when the handle is empty or the component is of
    // another type.
    std::optional<V> get(Component& component) const {
        if (!field_ || !component.type().isA(*owner_)) return std::nullopt;
        return *static_cast<const V*>(field_->address(component));
    }
    bool set(Component& component, const V& value) const {
        if (!field_ || !component.type().isA(*owner_)) return false;
        *static_cast<V*>(field_->address(component)) = value;
        return true;
    }

private:
    const TypeInfo* owner_ = nullptr;
    const FieldInfo* field_ = nullptr;
};

}  // namespace engine
