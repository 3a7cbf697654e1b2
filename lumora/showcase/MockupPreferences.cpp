/*
 * Applies the stored pose to a mock-up, or a neutral pose when none is stored.
 */
#include "showcase/MockupPreferences.hpp"

#include "engine/prefs.hpp"

namespace showcase {

void loadMockup(engine::Transform& mockup, const engine::Object* context) {
    engine::Preferences& prefs = engine::preferences();
    // The Y key stands for the whole set, because TransformManager::SaveTransformMockup writes all
    // four keys together. A new key must be written there too.
    if (!prefs.has(kPosY)) {
        mockup.setPosition(engine::Vec3(0.0f));
        mockup.setLocalScale(engine::Vec3(1.0f));
        return;
    }
    const engine::Vec3 position(prefs.getFloat(kPosX, 0.0f), prefs.getFloat(kPosY, 0.0f), prefs.getFloat(kPosZ, 0.0f));
    const float s = prefs.getFloat(kScale, 0.0f);
    mockup.setPosition(position);
    mockup.setLocalScale(engine::Vec3(s));
    engine::log::info("Loaded Position: " + engine::text::vec(position), context);
    engine::log::info("Loaded Scale: " + engine::text::vec(engine::Vec3(s)), context);
}

}  // namespace showcase
