#include "bubbles/BasicBubbleMechanicsController.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/input.hpp"
#include "engine/render.hpp"
#include "shell/SettingsWindowsAnimation.hpp"

using engine::Ref;
using engine::SceneObject;
using engine::Transform;
using Lumora::TimerScore::ScoreManager;

namespace {

// The wave count saturates at the ends of the 32-bit range; NaN and infinities give no count.
std::optional<std::int32_t> waveCount(float q) {
    if (!std::isfinite(q)) return std::nullopt;
    const double n = std::ceil(static_cast<double>(q));
    if (n >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (n <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(n);
}

// The bubble's picture: the first sprite renderer on the object or, failing that, among its
// descendants, as they are once the object is shown (a template may rest inactive).
engine::SpriteRenderer* pictureOf(const SceneObject& obj) {
    if (auto* renderer = obj.getComponent<engine::SpriteRenderer>()) return renderer;
    for (const Transform* child : obj.transform().children()) {
        if (!child->sceneObject().activeSelf()) continue;
        if (auto* renderer = pictureOf(child->sceneObject())) return renderer;
    }
    return nullptr;
}

SettingsWindowsAnimation* windowOn(const Ref<SceneObject>& panel) {
    SceneObject* o = panel.get();
    return o ? o->getComponent<SettingsWindowsAnimation>() : nullptr;
}

}  // namespace

void BasicBubbleMechanicsController::describe(engine::TypeBuilder<BasicBubbleMechanicsController>& b) {
    using C = BasicBubbleMechanicsController;
    describeManager(b);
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

void BasicBubbleMechanicsController::missing(const char* what) const {
    engine::log::error(std::string("Bubble quiz: ") + what, this);
}

// ---- engine callbacks ----------------------------------------------------------------------------

void BasicBubbleMechanicsController::onEnabled() {
    Super::onEnabled();
    Bubble::OnValidateAnswer->add(this, &BasicBubbleMechanicsController::ValidateAnswer);
}

void BasicBubbleMechanicsController::onDisabled() {
    Super::onDisabled();
    Bubble::OnValidateAnswer->remove(this, &BasicBubbleMechanicsController::ValidateAnswer);
}

void BasicBubbleMechanicsController::update() {
    // Development shortcut: straight into the game, without lead-in or countdown.
    auto* input = runtime().findService<engine::Input>();
    if (input && input->getKeyDown(engine::KeyCode::Q)) StartGame();
}

void BasicBubbleMechanicsController::OnPausedTimer() {
    Super::OnPausedTimer();
    startRoutine(EndGameSequence(), "EndGameSequence");
}

void BasicBubbleMechanicsController::OnEndTimer() {
    Super::OnEndTimer();
    startRoutine(EndGameSequence(), "EndGameSequence");
}

// ---- starting ------------------------------------------------------------------------------------

void BasicBubbleMechanicsController::StartMechanic() { startRoutine(StartGameDelay(), "StartGameDelay"); }

engine::Routine BasicBubbleMechanicsController::StartGameDelay() {
    co_await engine::waitSeconds(1.0);
    SettingsWindowsAnimation* window = windowOn(countdownPanel);
    if (!window) {
        missing("no window on the countdown panel; the game does not start");
        co_return;
    }
    window->Open();
    invoke("CoundownEnd", static_cast<double>(countdown));
    if (engine::AudioSource* background = audioSourceBackground.get()) background->play();
}

void BasicBubbleMechanicsController::CoundownEnd() {
    SettingsWindowsAnimation* window = windowOn(countdownPanel);
    if (!window) {
        missing("no window on the countdown panel to close; the game does not start");
        return;
    }
    window->Close();
    StartGame();
}

void BasicBubbleMechanicsController::StartGame() {
    Super::StartGame();
    if (dataBubbles.size() == 1) currBubble_ = dataBubbles.front();
    if (!currBubble_) {
        missing("no current question set (the list must hold exactly one); no bubbles");
        return;
    }
    if (auto clip = currBubble_->audioClipAnswer) {
        engine::AudioSource* source = audioSourceBubbleOption.get();
        if (!source) {
            missing("no audio source for the question; no bubbles");
            return;
        }
        source->playOneShot(clip);
    }
    LaunchBubblesFromAllSpawnPoints();
    startGame.raise();
}

// ---- launching -----------------------------------------------------------------------------------

void BasicBubbleMechanicsController::LaunchBubblesFromAllSpawnPoints() {
    const float spawnCount = static_cast<float>(bubbleSpawnPoints.size());
    const std::optional<std::int32_t> n = waveCount(spawnCount / creationDelay);
    if (!n) {
        engine::log::debug("Bubble quiz: no wave (the wave count is not a number)", this);
        return;
    }
    // A tiny delay would otherwise start billions of routines at once; no game lasts this long.
    std::int32_t waves = *n;
    if (waves > kMaxWaves) {
        engine::log::warning("Bubble quiz: wave count " + std::to_string(waves) + " capped at " +
                                 std::to_string(kMaxWaves),
                             this);
        waves = kMaxWaves;
    }
    for (std::int64_t k = 0; k <= waves; ++k) {
        const float base = startAfter + kWaveSpacing * static_cast<float>(k);
        for (const LaunchSlot& slot : kWaveLaunches)
            startRoutine(CallWithOffset(base + slot.offset, slot.height), "CallWithOffset");
    }
}

engine::Routine BasicBubbleMechanicsController::CallWithOffset(float delay, float yOffset) {
    engine::log::info(engine::text::general(delay), this);
    co_await engine::waitSeconds(static_cast<double>(delay));
    LaunchBubblesWithOffset(yOffset);
}

void BasicBubbleMechanicsController::LaunchBubblesWithOffset(float yOffset) {
    // Checked step by step, so a launch that stops still made the draws before it; what the copy
    // needs is checked on the template, so no half-made bubble is left outside the pool.
    engine::Random& random = runtime().random();
    if (bubbleSpawnPoints.empty()) return missing("no spawn point; launch skipped");
    const int spawnIndex = random.range(0, static_cast<int>(bubbleSpawnPoints.size()));
    if (bubblesDestructionPoints.empty()) return missing("no destination; launch skipped");
    const int destinationIndex = random.range(0, static_cast<int>(bubblesDestructionPoints.size()));

    if (!currBubble_ || currBubble_->answerOptions.empty()) return missing("no question set with answers; launch skipped");
    const std::vector<BubbleOption>& options = currBubble_->answerOptions;
    const int answers = static_cast<int>(options.size());
    if (isRandomAnswers) bubbleIndex_ = random.range(0, answers);
    if (bubbleIndex_ >= answers || bubbleIndex_ < 0) bubbleIndex_ = 0;
    const int index = bubbleIndex_;
    const BubbleOption option = options.at(static_cast<std::size_t>(index));

    Transform* spawn = bubbleSpawnPoints.at(static_cast<std::size_t>(spawnIndex)).get();
    if (!spawn) return missing("a spawn point is gone; launch skipped");
    SceneObject* tmpl = bubbleTemplate.get();
    if (!tmpl || !tmpl->getComponent<Bubble>()) return missing("no bubble template with a Bubble; launch skipped");
    if (!pictureOf(*tmpl)) return missing("the bubble template has no sprite renderer for its picture; launch skipped");
    Transform* destination = bubblesDestructionPoints.at(static_cast<std::size_t>(destinationIndex)).get();

    const engine::Vec3 at = spawn->position() + engine::Vec3(0.0f, yOffset, 0.0f);
    SceneObject* obj = runtime().instantiate(*tmpl, at, engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (!obj) return missing("the bubble template could not be copied; launch skipped");
    obj->transform().setLocalScale(engine::Vec3(bubbleScale));
    Bubble* bubble = obj->getComponent<Bubble>();
    bubble->Launch(spawn, destination);

    if (engine::SpriteRenderer* picture = pictureOf(*obj)) picture->sprite = option.sprite;
    else engine::log::debug("Bubble quiz: the new bubble has no sprite renderer; no picture", this);

    bubble->typeObject = option.isCorrect ? Bubble::TypeObject::GoodObject : Bubble::TypeObject::BadObject;
    bubble->bubbleIndex = index;
    bubblePool_.emplace_back(obj);
    ++bubbleIndex_;
}

// ---- answers -------------------------------------------------------------------------------------

void BasicBubbleMechanicsController::ValidateAnswer(Bubble* bubble) {
    if (isAnswerBeingValidated_) return;
    isAnswerBeingValidated_ = true;
    // Cleared however the validation ends, so later pops still count.
    struct ClearFlag {
        bool& flag;
        ~ClearFlag() { flag = false; }
    } clear{isAnswerBeingValidated_};

    if (!bubble) return engine::log::debug("Bubble quiz: no bubble to validate", this);
    if (bubble->typeObject != Bubble::TypeObject::GoodObject) return;
    ++correct_answers_count;
    if (!currBubble_) return missing("no current question set to validate against");
    const std::vector<BubbleOption>& options = currBubble_->answerOptions;
    if (bubble->bubbleIndex < 0 || bubble->bubbleIndex >= static_cast<int>(options.size()))
        return engine::log::debug("Bubble quiz: the bubble's answer index is outside the question's answers", this);
    const BubbleOption option = options.at(static_cast<std::size_t>(bubble->bubbleIndex));

    if (option.audioClipbubbleOption) startRoutine(PlayAudioAndWait(option.audioClipbubbleOption), "PlayAudioAndWait");
    if (SceneObject* entry = option.spriteCheckList.get()) entry->setActive(true);
    if (!runtime().findWithTag(kCheckTag)) ShowObject(checkTemplate);
}

engine::Routine BasicBubbleMechanicsController::PlayAudioAndWait(engine::Asset<engine::AudioClip> clip) {
    co_await engine::waitSeconds(0.5);
    engine::AudioSource* source = audioSourceBubbleOption.get();
    if (!source) {
        missing("no audio source for the answer's narration");
        co_return;
    }
    source->playOneShot(clip);
    co_await engine::waitSeconds(static_cast<double>(clip->length));
}

void BasicBubbleMechanicsController::ShowObject(const Ref<SceneObject>& tmpl) {
    if (!tmpl) return engine::log::debug("Bubble quiz: no check template to show", this);
    engine::Camera* camera = engine::Camera::main();
    if (!camera) return engine::log::debug("Bubble quiz: no main camera to show the check mark in front of", this);
    SceneObject* mark = runtime().instantiate(*tmpl);
    if (!mark) return;
    // Kept fixed in the user's view: the template's pose becomes relative to the camera.
    const engine::Vec3 local = mark->transform().localPosition();
    mark->transform().setParent(&camera->transform(), false);
    mark->transform().setLocalPosition(local);
    runtime().destroy(mark, 1.0);
}

void BasicBubbleMechanicsController::AutoCompleteLevel() {
    for (const Ref<engine::Image>& icon : iconsList) {
        if (engine::Image* image = icon.get()) image->sceneObject().setActive(true);
        else engine::log::debug("Bubble quiz: an icon is gone", this);
    }
}

// ---- ending --------------------------------------------------------------------------------------

void BasicBubbleMechanicsController::EndGame() { startRoutine(EndGameSequence(), "EndGameSequence"); }

engine::Routine BasicBubbleMechanicsController::EndGameSequence() {
    co_await engine::waitSeconds(1.0);
    StopGame();
    co_await engine::waitSeconds(3.0);
    endGame.raise();
    co_await engine::waitSeconds(1.5);
    ScoreManager* keeper = ScoreManager::instance.get().get();
    if (!TextScore) {
        missing("no score label; the end sequence stops");
        co_return;
    }
    if (!keeper) {
        engine::log::debug("Bubble quiz: no score keeper; the end sequence stops", this);
        co_return;
    }
    TextScore->text = keeper->GetScoreString();
    co_await engine::waitSeconds(4.0);
    co_await engine::waitSeconds(1.5);
    if (!EndPanel) {
        missing("no end panel; the end sequence stops");
        co_return;
    }
    if (SettingsWindowsAnimation* window = windowOn(EndPanel)) window->Open();
    // Launches, answer clips and any other end sequence end here.
    stopAllRoutines();
}

void BasicBubbleMechanicsController::StopGame() {
    if (engine::AudioSource* background = audioSourceBackground.get()) background->stop();
    ClearTheBubblesFromTheScene();
}

void BasicBubbleMechanicsController::ClearTheBubblesFromTheScene() {
    stopRoutines("CallWithOffset");
    if (bubblePool_.empty()) return;
    for (const Ref<SceneObject>& bubble : bubblePool_)
        if (SceneObject* o = bubble.get()) runtime().destroy(o);
    bubblePool_.clear();
}
