#include "engine/routine.hpp"

#include "engine/runtime.hpp"

namespace engine {

RoutineTask::~RoutineTask() { discard(); }

void RoutineTask::discard() {
    // Destroying the outermost frame destroys every awaited inner routine with it.
    if (root) {
        auto h = root;
        root = {};
        current = {};
        h.destroy();
    }
    until = {};
}

namespace detail {
void beginWait(RoutineTask& task, std::coroutine_handle<> h, WaitKind kind, double seconds,
               std::function<bool()> until) {
    if (Runtime* rt = Runtime::current()) rt->beginWait(task, h, kind, seconds, std::move(until));
}
}  // namespace detail

}  // namespace engine
