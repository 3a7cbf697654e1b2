// Routines: tasks, their waits and the runtime's resumption loop.
#include "engine/routine.hpp"

#include "runtime_internal.hpp"

#include <cmath>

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

RoutineHandle Runtime::startRoutine(Behaviour& owner, Routine routine, std::string name) {
    if (!routine.valid()) return {};
    if (!owner.alive()) return {};  // its destruction has run: its routines all ended, and no new one starts
    if (!owner.sceneObject().activeInHierarchy()) {
        log::engineWrite(log::Level::Error,
                         "Routine '" + name + "' couldn't be started because the object '" + owner.objectName() +
                             "' is inactive",
                         &owner);
        return {};
    }
    auto task = std::make_shared<RoutineTask>();
    task->id = ++taskIds_;
    task->owner = &owner;
    task->name = std::move(name);
    auto h = routine.release();
    h.promise().task = task.get();
    task->root = h;
    task->current = h;
    owner.routines_.push_back(task);
    resumeTask(task);
    return RoutineHandle(task);
}

void Runtime::resumeTask(std::shared_ptr<RoutineTask> task) {
    if (!task->current || task->stopped || task->finished || !task->owner) return;
    task->executing = true;
    // One loop resumes a caller after its inner routine and an inner one after its caller, so
    // chains of routines that end at once never nest on the stack.
    do {
        task->transfer = false;
        task->current.resume();
    } while (task->transfer && !task->stopped && !task->failed && task->current);
    task->transfer = false;
    task->executing = false;
    if (task->failed) {
        std::string why = "routine failed";
        try {
            if (task->error) std::rethrow_exception(task->error);
        } catch (const std::exception& e) {
            why = e.what();
        } catch (...) {
        }
        log::engineWrite(log::Level::Debug, "Skipped routine '" + task->name + "': " + why,
                         task->owner ? static_cast<const Object*>(task->owner) : nullptr);
        finishTask(task);
    } else if (task->finished || task->stopped) {
        finishTask(task);
    }
}

void Runtime::finishTask(const std::shared_ptr<RoutineTask>& task) {
    auto keep = task;
    if (Behaviour* owner = keep->owner) {
        keep->owner = nullptr;
        // Ended tasks leave the owner's list in batches, so ending n routines costs O(n).
        if (++owner->endedRoutines_ * 2 > owner->routines_.size()) {
            std::erase_if(owner->routines_, [](const std::shared_ptr<RoutineTask>& t) { return !t->owner; });
            owner->endedRoutines_ = 0;
        }
    }
    if (!keep->executing) keep->discard();
}

void Runtime::stopTask(const std::shared_ptr<RoutineTask>& task) {
    if (!task || task->finished || task->stopped || !task->owner) return;
    task->stopped = true;
    // A routine stopped while it runs is discarded when it next suspends.
    if (!task->executing) finishTask(task);
}

void Runtime::beginWait(RoutineTask& task, std::coroutine_handle<> h, WaitKind kind, double seconds,
                        std::function<bool()> until) {
    task.current = h;
    if (task.stopped) return;
    task.wait = kind;
    if ((kind == WaitKind::Seconds || kind == WaitKind::Realtime) && std::isnan(seconds)) {
        // Not a due time at all: among the others it would hold every later wait back.
        log::engineWrite(log::Level::Warning, "A wait whose length is not a number ends at the next frame",
                         task.owner);
        seconds = 0.0;
    }
    task.due = (kind == WaitKind::Realtime ? unscaledTime_ : time()) + seconds;
    task.waitFrame = frameCount_;
    task.waitSeq = ++waitSeq_;
    task.until = std::move(until);
    if (task.queued) return;
    task.queued = true;
    if (kind == WaitKind::Seconds || kind == WaitKind::Realtime) {
        auto& heap = kind == WaitKind::Seconds ? timedWaits_ : realtimeWaits_;
        heap.push_back({task.due, task.waitSeq, task.shared_from_this()});
        std::push_heap(heap.begin(), heap.end(), std::greater<>());
    } else {
        polledWaits_.push_back(task.shared_from_this());
    }
}

