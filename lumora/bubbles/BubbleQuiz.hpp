/*
 * Runs a bubble quiz from lead-in to clear-up. StartMechanic waits, opens the countdown window and
 * sets a timed CoundownEnd, which closes it and calls StartGame; that picks the question set and
 * lets Self schedule launches. Each launch stamps an answer index and a right-or-wrong type on a
 * copy of the template, and the pop returns through the kind's signal to ValidateAnswer, which
 * looks the index up in `currBubble_`. Launches therefore need a StartGame that found a set. A
 * paused or finished timer and EndGame lead to Self's end sequence.
 */
#pragma once
// What the two quiz controllers share: the designer settings, the lead-in and countdown window,
// the game start with its spoken question, one bubble launch, the validation of a pop with its
// check-list entry and check mark, and the clear at the end. Each controller (Self) brings its own
// launch rule, its narration of right answers and its end sequence, as private members visible to
// this base:
//   void scheduleLaunches()                          the launches of one game start
//   void cancelLaunches()                            the launches still pending
//   void noteValidation(Kind& bubble)                before the type test, for every pop (optional)
//   void narrate(const Option& option, Kind& bubble) a right answer's clip (and its logging)
//   engine::Routine EndGameSequence()
#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"
#include "shell/SettingsWindowsAnimation.hpp"
#include "timerscore/BaseGameManager.hpp"

namespace bubbles {

// The bubble's picture: the first sprite renderer on the object or, failing that, among its
// descendants, as they are once the object is shown (a template may rest inactive).
engine::SpriteRenderer* pictureOf(const engine::SceneObject& obj);
// Null stands both for a panel that is gone and for one without the window component, so callers
// need a single test.
SettingsWindowsAnimation* windowOn(const engine::Ref<engine::SceneObject>& panel);

}  // namespace bubbles

// Self's hooks are found at compile time through self(), not through virtual calls, so Self must
// derive from this very instantiation and befriend it if the hooks are private. Kind must offer
// the class-wide signal, the TypeObject values and Launch; Data must offer `answerOptions`, whose
// element type becomes Option.
template <class Self, class Kind, class Data>
class BubbleQuiz : public Lumora::TimerScore::BaseGameManager<Self> {
    ENGINE_COMPONENT(BubbleQuiz, Lumora::TimerScore::BaseGameManager<Self>)
public:
    using Option = typename decltype(Data::answerOptions)::value_type;

    // StartGame takes a set from here only when the list holds exactly one entry; with any other
    // length `currBubble_` keeps what it held before.
    std::vector<Data> dataBubbles;
    std::vector<engine::Ref<engine::Image>> iconsList;
    // When false, the launches go through the answers in list order and start over after the last;
    // when true, each launch draws one, so repeats in a row are possible.
    bool isRandomAnswers = false;
    // Bubbles Game Setup
    float countdown = 0.0f;
    // Replaces the template's own scale on all three axes of each copy; at 0 the bubble has no
    // visible size.
    float bubbleScale = 0.0f;
    float startAfter = 1.0f;
    float creationDelay = 1.0f;
    engine::Ref<engine::Text> TextScore;
    std::vector<engine::Ref<engine::Transform>> bubbleSpawnPoints;
    std::vector<engine::Ref<engine::Transform>> bubblesDestructionPoints;
    engine::Ref<engine::SceneObject> countdownPanel;
    engine::Ref<engine::SceneObject> bubbleTemplate;
    engine::Ref<engine::SceneObject> checkTemplate;
    engine::Ref<engine::SceneObject> EndPanel;
    engine::Ref<engine::AudioSource> audioSourceBackground;
    engine::Ref<engine::AudioSource> audioSourceBubbleOption;
    engine::EventList<> startGame;
    engine::EventList<> endGame;
    bool changeDataBubble = false;
    bool questionsRandom = false;
    int correct_answers_count = 0;

private:
    int currentAnswer = 0;
    std::vector<engine::Asset<engine::Sprite>> answerRecord;

public:
    // ValidateAnswer looks for this tag to see whether a check mark is already up, so the check
    // template has to carry it for the marks not to pile up.
    static constexpr const char* kCheckTag = "check";

