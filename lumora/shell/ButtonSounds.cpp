/*
 * Plays a shared hover or click clip when the pointer enters or clicks an element. The elements
 * hold no audio of their own: their handlers look up the manager through a static reference, and
 * the manager plays the clip through the audio source on its own object. A missing manager or
 * source costs the sound and leaves a debug message.
 */
#include "shell/ButtonSounds.hpp"

#include <string>

engine::Static<engine::Ref<ButtonSoundsManager>> ButtonSoundsManager::Instance;

void ButtonSoundsManager::describe(engine::TypeBuilder<ButtonSoundsManager>& b) {
    using M = ButtonSoundsManager;
    b.field("hoverSound", &M::hoverSound)
        .field("clickSound", &M::clickSound)
        .field("audioSource", &M::audioSource)
        .op("PlayHoverSound", &M::PlayHoverSound)
        .op("PlayClickSound", &M::PlayClickSound);
}

void ButtonSoundsManager::awake() {
    audioSource = engine::Ref<engine::AudioSource>(sceneObject().getComponent<engine::AudioSource>());
    // Elements read this slot at each pointer event, so a replacement manager takes effect at the
    // next hover or click without rewiring them.
    Instance = engine::Ref<ButtonSoundsManager>(this);
}

void ButtonSoundsManager::PlayHoverSound() { playOnce(hoverSound, "hover"); }

void ButtonSoundsManager::PlayClickSound() { playOnce(clickSound, "click"); }

void ButtonSoundsManager::playOnce(const engine::Asset<engine::AudioClip>& clip, const char* what) {
    engine::AudioSource* source = audioSource.get();
    if (!source)
        return engine::log::debug(std::string("ButtonSoundsManager: no audio source; ") + what + " sound skipped", this);
    source->playOneShot(clip);
}

void ButtonSounds::describe(engine::TypeBuilder<ButtonSounds>&) {}

namespace {
ButtonSoundsManager* manager(const ButtonSounds& element) {
    ButtonSoundsManager* m = ButtonSoundsManager::Instance.get().get();
    if (!m) engine::log::debug("ButtonSounds: no button sound manager; no sound", &element);
    return m;
}
}  // namespace

void ButtonSounds::onPointerEnter(const engine::PointerEventData&) {
    if (ButtonSoundsManager* m = manager(*this)) m->PlayHoverSound();
}

void ButtonSounds::onPointerClick(const engine::PointerEventData&) {
    if (ButtonSoundsManager* m = manager(*this)) m->PlayClickSound();
}
