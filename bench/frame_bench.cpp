// Frame cost: N behaviours with a trivial update beside a bare loop of N virtual calls over the
// same objects; N pending routines and N pending delayed calls. Allocations per steady-state
// frame are reported as a counter.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/engine.hpp"

#include "alloc_counter.hpp"

namespace {

class Ticker : public engine::Behaviour {
    ENGINE_COMPONENT(Ticker, engine::Behaviour)
public:
    int ticks = 0;
    void Tick() { ++ticks; }
    void poke() { ++ticks; }
    engine::Routine wait() {
        for (;;) co_await engine::waitSeconds(1000.0);
    }
    engine::Routine once() { co_await engine::nextFrame(); }

protected:
    void update() override { ++ticks; }
};
void Ticker::describe(engine::TypeBuilder<Ticker>& b) { b.op("Tick", &Ticker::Tick); }

struct World {
    engine::Runtime rt;
    std::vector<Ticker*> tickers;
    explicit World(int n) : rt(config()) {
        rt.registerScene("Bench", [this, n](engine::Scene& s) {
            for (int i = 0; i < n; ++i) tickers.push_back(s.createObject("T")->addComponent<Ticker>());
        });
        rt.start();
        rt.step();  // starts
        engine::log::setListener({});
    }
    static engine::RuntimeConfig config() {
        engine::RuntimeConfig c;
        c.frameDelta = 1.0 / 72.0;
        return c;
    }
};

void reportAllocations(benchmark::State& state, long long before) {
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(g_allocations - before) / static_cast<double>(state.iterations()));
}

void BM_FrameOfBehaviours(benchmark::State& state) {
    World w(static_cast<int>(state.range(0)));
    for (int i = 0; i < 3; ++i) w.rt.step();
    long long before = g_allocations;
    for (auto _ : state) w.rt.step();
    reportAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same objects, each called through a virtual function: the floor under the frame, which
// has to make one call per behaviour. The call is kept out of line: seeing the only class, the
// compiler would otherwise inline it and leave a loop of increments with no call at all.
struct Base {
    virtual ~Base() = default;
    virtual void call() = 0;
};
struct Thunk : Base {
    Ticker* t;
    explicit Thunk(Ticker* x) : t(x) {}
    [[gnu::noinline]] void call() override { t->poke(); }
};

// The loop as it was measured before (the figures' earlier baseline): the compiler inlines it.
struct InlinedThunk : Base {
    Ticker* t;
    explicit InlinedThunk(Ticker* x) : t(x) {}
    void call() override { t->poke(); }
};

void BM_BareVirtualLoop(benchmark::State& state) {
    World w(static_cast<int>(state.range(0)));
    std::vector<std::unique_ptr<Base>> thunks;
    for (Ticker* t : w.tickers) thunks.push_back(std::make_unique<Thunk>(t));
    long long before = g_allocations;
    for (auto _ : state) {
        for (auto& th : thunks) th->call();
        benchmark::ClobberMemory();
    }
    reportAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_InlinedLoop(benchmark::State& state) {
    World w(static_cast<int>(state.range(0)));
    std::vector<std::unique_ptr<InlinedThunk>> thunks;
    for (Ticker* t : w.tickers) thunks.push_back(std::make_unique<InlinedThunk>(t));
    for (auto _ : state) {
        for (auto& th : thunks) th->call();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PendingRoutines(benchmark::State& state) {
    World w(static_cast<int>(state.range(0)));
    for (Ticker* t : w.tickers) t->startRoutine(t->wait());
    for (int i = 0; i < 3; ++i) w.rt.step();
    long long before = g_allocations;
    for (auto _ : state) w.rt.step();
    reportAllocations(state, before);
}

void BM_PendingDelayedCalls(benchmark::State& state) {
    World w(static_cast<int>(state.range(0)));
    for (Ticker* t : w.tickers) t->invoke("Tick", 1e6);
    for (int i = 0; i < 3; ++i) w.rt.step();
    long long before = g_allocations;
    for (auto _ : state) w.rt.step();
    reportAllocations(state, before);
}

// One behaviour whose n routines all end in one frame: the bookkeeping must stay O(n).
void BM_OneOwnersRoutinesEnding(benchmark::State& state) {
    World w(1);
    Ticker* t = w.tickers.front();
    const auto n = state.range(0);
    for (auto _ : state) {
        for (long long i = 0; i < n; ++i) t->startRoutine(t->once());
        w.rt.step();
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_OneOwnersRoutinesEnding)->RangeMultiplier(4)->Range(1000, 64000)->Complexity();
BENCHMARK(BM_FrameOfBehaviours)->RangeMultiplier(10)->Range(100, 100000);
BENCHMARK(BM_BareVirtualLoop)->RangeMultiplier(10)->Range(100, 100000);
BENCHMARK(BM_InlinedLoop)->RangeMultiplier(10)->Range(100, 100000);
BENCHMARK(BM_PendingRoutines)->RangeMultiplier(10)->Range(100, 100000);
BENCHMARK(BM_PendingDelayedCalls)->RangeMultiplier(10)->Range(100, 100000);
BENCHMARK_MAIN();