    void StartMechanic() { this->startRoutine(StartGameDelay(), "StartGameDelay"); }
    void StartGame() override;
    void EndGame() { startEnd(); }
    void StopGame();
    void ClearTheBubblesFromTheScene();
    void AutoCompleteLevel();
    // The pop listener of the bubble kind's class-wide notification.
    void ValidateAnswer(Kind* bubble);

    // Run-time state, read-only.
    const std::optional<Data>& currBubble() const { return currBubble_; }
    // Between launches this is one past the answer last launched, so it can equal the number of
    // answers until the next launch wraps it.
    int bubbleIndex() const { return bubbleIndex_; }
    bool isAnswerBeingValidated() const { return isAnswerBeingValidated_; }
    const std::vector<engine::Ref<engine::SceneObject>>& bubblePool() const { return bubblePool_; }

protected:
    void onEnabled() override;
    void onDisabled() override;
    void update() override;
    void OnPausedTimer() override;
    void OnEndTimer() override;

    // The spelling is part of the contract: the countdown reaches this method by the string
    // "CoundownEnd", so a rename has to change the invoke call and the registration as well.
    void CoundownEnd();
    engine::Routine StartGameDelay();
    // One bubble from the template at a random spawn point raised by yOffset.
    void launchBubble(float yOffset);
    void ShowObject(const engine::Ref<engine::SceneObject>& tmpl);
    // Returns void, which lets a void method log and leave in one statement, `return
    // missing(...)`.
    void missing(const char* what) const { engine::log::error(std::string("Bubble quiz: ") + what, this); }
    // Does nothing unless Self declares its own version, which hides this one; that works only
    // because the call goes through self().
    void noteValidation(Kind&) {}

    // A copy of the chosen set, empty until a StartGame finds one. Later edits to `dataBubbles`
    // show only after the next StartGame.
    std::optional<Data> currBubble_;
    int bubbleIndex_ = 0;
    // True only while ValidateAnswer runs; a pop reported from inside that call is ignored.
    bool isAnswerBeingValidated_ = false;
    std::vector<engine::Ref<engine::SceneObject>> bubblePool_;

private:
    static constexpr std::size_t kPoolPruneSize = 256;
    // Pool size at which the next launch sweeps out dead entries; it never falls below
    // kPoolPruneSize.
    std::size_t pruneAt_ = kPoolPruneSize;
    void prunePool();
    Self& self() { return static_cast<Self&>(*this); }
    void startEnd() { this->startRoutine(self().EndGameSequence(), "EndGameSequence"); }
};

template <class Self, class Kind, class Data>
void BubbleQuiz<Self, Kind, Data>::describe(engine::TypeBuilder<BubbleQuiz>& b) {
    using C = BubbleQuiz;
    b.field("dataBubbles", &C::dataBubbles)
        .field("iconsList", &C::iconsList)
        .field("isRandomAnswers", &C::isRandomAnswers)
        .field("countdown", &C::countdown)
        .field("bubbleScale", &C::bubbleScale)
        .field("startAfter", &C::startAfter)
        .field("creationDelay", &C::creationDelay)
        .field("TextScore", &C::TextScore)
        .field("bubbleSpawnPoints", &C::bubbleSpawnPoints)
        .field("bubblesDestructionPoints", &C::bubblesDestructionPoints)
        .field("countdownPanel", &C::countdownPanel)
        .field("bubbleTemplate", &C::bubbleTemplate)
        .field("checkTemplate", &C::checkTemplate)
        .field("EndPanel", &C::EndPanel)
        .field("audioSourceBackground", &C::audioSourceBackground)
        .field("audioSourceBubbleOption", &C::audioSourceBubbleOption)
        .field("startGame", &C::startGame)
        .field("endGame", &C::endGame)
        .field("changeDataBubble", &C::changeDataBubble)
        .field("questionsRandom", &C::questionsRandom)
        .field("correct_answers_count", &C::correct_answers_count)
        .privateField("currentAnswer", &C::currentAnswer)
        .privateField("answerRecord", &C::answerRecord)
        .op("StartMechanic", &C::StartMechanic)
        .op("StartGame", &C::StartGame)
        .op("EndGame", &C::EndGame)
        .op("StopGame", &C::StopGame)
        .op("ClearTheBubblesFromTheScene", &C::ClearTheBubblesFromTheScene)
        .op("AutoCompleteLevel", &C::AutoCompleteLevel)
        .op("ValidateAnswer", &C::ValidateAnswer)
        .op("CoundownEnd", &C::CoundownEnd);
}

