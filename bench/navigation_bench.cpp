// Navigation cost: a path across a grid of N square polygons (corner to corner), nearest-point
// sampling on it, and one frame of A agents wandering it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "engine/engine.hpp"
#include "engine/navigation.hpp"

namespace {

// Built before each timing loop, so scene construction and start stay out of the measured time.
// The floor spans 0 to `side` in x and z at height 0.
struct Grid {
    engine::Runtime rt;
    int side = 0;

    Grid(int polygons, int agents) : rt(config()) {
        // Rounds up to a full square, so there may be more polygons than asked for: 1000 gives
        // side 32 and 1024 polygons.
        side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(polygons))));
        // The lambda holds `agents` by reference, so it must not run after the constructor
        // returns.
        rt.registerScene("Grid", [&](engine::Scene& s) {
            auto* surface = s.createObject("Floor")->addComponent<engine::NavMeshSurface>();
            for (int x = 0; x < side; ++x)
                for (int z = 0; z < side; ++z) {
                    const float x0 = static_cast<float>(x), z0 = static_cast<float>(z);
                    surface->polygons.push_back({{engine::Vec3(x0, 0, z0), engine::Vec3(x0 + 1, 0, z0),
                                                  engine::Vec3(x0 + 1, 0, z0 + 1), engine::Vec3(x0, 0, z0 + 1)},
                                                 0});
                }
            for (int i = 0; i < agents; ++i) {
                engine::SceneObject* o = s.createObject("Agent" + std::to_string(i));
                // Agents start at cell centres along the first row and wrap: with side 20, agent
                // 20 shares agent 0's place.
                o->transform().setPosition(engine::Vec3(0.5f + static_cast<float>(i % side), 0, 0.5f));
                o->addComponent<engine::NavAgent>();
            }
        });
        rt.start();
    }
    static engine::RuntimeConfig config() {
        engine::RuntimeConfig c;
        c.frameDelta = 1.0 / 72.0;
        return c;
    }
};

void BM_PathAcross(benchmark::State& state) {
    Grid g(static_cast<int>(state.range(0)), 0);
    auto& nav = g.rt.service<engine::Navigation>();
    const float far = static_cast<float>(g.side) - 0.5f;
    for (auto _ : state) benchmark::DoNotOptimize(nav.findPath(engine::Vec3(0.5f, 0, 0.5f), engine::Vec3(far, 0, far)));
}
BENCHMARK(BM_PathAcross)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_Sample(benchmark::State& state) {
    Grid g(static_cast<int>(state.range(0)), 0);
    engine::NavMeshHit hit;
    float x = 0.0f;
    for (auto _ : state) {
        // Steps along the diagonal, wrapping to stay within [0, side), so successive queries hit
        // different places.
        x = std::fmod(x + 0.37f, static_cast<float>(g.side));
        benchmark::DoNotOptimize(engine::NavMesh::samplePosition(engine::Vec3(x, 1, x), hit, 2.0f));
    }
}
BENCHMARK(BM_Sample)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Agents that keep getting new points across the grid: paths and motion in one frame.
void BM_AgentsFrame(benchmark::State& state) {
    // 400 polygons give side 20, which the `% 20` and 19.5 in the destinations below depend on.
    Grid g(400, static_cast<int>(state.range(0)));
    auto agents = g.rt.findObjectsOfType<engine::NavAgent>();
    int frame = 0;
    for (auto _ : state) {
        // True on the first pass and then every 72 steps, one simulated second. The increment
        // comes before the destinations are computed, so the first round uses frame 1: agents 0,
        // 1, 2 and 3 get x = 1, 8, 15 and 2.
        if (frame++ % 72 == 0)
            for (std::size_t i = 0; i < agents.size(); ++i)
                agents[i]->setDestination(engine::Vec3(static_cast<float>((frame + i * 7) % 20), 0, 19.5f));
        g.rt.step();
    }
}
BENCHMARK(BM_AgentsFrame)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
