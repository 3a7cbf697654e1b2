// One physics step over N colliders, mostly apart, with one in ten swaying on a body.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/physics.hpp"

namespace {

void FixedStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::RuntimeConfig config;
    config.frameDelta = 0.02;
    engine::Runtime rt(config);
    std::vector<engine::RigidBody*> movers;
    rt.registerScene("Grid", [&](engine::Scene& s) {
        int side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(n))));
        for (int i = 0; i < n; ++i) {
            engine::SceneObject* o = s.createObject("C" + std::to_string(i));
            engine::Vec3 cell(static_cast<float>(i % side), static_cast<float>((i / side) % side),
                              static_cast<float>(i / (side * side)));
            o->transform().setPosition(cell * 2.0f);
            if (i % 2) o->addComponent<engine::SphereCollider>();
            else o->addComponent<engine::BoxCollider>();
            if (i % 10 == 0) {
                auto* rb = o->addComponent<engine::RigidBody>();
                rb->useGravity = false;
                rb->velocity = engine::Vec3(2.5f, 0.0f, 0.0f);
                movers.push_back(rb);
            }
        }
    });
    rt.start("Grid");
    engine::Physics& physics = rt.service<engine::Physics>();
    long steps = 0;
    for (auto _ : state) {
        physics.fixedStep();
        // Back and forth by 1.25 units, so that some pairs start and end.
        if (++steps % 25 == 0)
            for (engine::RigidBody* rb : movers) rb->velocity = -rb->velocity;
    }
    state.counters["colliders"] = static_cast<double>(n);
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(FixedStep)->RangeMultiplier(10)->Range(100, 10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