// ---- engine callbacks ----------------------------------------------------------------------------

template <class Self, class Kind, class Data>
void BubbleQuiz<Self, Kind, Data>::onEnabled() {
    // The subscription lasts exactly as long as the component is enabled, so a disabled quiz
    // neither counts nor narrates. The signal belongs to the whole kind, so pops of bubbles
    // outside `bubblePool_` arrive here too.
    Super::onEnabled();
    Kind::OnValidateAnswer->add(this, &BubbleQuiz::ValidateAnswer);
}

template <class Self, class Kind, class Data>
void BubbleQuiz<Self, Kind, Data>::onDisabled() {
    Super::onDisabled();
    Kind::OnValidateAnswer->remove(this, &BubbleQuiz::ValidateAnswer);
}

template <class Self, class Kind, class Data>
void BubbleQuiz<Self, Kind, Data>::update() {
    // Development shortcut: straight into the game, without lead-in or countdown.
    if (engine::Input::current().getKeyDown(engine::KeyCode::Q)) StartGame();
}

// A pause ends the game just as a timer that runs out does: both start the same end sequence,
// after the base class has done its part.
template <class Self, class Kind, class Data>
void BubbleQuiz<Self, Kind, Data>::OnPausedTimer() {
    Super::OnPausedTimer();
    startEnd();
}

template <class Self, class Kind, class Data>
void BubbleQuiz<Self, Kind, Data>::OnEndTimer() {
    Super::OnEndTimer();
    startEnd();
}

// ---- starting ------------------------------------------------------------------------------------

template <class Self, class Kind, class Data>
engine::Routine BubbleQuiz<Self, Kind, Data>::StartGameDelay() {
    co_await engine::waitSeconds(1.0);
    // Looked up after the wait, since the panel may have gone during that second.
    SettingsWindowsAnimation* window = bubbles::windowOn(countdownPanel);
    if (!window) {
        missing("no window on the countdown panel; the game does not start");
        co_return;
    }
    window->Open();
    // The countdown runs from the opening of the window. The music starts with it and is optional,
    // unlike the window, without which no game follows.
    this->invoke("CoundownEnd", static_cast<double>(countdown));
    if (engine::AudioSource* background = audioSourceBackground.get()) background->play();
}

template <class Self, class Kind, class Data>
void BubbleQuiz<Self, Kind, Data>::CoundownEnd() {
    SettingsWindowsAnimation* window = bubbles::windowOn(countdownPanel);
    if (!window) {
        missing("no window on the countdown panel to close; the game does not start");
        return;
    }
    window->Close();
    StartGame();
}

// The base class is started first, so a return further down leaves its game running but with no
// bubbles scheduled and `startGame` not raised.
template <class Self, class Kind, class Data>
void BubbleQuiz<Self, Kind, Data>::StartGame() {
    Super::StartGame();
    if (dataBubbles.size() == 1) currBubble_ = dataBubbles.front();
    if (!currBubble_) {
        missing("no current question set (the list must hold exactly one); no bubbles");
        return;
    }
    // A set without a clip starts silently. Only a set that has a clip needs the audio source, and
    // then a missing source stops the start.
    if (auto clip = currBubble_->audioClipAnswer) {
        engine::AudioSource* source = audioSourceBubbleOption.get();
        if (!source) {
            missing("no audio source for the question; no bubbles");
            return;
        }
        source->playOneShot(clip);
    }
    // Scheduled before the event, so a listener that clears the scene also cancels these launches;
    // in the other order they would be set up after its cancel.
    self().scheduleLaunches();
    startGame.raise();
}

// ---- launching -----------------------------------------------------------------------------------

