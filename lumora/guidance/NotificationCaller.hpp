/*
 * Holds the references, timings and operations for a pair of message panels that are driven in
 * parallel, one set of fields and methods for each. The Close, Desactive and SetTittleMessage
 * calls act immediately, while the Show, SetPosition and ActivateTargetObject calls hand over to
 * private routines that wait for the delays below. The combined CloseAndShow calls chain the two
 * kinds.
 */
#pragma once
// The two world-space message panels (a title panel and a normal panel): each opens and closes
// through its animator with a sound, hides its option objects when it closes, and glides toward
// a focus point that designers can move.
#include <string>
#include <vector>

#include "blocks/LookAwayDetector.hpp"
#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/ui.hpp"

class NotificationCaller : public engine::Behaviour {
    ENGINE_COMPONENT(NotificationCaller, engine::Behaviour)
public:
    engine::Ref<engine::Animator> animatorPanelNormal;
    engine::Ref<engine::Animator> animatorPanelTitle;
    // Objects sent away when the title panel closes; entries may be empty and are then skipped.
    std::vector<engine::Ref<engine::SceneObject>> targetOptionsTittle;
    std::vector<engine::Ref<engine::SceneObject>> targetOptionsNormal;
    // Receives the text of ShowTitleText(), while messageTittle below is set separately through
    // SetTittleMessage().
    engine::Ref<engine::Text> titleText;
    engine::Ref<engine::Text> messageTittle;
    engine::Ref<engine::Text> messageNormal;
    engine::Asset<engine::AudioClip> audioClipOpen;
    engine::Asset<engine::AudioClip> audioClipClose;
    // Where each panel is heading, not where it is. start() overwrites both, and an empty one
    // holds its panel still.
    engine::Ref<engine::Transform> focusCurrentTittle;
    engine::Ref<engine::Transform> focusCurrentNormal;

    // State names passed to the panel animators, so both animators need states with exactly these
    // names.
    static constexpr const char* open = "Open";
    static constexpr const char* close = "Close";
    static constexpr double kGlideStart = 1.0;
    static constexpr double kGlidePeriod = 0.01;
    // Applied per tick rather than scaled by elapsed time, so changing kGlidePeriod also changes
    // the glide speed.
    static constexpr float kGlideFraction = 0.1f;
    static constexpr float kAtFocus = 9.9999994e-11f;  // 0.00001 squared, in single precision
    static constexpr double kOpenDelay = 1.0;
    static constexpr double kFocusDelay = 1.0;
    // Longer than kOpenDelay, so that an object requested along with a message shows up after its
    // panel.
    static constexpr double kActivateDelay = 2.0;

    void CloseTitle();
    void CloseNormal();
    void CloseAndShowTextTitle(std::string message);
    void CloseAndShowMessageNormal(std::string message);
    void SetPositionTittlePanel(engine::Transform* target);
    void SetPositionNormalPanel(engine::Transform* target);
    void SetTittleMessage(std::string message);
    void ActivateTargetObject(engine::SceneObject* targetObject);
    void PlayCustomClip(engine::Asset<engine::AudioClip> clip);

    void ShowTitleText(std::string message);
    void ShowMessageNormal(std::string message);
    void DesactiveUIOptionsTittle();
    void DesactiveUIOptionsNormal();
    void UpdatePositionPanels();

    // May be null: start() finds no sensor when neither this object nor its children carry one.
    LookAwayDetector* sensor() const { return lookAwayDetector.get(); }

protected:
    void start() override;
    void onDisabled() override;

private:
    void hideOptions(const std::vector<engine::Ref<engine::SceneObject>>& options);
    void playState(const engine::Ref<engine::Animator>& animator, const char* state);
    void playSound(const engine::Asset<engine::AudioClip>& clip);
    void setSensor(bool enabled);
    engine::Routine DelayOpenTitle(std::string message);
    engine::Routine DelayOpenNormal(std::string message);
    engine::Routine DelayTeleportTittle(engine::Ref<engine::Transform> focus);
    engine::Routine DelayTeleportNormal(engine::Ref<engine::Transform> focus);
    engine::Routine DelayActivateObject(engine::Ref<engine::SceneObject> obj);

    engine::Ref<engine::AudioSource> audioSource;
    engine::Ref<LookAwayDetector> lookAwayDetector;
};
