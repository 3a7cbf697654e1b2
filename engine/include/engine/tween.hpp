#pragma once
// Tweens: properties driven over game time by easing curves, and the tween library's own
// delayed calls. Advanced at step 7 of the frame.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core.hpp"
#include "engine/math.hpp"
#include "engine/runtime.hpp"

namespace engine {

// The standard easing families. The numeric values are what scene data stores.
enum class Ease {
    Linear = 0,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

// Overshoot of the back curves.
inline constexpr float kBackOvershoot = 1.70158f;

// Eased progress for t in [0, 1] (t is clamped). 0 maps to 0 and 1 to 1 exactly; back and
// elastic curves leave [0, 1] in between.
float ease(Ease curve, float t);

enum class LoopType { Restart, Yoyo };

class Tweens;

// Names one tween (or delayed call) by id. The setters act on the tween while it exists and
// do nothing once it has ended or was killed, so a stale handle touches nothing.
class TweenHandle {
public:
    TweenHandle() = default;
    TweenHandle(std::uint64_t runtimeSerial, int id) : serial_(runtimeSerial), id_(id) {}

    int id() const { return id_; }
    operator int() const { return id_; }
    explicit operator bool() const { return id_ > 0; }

    TweenHandle& setEase(Ease curve);
    // Extra wait before the tween begins; its start value is read when the wait is over.
    TweenHandle& setDelay(float seconds);
    // loops: the number of cycles in all (each leg of a yoyo counts as one); negative means
    // without end, 0 counts as 1.
    TweenHandle& setLoops(int loops, LoopType type = LoopType::Restart);
    TweenHandle& onComplete(std::function<void()> fn);

private:
    std::uint64_t serial_ = 0;
    int id_ = 0;
};

// The tween service of a runtime (runtime.service<Tweens>()).
class Tweens : public Service {
public:
    explicit Tweens(Runtime& rt);
    ~Tweens() override;

    enum class Kind { Position, LocalPosition, Rotation, LocalRotation, LocalScale, Value, Colour, Call };

    TweenHandle moveLocal(Transform& t, Vec3 to, float duration);
    TweenHandle move(Transform& t, Vec3 to, float duration);
    TweenHandle rotateLocal(Transform& t, Vec3 eulerTo, float duration);
    TweenHandle rotate(Transform& t, Vec3 eulerTo, float duration);
    TweenHandle scaleLocal(Transform& t, Vec3 to, float duration);
    // A plain float from a known start; target ties it to an object (may be null).
    TweenHandle value(Object* target, float from, float to, float duration, std::function<void(float)> setter);
    // A colour whose start is read through getter at the first advance.
    TweenHandle color(Object* target, std::function<Color()> getter, std::function<void(const Color&)> setter,
                      Color to, float duration);
    // Calls fn once `seconds` of game time have passed; tied to target when given.
    TweenHandle delayedCall(float seconds, std::function<void()> fn, Object* target = nullptr);

    // Ends one tween or delayed call without its completion. Unknown or ended ids do nothing.
    void kill(int id);
    // Ends, without completions, every tween and delayed call tied to target. An object or its
    // transform stands for the object and all its components; another component only for itself.
    void killTweensOf(Object* target);
    // Is any tween (delayed calls aside) still running on target, matched as killTweensOf does?
    bool isTweening(Object* target) const;
    // Tweens and delayed calls not yet ended.
    int activeCount() const;

    void onTweenStep() override;

private:
    friend class TweenHandle;
    struct Record;

    struct Head;
    struct Chunk;
    struct IndexSlot;
    struct List;

    Head& headAt(std::uint32_t slot) const;
    Record& recordAt(std::uint32_t slot) const;
    std::ptrdiff_t position(int id) const;
    Record* find(int id) const;
    Record* newRecord();
    TweenHandle add(Record* r);
    TweenHandle transformTween(Kind kind, Transform& t, Vec3 to, float duration);
    void advance(Record& r, double now);
    void begin(Record& r);
    void apply(Record& r, float eased);
    void finish(Record& r);
    void compact();
    void release(std::uint32_t slot);
    void sweepSoon();
    void indexAdd(std::uint64_t key, std::uint32_t entry, int& pos, std::uint32_t& list);
    void indexRemove(std::uint32_t list, int pos);
    const std::uint32_t* indexFind(std::uint64_t key) const;
    void indexPlace(std::uint64_t key, std::uint32_t list);
    void indexErase(std::uint64_t key);
    const std::vector<std::uint32_t>* candidates(Object* target, std::uint64_t* key) const;

    // Records by slot, in chunks that never move; swept slots are reused through free_.
    std::vector<std::unique_ptr<Chunk>> chunks_;
    std::uint32_t slots_ = 0;  // slots handed out so far
    std::vector<std::uint32_t> free_;
    std::vector<std::uint32_t> releasing_;  // swept slots whose callbacks are let go of last
    std::vector<std::uint32_t> records_;    // slots in creation order
    std::vector<int> ids_;  // the records' ids, in the same order
    // Slots by the instance id of their target's object and of the target itself (when that is
    // not the object): an open-addressed table of ids to lists.
    std::vector<IndexSlot> index_;
    std::size_t indexCount_ = 0;
    std::vector<List> lists_;
    std::vector<std::uint32_t> freeLists_;
    std::size_t killedSinceSweep_ = 0;
    int nextId_ = 0;
    bool advancing_ = false;
    bool sweeping_ = false;
};

// Shortcuts on the current runtime's tween service.
namespace tween {
TweenHandle moveLocal(Transform& t, Vec3 to, float duration);
TweenHandle move(Transform& t, Vec3 to, float duration);
TweenHandle rotateLocal(Transform& t, Vec3 eulerTo, float duration);
TweenHandle rotate(Transform& t, Vec3 eulerTo, float duration);
TweenHandle scaleLocal(Transform& t, Vec3 to, float duration);
TweenHandle value(Object* target, float from, float to, float duration, std::function<void(float)> setter);
TweenHandle color(Object* target, std::function<Color()> getter, std::function<void(const Color&)> setter,
                  Color to, float duration);
TweenHandle delayedCall(float seconds, std::function<void()> fn, Object* target = nullptr);
void kill(int id);
void killTweensOf(Object* target);
bool isTweening(Object* target);
}  // namespace tween

}  // namespace engine