template <class Self, class Kind, class Data>
void BubbleQuiz<Self, Kind, Data>::launchBubble(float yOffset) {
    using engine::SceneObject;
    using engine::Transform;
    // Checked step by step, so a launch that stops still made the draws before it; what the copy
    // needs is checked on the template, so no half-made bubble is left outside the pool.
    engine::Random& random = this->runtime().random();
    if (bubbleSpawnPoints.empty()) return missing("no spawn point; launch skipped");
    // The upper bound is the list size and the result is used directly as an index: three spawn
    // points need draws from 0 to 2.
    const int spawnIndex = random.range(0, static_cast<int>(bubbleSpawnPoints.size()));
    if (bubblesDestructionPoints.empty()) return missing("no destination; launch skipped");
    const int destinationIndex = random.range(0, static_cast<int>(bubblesDestructionPoints.size()));

    if (!currBubble_ || currBubble_->answerOptions.empty()) return missing("no question set with answers; launch skipped");
    const std::vector<Option>& options = currBubble_->answerOptions;
    const int answers = static_cast<int>(options.size());
    // In order, three answers give 0, 1, 2; the counter then stands at 3 and wraps to 0 here. The
    // wrap also covers a new question set with fewer answers than the counter has reached.
    if (isRandomAnswers) bubbleIndex_ = random.range(0, answers);
    if (bubbleIndex_ >= answers || bubbleIndex_ < 0) bubbleIndex_ = 0;
    const int index = bubbleIndex_;
    // Copied, so the picture and the right-or-wrong flag used after the instantiation do not
    // depend on `currBubble_` staying unchanged.
    const Option option = options.at(static_cast<std::size_t>(index));

    Transform* spawn = bubbleSpawnPoints.at(static_cast<std::size_t>(spawnIndex)).get();
    if (!spawn) return missing("a spawn point is gone; launch skipped");
    SceneObject* tmpl = bubbleTemplate.get();
    if (!tmpl || !tmpl->getComponent<Kind>())
        return missing((std::string("no bubble template with a ") + Kind::staticType().name + "; launch skipped").c_str());
    if (!bubbles::pictureOf(*tmpl)) return missing("the bubble template has no sprite renderer for its picture; launch skipped");
    // Not a reason to skip the launch: Launch stores a null destination, and the bubble then has
    // no path to move along.
    Transform* destination = bubblesDestructionPoints.at(static_cast<std::size_t>(destinationIndex)).get();

    // Only the place of creation is raised; Launch receives the spawn transform itself, without
    // the offset.
    const engine::Vec3 at = spawn->position() + engine::Vec3(0.0f, yOffset, 0.0f);
    // The quaternion has w = 1 first and means no rotation, so the template's own turn is not
    // taken over.
    SceneObject* obj = this->runtime().instantiate(*tmpl, at, engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (!obj) return missing("the bubble template could not be copied; launch skipped");
    obj->transform().setLocalScale(engine::Vec3(bubbleScale));
    Kind* bubble = obj->getComponent<Kind>();
    // Shows the copy, which may come from an inactive template, and draws its speed when
    // `randomSpeed` is set.
    bubble->Launch(spawn, destination);

    if (engine::SpriteRenderer* picture = bubbles::pictureOf(*obj)) picture->sprite = option.sprite;
    else engine::log::debug("Bubble quiz: the new bubble has no sprite renderer; no picture", this);

    // Both values are read at the pop: the type selects points and feedback, and the index leads
    // ValidateAnswer back to this option.
    bubble->typeObject = option.isCorrect ? Kind::TypeObject::GoodObject : Kind::TypeObject::BadObject;
    bubble->bubbleIndex = index;
    prunePool();
    bubblePool_.emplace_back(obj);
    // Reached only by a launch that succeeded, so in list order a skipped launch leaves its answer
    // for the next one.
    ++bubbleIndex_;
}

template <class Self, class Kind, class Data>
void BubbleQuiz<Self, Kind, Data>::prunePool() {
    // Popped and flown-out bubbles leave their entries behind; a long game would pile them up.
    if (bubblePool_.size() < pruneAt_) return;
    std::erase_if(bubblePool_, [](const engine::Ref<engine::SceneObject>& b) { return !b; });
    // Waiting for the pool to double keeps the sweeps rare when many bubbles live: 200 survivors
    // set the next sweep at 400 entries, 40 survivors leave it at 256.
    pruneAt_ = std::max(kPoolPruneSize, 2 * bubblePool_.size());
}

// ---- answers -------------------------------------------------------------------------------------

template <class Self, class Kind, class Data>
void BubbleQuiz<Self, Kind, Data>::ValidateAnswer(Kind* bubble) {
    // Narration, event listeners or Self's hooks may cause another pop while this one is being
    // handled; that inner call ends here.
    if (isAnswerBeingValidated_) return;
    isAnswerBeingValidated_ = true;
    // Cleared however the validation ends, so later pops still count.
    struct ClearFlag {
        bool& flag;
        ~ClearFlag() { flag = false; }
    } clear{isAnswerBeingValidated_};

    if (!bubble) return engine::log::debug("Bubble quiz: no bubble to validate", this);
    self().noteValidation(*bubble);
    // A wrong bubble needs nothing more from the quiz, as its penalty, sound and effect come from
    // its own pop routine.
    if (bubble->typeObject != Kind::TypeObject::GoodObject) return;
    // A designer-visible count: scene data may start it anywhere, so it stops at the top.
    if (correct_answers_count < std::numeric_limits<int>::max()) ++correct_answers_count;
    // The count has already gone up, so a right pop counts even when its option cannot be found.
    if (!currBubble_) return missing("no current question set to validate against");
    const std::vector<Option>& options = currBubble_->answerOptions;
    // A bubble launched under an earlier, longer set may still be flying: its index 4 has no match
    // in a set of three answers.
    if (bubble->bubbleIndex < 0 || bubble->bubbleIndex >= static_cast<int>(options.size()))
        return engine::log::debug("Bubble quiz: the bubble's answer index is outside the question's answers", this);
    const Option option = options.at(static_cast<std::size_t>(bubble->bubbleIndex));

    self().narrate(option, *bubble);
    if (engine::SceneObject* entry = option.spriteCheckList.get()) entry->setActive(true);
    // The mark lives for one second, so right pops in quick succession share the one already on
    // view.
    if (!this->runtime().findWithTag(kCheckTag)) ShowObject(checkTemplate);
}

template <class Self, class Kind, class Data>
void BubbleQuiz<Self, Kind, Data>::ShowObject(const engine::Ref<engine::SceneObject>& tmpl) {
    if (!tmpl) return engine::log::debug("Bubble quiz: no check template to show", this);
    engine::Camera* camera = engine::Camera::main();
    if (!camera) return engine::log::debug("Bubble quiz: no main camera to show the check mark in front of", this);
    engine::SceneObject* mark = this->runtime().instantiate(*tmpl);
    if (!mark) return;
    // Kept fixed in the user's view: the template's pose becomes relative to the camera.
    const engine::Vec3 local = mark->transform().localPosition();
    mark->transform().setParent(&camera->transform(), false);
    mark->transform().setLocalPosition(local);
    this->runtime().destroy(mark, 1.0);
}

// Shows the icons and nothing else; the count of right answers and the course of the game stay as
// they are.
template <class Self, class Kind, class Data>
void BubbleQuiz<Self, Kind, Data>::AutoCompleteLevel() {
    for (const engine::Ref<engine::Image>& icon : iconsList) {
        if (engine::Image* image = icon.get()) image->sceneObject().setActive(true);
        else engine::log::debug("Bubble quiz: an icon is gone", this);
    }
}

// ---- ending --------------------------------------------------------------------------------------

template <class Self, class Kind, class Data>
void BubbleQuiz<Self, Kind, Data>::StopGame() {
    // Silences the music and removes the bubbles without starting the end sequence, which is
    // EndGame's part.
    if (engine::AudioSource* background = audioSourceBackground.get()) background->stop();
    ClearTheBubblesFromTheScene();
}

template <class Self, class Kind, class Data>
void BubbleQuiz<Self, Kind, Data>::ClearTheBubblesFromTheScene() {
    // Comes before the test for an empty pool, because launches can be pending when no bubble has
    // been made yet.
    self().cancelLaunches();
    if (bubblePool_.empty()) return;
    // Entries of bubbles that popped or flew out are null by now and are passed over.
    for (const engine::Ref<engine::SceneObject>& bubble : bubblePool_)
        if (engine::SceneObject* o = bubble.get()) this->runtime().destroy(o);
    bubblePool_.clear();
}
