#pragma once
// One call of a registered operation by name, shared by delayed calls, event-list bindings,
// animation events and the player's session lines, with the one table of argument conversions
// they all follow.
//
// Which argument reaches which parameter (rows: the argument given; columns: the operation's
// parameter; "-": not taken):
//
//   given \ param | none  | bool  | int, enum | float    | string | object     | component     | asset
//   --------------+-------+-------+-----------+----------+--------+------------+---------------+------
//   none          | yes   | -     | 0 (L)     | -        | -      | -          | -             | -
//   bool          | (L)   | yes   | -         | -        | -      | -          | -             | -
//   int           | (L)   | -     | yes       | as float | -      | -          | -             | -
//   float         | (L)   | -     | -         | yes      | -      | -          | -             | -
//   string        | (L)   | -     | -         | -        | yes    | -          | -             | -
//   object        | (L)   | -     | -         | -        | -      | yes        | its first (1) | -
//   component     | (L)   | -     | -         | -        | -      | its object | (2)           | -
//   asset         | (L)   | -     | -         | -        | -      | -          | -             | same type (3)
//   text          | empty | (4)   | whole nr  | number   | not "" | path (5)   | path, (1)     | -
//
//   (L)  only in the loose match of animation events: the argument is dropped for a no-argument
//        operation, and an int parameter gets 0 when nothing is given.
//   (1)  the object's first component of the parameter's type (null when it has none).
//   (2)  the component itself when it is of the parameter's type, else the first component of
//        that type on its object (null when there is none).
//   (3)  an asset of another type is refused.
//   (4)  "true", "True", "false" or "False".
//   (5)  an object found by `Runtime::findByPath` (text comes from a person: the session's lines).
//   A null reference or asset of the parameter's kind passes null. Numbers in text are finite.
//
// Among the operations of one name (the type's own first, then its bases', each in registration
// order), an exact kind wins over a conversion, and a conversion over a loose match. A direct
// `OperationInfo::call` (code, not a name) converts values the same way, and also reads none as
// null for object, component and asset parameters.
#include <string>

#include "engine/registry.hpp"

namespace engine {

enum class CallMatch {
    Strict,  // the table without (L): bindings, delayed calls, session lines
    Loose,   // the table with (L): animation events
};

enum class CallStatus {
    Ran,          // the operation ran to its end
    Failed,       // it ran and threw: logged at debug as skipped work
    NoTarget,     // the target is null or gone
    NoOperation,  // no operation of that name
    BadArgument,  // operations of that name exist, none takes this argument
};

struct CallResult {
    CallStatus status = CallStatus::NoOperation;
    const OperationInfo* operation = nullptr;  // the one chosen (all but the last three statuses)
    Arg argument;                              // what it gets (from resolveCall)
    // The operation was entered, whether or not it threw.
    bool ran() const { return status == CallStatus::Ran || status == CallStatus::Failed; }
    bool found() const { return operation != nullptr; }
};

// Human name of a status, for callers' messages.
const char* callStatusName(CallStatus s);

// The operation a call would run and the argument it would get, without running it. `status`
// is Ran when one was found.
CallResult resolveCall(Component* target, const std::string& name, const Arg& argument,
                       CallMatch match = CallMatch::Strict);

// Resolves and runs the operation as its own dispatch boundary; `what` names the work in the
// skip log ("Skipped <what>: ...").
CallResult callByName(Component* target, const std::string& name, const Arg& argument,
                      const char* what = "call by name", CallMatch match = CallMatch::Strict);

// Runs an operation resolved earlier (a binding or a delayed call keeps what it resolved), with
// an argument of the kind it was resolved for.
CallResult callOperation(Component& target, const OperationInfo& op, const Arg& argument, const char* what);

}  // namespace engine
