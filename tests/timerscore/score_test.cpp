/*
 * Runs a real ScoreManager inside an engine scene and checks its score text, its change
 * notifications, its shared instance and what it registers with the engine. The fixture's build()
 * creates the keeper, and listen() then attaches a recorder that reads the score back from that
 * same keeper, so build() has to come first. Expected scores are compared exactly, which works
 * because the inputs and their sums have exact binary float values.
 */
#include "timerscore/ScoreManager.hpp"

#include <string>
#include <utility>
#include <vector>

#include "fixture.hpp"

namespace {

using Lumora::TimerScore::ScoreManager;

// Records each change notification with the score the keeper holds at that moment.
class ScoreRecorder : public engine::Behaviour {
    ENGINE_COMPONENT(ScoreRecorder, engine::Behaviour)
public:
    ScoreManager* keeper = nullptr;
    std::vector<std::pair<float, float>> calls;
    std::vector<float> stored;

    void Changed(float oldScore, float newScore) {
        calls.emplace_back(oldScore, newScore);
        // Reading the keeper here, not newScore, is what proves the order: if the list were raised
        // before the score was stored, this would pick up the old value.
        stored.push_back(keeper->GetScore());
    }
};
void ScoreRecorder::describe(engine::TypeBuilder<ScoreRecorder>&) {}

// Anyone may add and remove listeners; only the keeper itself raises or empties its list.
template <class N>
concept OpenToRaise = requires(N& n) { n.raise(0.0f, 0.0f); } || requires(N& n) { n.clear(); };
template <class N>
concept Listenable = requires(N& n, ScoreRecorder* r) {
    n.add(r, &ScoreRecorder::Changed);
    n.remove(r, &ScoreRecorder::Changed);
};

TEST(ScoreNotification, IsAPrivateListWithPublicAddAndRemove) {
    // decltype names the member's type without needing a ScoreManager object, so this check runs
    // without an engine.
    EXPECT_FALSE(OpenToRaise<decltype(ScoreManager::OnChanged)>);
    EXPECT_TRUE(Listenable<decltype(ScoreManager::OnChanged)>);
}

class ScoreTest : public support::EngineTest {
protected:
    ScoreManager* keeper = nullptr;

    void build() {
        startWith([this](engine::Scene& s) { keeper = s.createObject("Score")->addComponent<ScoreManager>(); });
    }
    ScoreRecorder* listen() {
        auto* r = rt().createObject("Listener")->addComponent<ScoreRecorder>();
        r->keeper = keeper;
        keeper->OnChanged.add(r, &ScoreRecorder::Changed);
        return r;
    }
};

using Calls = std::vector<std::pair<float, float>>;

struct TextCase {
    float score;
    float maxScoreAllowed;
    const char* text;
};

TEST_F(ScoreTest, ScoreText) {
    build();
    // A scale above zero is appended after a slash; a scale of zero or below leaves the score
    // alone, so 120 with -10 reads "120".
    const TextCase cases[] = {
        {120.0f, 300.0f, "120 / 300"},
        {120.0f, 0.0f, "120"},
        {-5.0f, 0.0f, "-5"},
        {12.5f, 100.0f, "12.5 / 100"},
        {350.0f, 300.0f, "350 / 300"},  // display only: never clamped
        {120.0f, -10.0f, "120"},
        {0.0f, 0.5f, "0 / 0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        keeper->SetScore(c.score);
        keeper->maxScoreAllowed = c.maxScoreAllowed;
        EXPECT_EQ(keeper->GetScoreString(), c.text);
        EXPECT_EQ(keeper->GetScore(), c.score);
    }
}

TEST_F(ScoreTest, ChangesNotifyAfterTheScoreIsStored) {
    build();
    EXPECT_EQ(keeper->GetScore(), 0.0f);
    EXPECT_FLOAT_EQ(keeper->maxScoreAllowed, 0.0f);
    // Without listeners the score still changes.
    keeper->Add(3.0f);
    // Back to zero, so that the first pair recorded below starts from a known old score.
    keeper->SetScore(0.0f);
    EXPECT_EQ(keeper->GetScore(), 0.0f);

    ScoreRecorder* r = listen();
    keeper->Add(10.0f);
    keeper->Add(-15.0f);
    EXPECT_EQ(keeper->GetScore(), -5.0f);
    keeper->SetScore(7.5f);
    // The sums run 0 + 10 = 10, then 10 - 15 = -5; SetScore then reports -5 as the old value.
    EXPECT_EQ(r->calls, (Calls{{0.0f, 10.0f}, {10.0f, -5.0f}, {-5.0f, 7.5f}}));
    EXPECT_EQ(r->stored, (std::vector<float>{10.0f, -5.0f, 7.5f}));

    keeper->OnChanged.remove(r, &ScoreRecorder::Changed);
    keeper->Add(1.0f);
    EXPECT_EQ(r->calls.size(), 3u);
    EXPECT_EQ(keeper->GetScore(), 8.5f);
}

TEST_F(ScoreTest, InstanceIsTheKeeperThatWokeLast) {
    ScoreManager* second = nullptr;
    startWith([&](engine::Scene& s) {
        keeper = s.createObject("A")->addComponent<ScoreManager>();
        second = s.createObject("B")->addComponent<ScoreManager>();
    });
    // Both wake in the same start, B after A. This is an ASSERT because the next line calls
    // through the pointer.
    ASSERT_EQ(ScoreManager::instance.get().get(), second);
    ScoreManager::instance.get()->Add(4.0f);
    EXPECT_EQ(second->GetScore(), 4.0f);
    EXPECT_EQ(keeper->GetScore(), 0.0f);
}

TEST_F(ScoreTest, RegistryExposesTheScaleAndTheOperations) {
    build();
    std::vector<std::string> names;
    for (const engine::FieldInfo* f : ScoreManager::staticType().allFields()) names.push_back(f->name);
    EXPECT_EQ(names, (std::vector<std::string>{"maxScoreAllowed"}));

    engine::EventList<> list;
    ASSERT_TRUE(list.bind(keeper, "SetScore", engine::Arg::of(20.0f)));
    ASSERT_TRUE(list.bind(keeper, "Add", engine::Arg::of(2.5f)));
    // Bound calls run in the order they were bound: 20 is set, then 2.5 is added. The reverse
    // order would end at 20.
    list.raise();
    EXPECT_EQ(keeper->GetScore(), 22.5f);

    // A copy keeps the scale but starts its own score from zero.
    keeper->maxScoreAllowed = 50.0f;
    // The source holds 22.5 here, so a zero in the copy shows that the score was not carried over.
    auto* copy = rt().instantiate(*keeper);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetScore(), 0.0f);
    EXPECT_FLOAT_EQ(copy->maxScoreAllowed, 50.0f);
    EXPECT_EQ(ScoreManager::instance.get().get(), copy);
}

}  // namespace
