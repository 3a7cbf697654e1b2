#pragma once
// Scene data and event bindings reach components by name: the serialized fields (in declaration
// order, "+" public, "-" private) and the operations are their contract. Tests list them per type.
#include <string>
#include <vector>

#include "engine/engine.hpp"

namespace support {

struct Registered {
    const engine::TypeInfo& type;
    std::vector<std::string> fields;
    std::vector<std::string> operations;
};

inline std::vector<std::string> fieldsOf(const engine::TypeInfo& t) {
    std::vector<std::string> out;
    for (const engine::FieldInfo* f : t.allFields()) out.push_back((f->isPublic ? "+" : "-") + f->name);
    return out;
}

inline std::vector<std::string> operationsOf(const engine::TypeInfo& t) {
    std::vector<std::string> out;
    for (const engine::OperationInfo& op : t.operations) out.push_back(op.name);
    return out;
}

}  // namespace support
