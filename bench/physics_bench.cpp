// Physics step cost: N colliders mostly apart with one in ten swaying on a body, the same with
// 30 % of them large, a brute-force all-pairs reference over the large layout, a scene with no
// body that never moves, and a dense scene where everything overlaps its neighbours.
// Allocations per steady-state step are reported as a counter.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/physics.hpp"

#include "alloc_counter.hpp"

namespace {

enum class Layout { Uniform, Mixed, Static, Dense };

struct World {
    engine::Runtime rt;
    std::vector<engine::RigidBody*> movers;
    std::vector<engine::Collider*> colliders;

    World(int n, Layout layout) : rt(config()) {
        rt.registerScene("Grid", [&](engine::Scene& s) {
            int side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(n))));
            // Mostly apart, as in the uniform layout: the large ones get room to match their size.
            float spacing = layout == Layout::Dense ? 0.8f : layout == Layout::Mixed ? 4.0f : 2.0f;
            for (int i = 0; i < n; ++i) {
                engine::SceneObject* o = s.createObject("C" + std::to_string(i));
                engine::Vec3 cell(static_cast<float>(i % side), static_cast<float>((i / side) % side),
                                  static_cast<float>(i / (side * side)));
                o->transform().setPosition(cell * spacing);
                // Three in ten are three times bigger than the rest (and than a grid cell).
                if (layout == Layout::Mixed && i % 10 < 3) o->transform().setLocalScale(engine::Vec3(3.0f));
                if (i % 2) colliders.push_back(o->addComponent<engine::SphereCollider>());
                else colliders.push_back(o->addComponent<engine::BoxCollider>());
                bool body = layout == Layout::Dense ? i % 2 == 0 : layout != Layout::Static && i % 10 == 0;
                if (body) {
                    auto* rb = o->addComponent<engine::RigidBody>();
                    rb->useGravity = false;
                    rb->velocity = engine::Vec3(2.5f, 0.0f, 0.0f);
                    movers.push_back(rb);
                }
            }
        });
        rt.start("Grid");
        engine::log::setListener({});
    }
    static engine::RuntimeConfig config() {
        engine::RuntimeConfig c;
        c.frameDelta = 0.02;
        return c;
    }
    // Back and forth by 1.25 units, so that some pairs start and end.
    void sway(long step) {
        if (step % 25 == 0)
            for (engine::RigidBody* rb : movers) rb->velocity = -rb->velocity;
    }
};

void runSteps(benchmark::State& state, Layout layout) {
    const int n = static_cast<int>(state.range(0));
    World w(n, layout);
    engine::Physics& physics = w.rt.service<engine::Physics>();
    long steps = 0;
    for (int i = 0; i < 60; ++i) {  // warm up: buffers reach their steady size
        physics.fixedStep();
        w.sway(++steps);
    }
    long long before = g_allocations.load();
    for (auto _ : state) {
        physics.fixedStep();
        w.sway(++steps);
    }
    state.counters["allocs/step"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["ns/collider"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void FixedStep(benchmark::State& state) { runSteps(state, Layout::Uniform); }
void FixedStepMixed(benchmark::State& state) { runSteps(state, Layout::Mixed); }
void FixedStepStatic(benchmark::State& state) { runSteps(state, Layout::Static); }
void FixedStepDense(benchmark::State& state) { runSteps(state, Layout::Dense); }

// Reference: the large layout's step done as moving the bodies plus an all-pairs box test, with
// the exact shape test left out (so the reference is cheaper than a real all-pairs step).
void BruteForceMixed(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    World w(n, Layout::Mixed);
    std::vector<engine::Bounds> boxes(static_cast<std::size_t>(n));
    std::vector<char> body(static_cast<std::size_t>(n));
    long steps = 0;
    long long overlaps = 0;
    for (auto _ : state) {
        for (engine::RigidBody* rb : w.movers) rb->transform().setPosition(rb->transform().position() + rb->velocity * 0.02f);
        for (int i = 0; i < n; ++i) {
            boxes[static_cast<std::size_t>(i)] = w.colliders[static_cast<std::size_t>(i)]->bounds();
            body[static_cast<std::size_t>(i)] = w.colliders[static_cast<std::size_t>(i)]->attachedRigidbody() != nullptr;
        }
        for (int i = 0; i < n; ++i) {
            const engine::Bounds& a = boxes[static_cast<std::size_t>(i)];
            engine::Vec3 alo = a.min(), ahi = a.max();
            for (int j = i + 1; j < n; ++j) {
                if (!body[static_cast<std::size_t>(i)] && !body[static_cast<std::size_t>(j)]) continue;
                const engine::Bounds& b = boxes[static_cast<std::size_t>(j)];
                engine::Vec3 blo = b.min(), bhi = b.max();
                overlaps += alo.x <= bhi.x && blo.x <= ahi.x && alo.y <= bhi.y && blo.y <= ahi.y && alo.z <= bhi.z &&
                            blo.z <= ahi.z;
            }
        }
        w.sway(++steps);
    }
    benchmark::DoNotOptimize(overlaps);
    state.counters["ns/collider"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(FixedStep)->RangeMultiplier(10)->Range(100, 10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FixedStepMixed)->RangeMultiplier(10)->Range(100, 10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BruteForceMixed)->RangeMultiplier(10)->Range(100, 10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FixedStepStatic)->RangeMultiplier(10)->Range(100, 10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FixedStepDense)->RangeMultiplier(10)->Range(100, 10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
