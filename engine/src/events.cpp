/*
 * Supports event lists: it notes skipped calls in the log, limits how many calls nested raises can
 * make together, and finds the operation a binding names. RaiseChain objects mark the nesting, and
 * raiseCallAllowed() counts against counters the whole chain shares. Those counters are plain
 * globals with no locking.
 */
#include "engine/events.hpp"

#include "engine/call.hpp"
#include "engine/runtime.hpp"

namespace engine {

void logSkip(const char* what, const Object* context, const char* reason) {
    log::engineWrite(log::Level::Debug, std::string("Skipped ") + what + ": " + reason, context);
}

}  // namespace engine

namespace engine::detail {

namespace {
int g_chainDepth = 0;
long g_chainCalls = 0;
bool g_chainCut = false;
}  // namespace

RaiseChain::RaiseChain() {
    // Only the outermost raise resets the counters. Nested raises add to the same count, so a loop
    // of lists raising each other still reaches the limit.
    if (g_chainDepth++ == 0) {
        g_chainCalls = 0;
        g_chainCut = false;
    }
}
RaiseChain::~RaiseChain() { --g_chainDepth; }

bool raiseCallAllowed() {
    if (g_chainCut) return false;
    if (++g_chainCalls <= EventList<>::kMaxCallsPerChain) return true;
    // Remembering the cut refuses later calls at once and keeps the error to one line per chain.
    g_chainCut = true;
    log::engineWrite(log::Level::Error,
                     "Event lists raised inside each other too often in one raise; the rest of it is skipped");
    return false;
}

CallResult resolveBinding(const Ref<Component>& target, const std::string& op, const Arg& constant,
                          bool dynamicAllowed, ArgKind dynamicKind) {
    Component* c = target.get();
    if (!c) {
        log::engineWrite(log::Level::Error, "Event binding refused: no target for '" + op + "'");
        return {};
    }
    CallResult found = resolveCall(c, op, constant);
    if (!found.found() && constant.kind == ArgKind::None && dynamicAllowed && dynamicKind != ArgKind::None) {
        // Without a constant, a one-argument operation receives the raised value.
        Arg raised;
        // Only the kind is set: the lookup needs the argument's type, not its value.
        raised.kind = dynamicKind;
        found = resolveCall(c, op, raised);
    }
    if (!found.found()) {
        log::engineWrite(log::Level::Error,
                         "Event binding refused: " + c->type().name + " has no operation '" + op + "' taking " +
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
