// One call by name: the argument table of call.hpp and the operation it picks.
#include "engine/call.hpp"

#include <charconv>
#include <cmath>
#include <exception>

#include "engine/dispatch.hpp"
#include "engine/runtime.hpp"

namespace engine {

namespace {

// Ordered from worst to best; resolveCall compares the values with <=, so a new entry must be
// placed by rank.
enum class Fit { No, Loose, Converted, Exact };

// The whole string must be a number: "12" passes, while "12a", " 12", "+12", an empty string and a
// value too large for int are refused.
bool textInt(const std::string& s, int& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

// from_chars also accepts "inf" and "nan", which the last test turns away.
bool textFloat(const std::string& s, float& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}

// One cell of the table: how `given` reaches a parameter of kind `param`; `out` is what the
// operation then gets.
Fit fit(ArgKind param, const Arg& given, const Component& target, CallMatch match, Arg& out) {
    const bool loose = match == CallMatch::Loose;
    // Text is parsed into whatever kind the parameter has and ranks as Converted at best. With
    // overloads for Int and Float, "5" therefore goes to whichever resolveCall meets first.
    if (given.kind == ArgKind::Text) {
        const std::string& t = given.s;
        switch (param) {
            case ArgKind::None:
                // Empty text means no argument, and this is the one parameter kind that takes it.
                if (!t.empty()) return Fit::No;
                out = Arg::none();
                return Fit::Converted;
            case ArgKind::Bool:
                if (t == "true" || t == "True") out = Arg::of(true);
                else if (t == "false" || t == "False") out = Arg::of(false);
                else return Fit::No;
                return Fit::Converted;
            case ArgKind::Int: {
                int v = 0;
                if (!textInt(t, v)) return Fit::No;
                out = Arg::of(v);
                return Fit::Converted;
            }
            case ArgKind::Float: {
                float v = 0.0f;
                if (!textFloat(t, v)) return Fit::No;
                out = Arg::of(v);
                return Fit::Converted;
            }
            case ArgKind::String:
                if (t.empty()) return Fit::No;
                out = Arg::of(t);
                return Fit::Converted;
            case ArgKind::Object:
            case ArgKind::Component: {
                if (t.empty()) return Fit::No;
                // The path gives an object even where a component is wanted; argComponent later
                // looks up the component on it.
                SceneObject* o = target.runtime().findByPath(t);
                if (!o) return Fit::No;
                out = Arg::of(o);
                return Fit::Converted;
            }
            case ArgKind::Asset:
            case ArgKind::Text:
                return Fit::No;
        }
        return Fit::No;
    }
    if (param == given.kind) {
        out = given;
        return Fit::Exact;
    }
    if ((param == ArgKind::Float && given.kind == ArgKind::Int) ||
        (param == ArgKind::Component && given.kind == ArgKind::Object) ||
        (param == ArgKind::Object && given.kind == ArgKind::Component)) {
        out = given;  // the operation's parameter reads it as its own kind
        return Fit::Converted;
    }
    // Loose matching may throw the argument away for an operation that takes none, or below supply
    // 0 for a missing Int. Both rank under a real conversion.
    if (loose && param == ArgKind::None) {
        out = Arg::none();
        return Fit::Loose;
    }
    if (loose && param == ArgKind::Int && given.kind == ArgKind::None) {
        out = Arg::of(0);
        return Fit::Loose;
    }
    return Fit::No;
}

// An asset of another type than the operation's parameter is refused (3).
bool assetTypeFits(const OperationInfo& op, const Arg& a) {
    if (op.kind != ArgKind::Asset || a.kind != ArgKind::Asset) return true;
    // An operation declared with typeid(void) takes an asset of any type; otherwise the types must
    // be equal.
    return op.assetType == typeid(void) || op.assetType == a.assetType;
}

}  // namespace

const char* callStatusName(CallStatus s) {
    switch (s) {
        case CallStatus::Ran: return "ran";
        case CallStatus::Failed: return "failed";
        case CallStatus::NoTarget: return "no target";
        case CallStatus::NoOperation: return "no such operation";
        case CallStatus::BadArgument: return "bad argument";
    }
    return "?";
}

// Picks the best overload from the target's own type up through its bases. Given Int 3, a Float
// overload on the derived type ranks Converted, then an Int overload on the base ranks Exact and
// replaces it. On equal rank the first one found stays, so derived types win over bases.
CallResult resolveCall(Component* target, const std::string& name, const Arg& argument, CallMatch match) {
    CallResult r;
    if (!target) {
        r.status = CallStatus::NoTarget;
        return r;
    }
    Fit best = Fit::No;
    bool named = false;
    Arg converted;
    for (const TypeInfo* t = &target->type(); t && best != Fit::Exact; t = t->base) {
        for (const OperationInfo& op : t->operations) {
            if (op.name != name) continue;
            // Remembered apart from the fit, so a wrong argument can be told from an unknown name.
            named = true;
            Fit f = fit(op.kind, argument, *target, match, converted);
            if (f != Fit::No && !assetTypeFits(op, converted)) f = Fit::No;
            if (f <= best) continue;
            best = f;
            r.operation = &op;
            // Moving from converted is fine inside the loop, because fit writes it anew whenever
            // it reports a match.
            r.argument = std::move(converted);
            if (best == Fit::Exact) break;
        }
    }
    // Ran here means only that a call was found; nothing has been executed yet.
    if (r.operation) r.status = CallStatus::Ran;
    else r.status = named ? CallStatus::BadArgument : CallStatus::NoOperation;
    return r;
}

// Exceptions stop here: they are logged against the target and become Failed, so the caller sees a
// status and not a throw. The argument must already suit the operation, as no matching is done.
CallResult callOperation(Component& target, const OperationInfo& op, const Arg& argument, const char* what) {
    CallResult r;
    r.operation = &op;
    r.status = CallStatus::Ran;
    try {
        op.call(target, argument);
    } catch (const std::exception& e) {
        logSkip(what, &target, e.what());
        r.status = CallStatus::Failed;
    } catch (...) {
        logSkip(what, &target, "unknown error");
        r.status = CallStatus::Failed;
    }
    return r;
}

CallResult callByName(Component* target, const std::string& name, const Arg& argument, const char* what,
                      CallMatch match) {
    CallResult r = resolveCall(target, name, argument, match);
    if (!r.found()) return r;
    CallResult ran = callOperation(*target, *r.operation, r.argument, what);
    // Only the status is taken over, so the result keeps the converted argument, which
    // callOperation does not fill in.
    r.status = ran.status;
    return r;
}

}  // namespace engine