bool Runtime::timedWaitCurrent(const TimedWait& w) const {
    const RoutineTask& t = *w.task;
    return t.queued && t.waitSeq == w.seq && !t.stopped && !t.finished && !t.failed && t.root && t.owner;
}

// Takes the waits that are over off a heap into ready_. A wait that began in this frame stays,
// whatever its length. Stale entries (tasks that ended or wait again) are dropped as they come
// up, and swept out whenever the heap has doubled since the last sweep.
void Runtime::collectTimedWaits(std::vector<TimedWait>& heap, double now, std::size_t& keptSize) {
    notYet_.clear();
    while (!heap.empty() && heap.front().due - kDueEpsilon <= now) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<>());
        TimedWait w = std::move(heap.back());
        heap.pop_back();
        if (!timedWaitCurrent(w)) {
            if (w.task->queued && w.task->waitSeq == w.seq) w.task->queued = false;
            continue;
        }
        if (w.task->waitFrame >= frameCount_) notYet_.push_back(std::move(w));
        else ready_.push_back(std::move(w.task));
    }
    for (auto& w : notYet_) {
        heap.push_back(std::move(w));
        std::push_heap(heap.begin(), heap.end(), std::greater<>());
    }
    notYet_.clear();
    if (heap.size() > 2 * keptSize + 64) {
        std::erase_if(heap, [&](const TimedWait& w) {
            if (timedWaitCurrent(w)) return false;
            if (w.task->queued && w.task->waitSeq == w.seq) w.task->queued = false;
            return true;
        });
        std::make_heap(heap.begin(), heap.end(), std::greater<>());
        keptSize = heap.size();
    }
}

void Runtime::runRoutines() {
    ready_.clear();
    collectTimedWaits(timedWaits_, time_, timedKept_);
    collectTimedWaits(realtimeWaits_, unscaledTime_, realtimeKept_);
    if (!polledWaits_.empty()) {
        polledNext_.clear();
        std::size_t n = polledWaits_.size();
        for (std::size_t i = 0; i < n; ++i) {
            std::shared_ptr<RoutineTask> t = std::move(polledWaits_[i]);  // a condition may start routines
            if (t->stopped || t->finished || t->failed || !t->root || !t->owner) {
                t->queued = false;
                continue;
            }
            bool due = false;
            if (frameCount_ > t->waitFrame) {
                if (t->wait == WaitKind::Until) {
                    bool ok = false, checked = false;
                    // The condition may stop its own routine (or deactivate its object): the task
                    // counts as executing meanwhile, so neither it nor its frames go under the call.
                    t->executing = true;
                    guarded("routine condition", t->owner, [&] {
                        ok = t->until && t->until();
                        checked = true;
                    });
                    t->executing = false;
                    if (t->stopped) {
                        t->queued = false;
                        finishTask(t);
                        continue;
                    }
                    if (!checked) t->failed = true;  // it would fail again every frame: the routine ends
                    due = ok;
                } else {
                    due = true;
                }
            }
            if (t->failed) {
                t->queued = false;
                finishTask(t);
            } else if (due) {
                ready_.push_back(std::move(t));
            } else {
                polledNext_.push_back(std::move(t));
            }
        }
        for (std::size_t i = n; i < polledWaits_.size(); ++i) polledNext_.push_back(std::move(polledWaits_[i]));
        polledWaits_.swap(polledNext_);
        polledNext_.clear();
    }
    if (ready_.empty()) return;
    std::sort(ready_.begin(), ready_.end(), [](const auto& a, const auto& b) { return a->waitSeq < b->waitSeq; });
    // Resumed routines may start and wait again: they land in the heaps and lists, not here.
    std::vector<std::shared_ptr<RoutineTask>> batch;
    batch.swap(ready_);
    for (auto& t : batch) {
        t->queued = false;
        t->wait = WaitKind::None;
        t->until = {};
        if (!t->stopped && t->owner) resumeTask(t);
    }
    batch.clear();
    if (ready_.empty()) ready_.swap(batch);  // keep the buffer
}

}  // namespace engine
