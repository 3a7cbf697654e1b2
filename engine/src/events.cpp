#include "engine/events.hpp"

#include "engine/runtime.hpp"

namespace engine {

void logSkip(const char* what, const Object* context, const char* reason) {
    log::engineWrite(log::Level::Debug, std::string("Skipped ") + what + ": " + reason, context);
}

}  // namespace engine

namespace engine::detail {

const OperationInfo* resolveBinding(const Ref<Component>& target, const std::string& op, const Arg& constant,
                                    bool dynamicAllowed, ArgKind dynamicKind) {
    Component* c = target.get();
    if (!c) {
        log::engineWrite(log::Level::Error, "Event binding refused: no target for '" + op + "'");
        return nullptr;
    }
    const TypeInfo& t = c->type();
    const OperationInfo* found = nullptr;
    if (constant.kind != ArgKind::None) {
        found = t.findOperation(op, constant.kind);
        if (!found && constant.kind == ArgKind::Int) found = t.findOperation(op, ArgKind::Float);
        if (!found && constant.kind == ArgKind::Object) found = t.findOperation(op, ArgKind::Component);
        if (!found && constant.kind == ArgKind::Component) found = t.findOperation(op, ArgKind::Object);
    } else {
        found = t.findOperation(op, ArgKind::None);
        if (!found && dynamicAllowed && dynamicKind != ArgKind::None) found = t.findOperation(op, dynamicKind);
    }
    if (!found) {
        log::engineWrite(log::Level::Error,
                         "Event binding refused: " + t.name + " has no operation '" + op + "' taking " +
                             argKindName(constant.kind),
                         c);
    }
    return found;
}

bool objectOperationKnown(const std::string& op, const Arg& constant) {
    return op == "SetActive" && constant.kind == ArgKind::Bool;
}

void callObjectOperation(SceneObject& target, const std::string& op, const Arg& arg) {
    if (op == "SetActive") target.setActive(arg.b);
}

}  // namespace engine::detail
