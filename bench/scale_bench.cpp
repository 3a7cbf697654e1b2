// Costs that must stay linear as scenes grow: a Single-load cycle of two scenes of N objects (a
// behaviour and a sphere collider each, optionally with a pending delayed call), cancelling and
// killing N calls and tweens, and a frame with many pending routines and delayed calls on a few
// behaviours, none of them due. Instantiate reports heap allocations per copied object.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/physics.hpp"
#include "engine/tween.hpp"

#include "alloc_counter.hpp"

namespace {

class Worker : public engine::Behaviour {
    ENGINE_COMPONENT(Worker, engine::Behaviour)
public:
    int ticks = 0;
    void Tick() { ++ticks; }
    engine::Routine sleep() {
        for (;;) co_await engine::waitSeconds(1e6);
    }
};
void Worker::describe(engine::TypeBuilder<Worker>& b) { b.op("Tick", &Worker::Tick); }

engine::RuntimeConfig config() {
    engine::RuntimeConfig c;
    c.frameDelta = 1.0 / 72.0;
    return c;
}

void fill(engine::Scene& s, int n, bool calls) {
    for (int i = 0; i < n; ++i) {
        engine::SceneObject* o = s.createObject("O");
        o->transform().setPosition(engine::Vec3(static_cast<float>(i % 100) * 2.0f, 0.0f, static_cast<float>(i / 100) * 2.0f));
        auto* w = o->addComponent<Worker>();
        o->addComponent<engine::SphereCollider>();
        if (calls) w->invoke("Tick", 1e6);
    }
}

void sceneCycle(benchmark::State& state, bool calls) {
    const int n = static_cast<int>(state.range(0));
    engine::Runtime rt(config());
    rt.registerScene("A", [&](engine::Scene& s) { fill(s, n, calls); });
    rt.registerScene("B", [&](engine::Scene& s) { fill(s, n, calls); });
    rt.start("A");
    engine::log::setListener({});
    bool toB = true;
    long long before = g_allocations.load();
    for (auto _ : state) {
        rt.loadScene(toB ? "B" : "A");
        rt.step();  // tears the old scene down and builds the new one
        toB = !toB;
    }
    state.counters["allocs/object"] = static_cast<double>(g_allocations.load() - before) /
                                      (static_cast<double>(state.iterations()) * n);
}
void SceneCycle(benchmark::State& state) { sceneCycle(state, false); }
void SceneCycleWithCalls(benchmark::State& state) { sceneCycle(state, true); }

// N behaviours, each with a call pending far ahead; `timed` runs over them with the timer on,
// the calls are cancelled afterwards with it off unless `timed` cancelled them.
template <class Timed>
void overPendingCalls(benchmark::State& state, bool cancels, Timed timed) {
    const int n = static_cast<int>(state.range(0));
    engine::Runtime rt(config());
    std::vector<Worker*> workers;
    rt.registerScene("A", [&](engine::Scene& s) {
        for (int i = 0; i < n; ++i) workers.push_back(s.createObject("O")->addComponent<Worker>());
    });
    rt.start("A");
    for (auto _ : state) {
        state.PauseTiming();
        for (Worker* w : workers) w->invoke("Tick", 1e6);
        state.ResumeTiming();
        for (Worker* w : workers) timed(*w);
        if (cancels) continue;
        state.PauseTiming();
        for (Worker* w : workers) w->cancelInvoke("Tick");
        state.ResumeTiming();
    }
}

void CancelCalls(benchmark::State& state) {
    overPendingCalls(state, true, [](Worker& w) { w.cancelInvoke("Tick"); });
}

// The floor of the cancel above: one read and write of a field of each behaviour, in the same
// order over the same objects, and nothing else.
void TouchBehaviours(benchmark::State& state) {
    overPendingCalls(state, false, [](Worker& w) {
        benchmark::DoNotOptimize(w.ticks);
        ++w.ticks;
    });
}

void KillTweens(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::Runtime rt(config());
    std::vector<engine::SceneObject*> objects;
    rt.registerScene("A", [&](engine::Scene& s) {
        for (int i = 0; i < n; ++i) objects.push_back(s.createObject("O"));
    });
    rt.start("A");
    std::vector<int> ids(static_cast<std::size_t>(n));
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < n; ++i)
            ids[static_cast<std::size_t>(i)] =
                engine::tween::moveLocal(objects[static_cast<std::size_t>(i)]->transform(), engine::Vec3(1.0f), 10.0f);
        for (int i = 0; i < n; ++i)
            engine::tween::moveLocal(objects[static_cast<std::size_t>(i)]->transform(), engine::Vec3(2.0f), 10.0f);
        state.ResumeTiming();
        for (int id : ids) engine::tween::kill(id);                 // by id
        for (engine::SceneObject* o : objects) engine::tween::killTweensOf(o);  // by target
        state.PauseTiming();
        rt.step();  // drops the killed records
        state.ResumeTiming();
    }
}

// Ten behaviours hold all the pending work.
void pendingFrame(benchmark::State& state, bool routines) {
    const int n = static_cast<int>(state.range(0));
    engine::Runtime rt(config());
    std::vector<Worker*> workers;
    rt.registerScene("A", [&](engine::Scene& s) {
        for (int i = 0; i < 10; ++i) workers.push_back(s.createObject("O")->addComponent<Worker>());
    });
    rt.start("A");
    for (int i = 0; i < n; ++i) {
        Worker* w = workers[static_cast<std::size_t>(i % 10)];
        if (routines) w->startRoutine(w->sleep());
        else w->invoke("Tick", 1e6);
    }
    for (int i = 0; i < 3; ++i) rt.step();
    long long before = g_allocations.load();
    for (auto _ : state) rt.step();
    state.counters["allocs/frame"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
}
void PendingRoutinesFrame(benchmark::State& state) { pendingFrame(state, true); }
void PendingCallsFrame(benchmark::State& state) { pendingFrame(state, false); }

// A template of 100 objects in a tree, each with a behaviour and a collider.
void Instantiate(benchmark::State& state) {
    engine::Runtime rt(config());
    engine::SceneObject* tmpl = nullptr;
    rt.registerScene("A", [&](engine::Scene&) {});
    rt.start("A");
    tmpl = rt.createPrefab("T");
    std::vector<engine::SceneObject*> level{tmpl};
    int made = 1;
    while (made < 100) {
        std::vector<engine::SceneObject*> next;
        for (engine::SceneObject* p : level)
            for (int k = 0; k < 3 && made < 100; ++k, ++made) {
                engine::SceneObject* c = rt.createPrefab("C", p);
                c->addComponent<Worker>();
                c->addComponent<engine::SphereCollider>();
                next.push_back(c);
            }
        level = next;
    }
    long long copies = 0;
    long long allocs = 0;
    std::vector<engine::SceneObject*> made_;
    for (auto _ : state) {
        long long before = g_allocations.load();
        made_.push_back(rt.instantiate(*tmpl));
        allocs += g_allocations.load() - before;
        ++copies;
        if (made_.size() == 50) {
            state.PauseTiming();
            for (auto* o : made_) rt.destroy(o);
            rt.step();
            made_.clear();
            state.ResumeTiming();
        }
    }
    state.counters["allocs/object"] = static_cast<double>(allocs) / static_cast<double>(copies * 100);
}

BENCHMARK(SceneCycle)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(SceneCycleWithCalls)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(CancelCalls)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TouchBehaviours)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(KillTweens)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(PendingRoutinesFrame)->RangeMultiplier(100)->Range(100, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(PendingCallsFrame)->RangeMultiplier(100)->Range(100, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Instantiate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
