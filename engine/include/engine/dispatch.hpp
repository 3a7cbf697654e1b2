#pragma once
// The dispatch boundary: every callback the engine (or a caller outside it) runs on behalf of a
// component goes through `guarded`, so one failing piece of work is logged and skipped instead of
// ending the frame.
#include <exception>

namespace engine {

class Object;

// Logs skipped work at level debug with source "engine".
void logSkip(const char* what, const Object* context, const char* reason);

// Runs one piece of work; an exception is logged at debug level and the work is skipped.
template <class F>
void guarded(const char* what, const Object* context, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        logSkip(what, context, e.what());
    } catch (...) {
        logSkip(what, context, "unknown error");
    }
}

}  // namespace engine
