#pragma once
// The exposure fade: darkens and brightens the whole view through the post-exposure of a global
// volume's colour adjustment. A persistent singleton; at its start it plays one dip.
#include "engine/engine.hpp"
#include "engine/render.hpp"

class PostExposureAdjuster : public engine::Behaviour {
    ENGINE_COMPONENT(PostExposureAdjuster, engine::Behaviour)
public:
    static PostExposureAdjuster* Instance() { return instance_.get().get(); }

    engine::Ref<engine::Volume> globalVolume;

private:
    // Found at start; always reached through the volume, so a volume that went away is noticed.
    engine::ColorAdjustments* colorAdjustments = nullptr;

public:
    float minExposure = 0.0f;    // the normal view, in exposure stops
    float maxExposure = -10.0f;  // the dark view
    float adjustmentDuration = 2.0f;

    void FadeIn();   // to the dark view, with the defaults
    void FadeOut();  // back to the normal view
    void AdjustPostExposure();  // one dip: dark, then back

    // The post-exposure being shown; NaN without a volume override.
    float postExposure() const;

protected:
    void awake() override;
    void start() override;

private:
    static engine::Static<engine::Ref<PostExposureAdjuster>> instance_;

    engine::Routine AdjustPostExposureIn();
    engine::Routine AdjustPostExposureOut();
    engine::Routine AdjustPostExposureOnce();
    engine::Routine AdjustExposure(float startExposure, float targetExposure);
    engine::ColorAdjustments* adjustments() const;
    bool ready(const char* what);
};
