#include "engine/tween.hpp"

#include <algorithm>
#include <cmath>

#include "engine/events.hpp"

namespace engine {

namespace {
constexpr double kDueEpsilon = 1e-6;
constexpr float kPi = 3.14159265358979323846f;

float bounceOut(float t) {
    constexpr float n1 = 7.5625f;
    constexpr float d1 = 2.75f;
    if (t < 1.0f / d1) return n1 * t * t;
    if (t < 2.0f / d1) {
        t -= 1.5f / d1;
        return n1 * t * t + 0.75f;
    }
    if (t < 2.5f / d1) {
        t -= 2.25f / d1;
        return n1 * t * t + 0.9375f;
    }
    t -= 2.625f / d1;
    return n1 * t * t + 0.984375f;
}

// In, out and in-out forms of t^n.
float powIn(float t, int n) { return std::pow(t, static_cast<float>(n)); }
float powOut(float t, int n) { return 1.0f - std::pow(1.0f - t, static_cast<float>(n)); }
float powInOut(float t, int n) {
    return t < 0.5f ? std::pow(2.0f, static_cast<float>(n - 1)) * std::pow(t, static_cast<float>(n))
                    : 1.0f - std::pow(-2.0f * t + 2.0f, static_cast<float>(n)) / 2.0f;
}

// Exact at both ends, so a tween that ends lands on its target and not one ulp beside it.
template <class V>
V endsExact(const V& a, const V& b, float e) {
    if (e == 0.0f) return a;
    if (e == 1.0f) return b;
    return a + (b - a) * e;
}
Color endsExact(const Color& a, const Color& b, float e) {
    if (e == 0.0f) return a;
    if (e == 1.0f) return b;
    return Color::lerpUnclamped(a, b, e);
}

const SceneObject* ownerOf(Object* target) {
    if (!target) return nullptr;
    if (auto* o = dynamic_cast<SceneObject*>(target)) return o;
    if (auto* c = dynamic_cast<Component*>(target)) return &c->sceneObject();
    return nullptr;
}
}  // namespace

float ease(Ease curve, float t) {
    if (!(t > 0.0f)) return 0.0f;  // also NaN
    if (t >= 1.0f) return 1.0f;
    constexpr float c1 = kBackOvershoot;
    constexpr float c2 = c1 * 1.525f;
    constexpr float c3 = c1 + 1.0f;
    constexpr float c4 = (2.0f * kPi) / 3.0f;
    constexpr float c5 = (2.0f * kPi) / 4.5f;
    switch (curve) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1.0f - std::cos(t * kPi / 2.0f);
        case Ease::OutSine: return std::sin(t * kPi / 2.0f);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1.0f) / 2.0f;
        case Ease::InQuad: return powIn(t, 2);
        case Ease::OutQuad: return powOut(t, 2);
        case Ease::InOutQuad: return powInOut(t, 2);
        case Ease::InCubic: return powIn(t, 3);
        case Ease::OutCubic: return powOut(t, 3);
        case Ease::InOutCubic: return powInOut(t, 3);
        case Ease::InQuart: return powIn(t, 4);
        case Ease::OutQuart: return powOut(t, 4);
        case Ease::InOutQuart: return powInOut(t, 4);
        case Ease::InQuint: return powIn(t, 5);
        case Ease::OutQuint: return powOut(t, 5);
        case Ease::InOutQuint: return powInOut(t, 5);
        case Ease::InExpo: return std::pow(2.0f, 10.0f * t - 10.0f);
        case Ease::OutExpo: return 1.0f - std::pow(2.0f, -10.0f * t);
        case Ease::InOutExpo:
            return t < 0.5f ? std::pow(2.0f, 20.0f * t - 10.0f) / 2.0f
                            : (2.0f - std::pow(2.0f, -20.0f * t + 10.0f)) / 2.0f;
        case Ease::InCirc: return 1.0f - std::sqrt(1.0f - t * t);
        case Ease::OutCirc: return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
        case Ease::InOutCirc:
            return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) / 2.0f
                            : (std::sqrt(1.0f - (-2.0f * t + 2.0f) * (-2.0f * t + 2.0f)) + 1.0f) / 2.0f;
        case Ease::InBack: return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack: {
            float u = t - 1.0f;
            return 1.0f + c3 * u * u * u + c1 * u * u;
        }
        case Ease::InOutBack: {
            if (t < 0.5f) {
                float u = 2.0f * t;
                return (u * u * ((c2 + 1.0f) * u - c2)) / 2.0f;
            }
            float u = 2.0f * t - 2.0f;
            return (u * u * ((c2 + 1.0f) * u + c2) + 2.0f) / 2.0f;
        }
        case Ease::InElastic:
            return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((t * 10.0f - 10.75f) * c4);
        case Ease::OutElastic:
            return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * c4) + 1.0f;
        case Ease::InOutElastic:
            return t < 0.5f ? -(std::pow(2.0f, 20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * c5)) / 2.0f
                            : (std::pow(2.0f, -20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * c5)) / 2.0f +
                                  1.0f;
        case Ease::InBounce: return 1.0f - bounceOut(1.0f - t);
        case Ease::OutBounce: return bounceOut(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1.0f - bounceOut(1.0f - 2.0f * t)) / 2.0f : (1.0f + bounceOut(2.0f * t - 1.0f)) / 2.0f;
    }
    return t;
}

// ---- records -------------------------------------------------------------------------------------

struct Tweens::Record {
    int id = 0;
    Kind kind = Kind::Value;
    bool hasTarget = false;
    Ref<Object> target;
    Object* key = nullptr;               // the target as given, for matching
    const SceneObject* owner = nullptr;  // the target's object
    Transform* transform = nullptr;      // transform tweens; valid while target lives
    int ownerPos = -1, keyPos = -1;      // places in the index lists of owner and key

    Vec3 vFrom{0.0f}, vTo{0.0f};
    Quat qFrom{1.0f, 0.0f, 0.0f, 0.0f}, qTo{1.0f, 0.0f, 0.0f, 0.0f};
    float fFrom = 0.0f, fTo = 0.0f;
    Color cFrom, cTo;
    std::function<void(float)> setFloat;
    std::function<Color()> getColor;
    std::function<void(const Color&)> setColor;
    std::function<void()> action;    // a delayed call's work
    std::function<void()> complete;

    float duration = 0.0f;
    float delay = 0.0f;
    Ease curve = Ease::Linear;
    int loops = 1;
    LoopType loopType = LoopType::Restart;

    double created = 0.0;
    std::int64_t createdFrame = 0;
    bool begun = false;
    bool ended = false;
    bool killed = false;  // ended by kill: its completion never runs

    double startsAt() const { return created + static_cast<double>(delay); }
    bool targetGone() const { return hasTarget && !target; }
};

Tweens::Tweens(Runtime& rt) : Service(rt, Slot::Tweens) {}
Tweens::~Tweens() = default;

// Ids grow with creation and records keep creation order, so ids_ is sorted.
Tweens::Record* Tweens::find(int id) const {
    auto it = std::lower_bound(ids_.begin(), ids_.end(), id);
    if (it == ids_.end() || *it != id) return nullptr;
    return records_[static_cast<std::size_t>(it - ids_.begin())].get();
}

TweenHandle Tweens::add(std::unique_ptr<Record> r) {
    r->id = ++nextId_;
    r->created = rt_.time();
    r->createdFrame = rt_.frameCount();
    if (r->hasTarget) r->owner = ownerOf(r->key);
    Record* raw = r.get();
    records_.push_back(std::move(r));
    ids_.push_back(raw->id);
    if (raw->hasTarget) {
        if (raw->owner) indexAdd(raw->owner, raw, raw->ownerPos);
        // A transform is looked up through its object, so it needs no list of its own.
        if (static_cast<const void*>(raw->key) != raw->owner && !dynamic_cast<Transform*>(raw->key))
            indexAdd(raw->key, raw, raw->keyPos);
    }
    return TweenHandle(rt_.serial(), raw->id);
}

TweenHandle Tweens::transformTween(Kind kind, Transform& t, Vec3 to, float duration) {
    auto r = std::make_unique<Record>();
    r->kind = kind;
    r->hasTarget = true;
    r->target = Ref<Object>(static_cast<Object*>(&t));
    r->key = &t;
    r->transform = &t;
    r->vTo = to;
    if (kind == Kind::Rotation || kind == Kind::LocalRotation) r->qTo = math::fromEuler(to);
    r->duration = duration;
    return add(std::move(r));
}

TweenHandle Tweens::moveLocal(Transform& t, Vec3 to, float duration) {
    return transformTween(Kind::LocalPosition, t, to, duration);
}
TweenHandle Tweens::move(Transform& t, Vec3 to, float duration) {
    return transformTween(Kind::Position, t, to, duration);
}
TweenHandle Tweens::rotateLocal(Transform& t, Vec3 eulerTo, float duration) {
    return transformTween(Kind::LocalRotation, t, eulerTo, duration);
}
TweenHandle Tweens::rotate(Transform& t, Vec3 eulerTo, float duration) {
    return transformTween(Kind::Rotation, t, eulerTo, duration);
}
TweenHandle Tweens::scaleLocal(Transform& t, Vec3 to, float duration) {
    return transformTween(Kind::LocalScale, t, to, duration);
}

TweenHandle Tweens::value(Object* target, float from, float to, float duration, std::function<void(float)> setter) {
    auto r = std::make_unique<Record>();
    r->kind = Kind::Value;
    r->hasTarget = target != nullptr;
    r->target = Ref<Object>(target);
    r->key = target;
    r->fFrom = from;
    r->fTo = to;
    r->setFloat = std::move(setter);
    r->duration = duration;
    return add(std::move(r));
}

TweenHandle Tweens::color(Object* target, std::function<Color()> getter, std::function<void(const Color&)> setter,
                          Color to, float duration) {
    auto r = std::make_unique<Record>();
    r->kind = Kind::Colour;
    r->hasTarget = target != nullptr;
    r->target = Ref<Object>(target);
    r->key = target;
    r->getColor = std::move(getter);
    r->setColor = std::move(setter);
    r->cTo = to;
    r->duration = duration;
    return add(std::move(r));
}

TweenHandle Tweens::delayedCall(float seconds, std::function<void()> fn, Object* target) {
    auto r = std::make_unique<Record>();
    r->kind = Kind::Call;
    r->hasTarget = target != nullptr;
    r->target = Ref<Object>(target);
    r->key = target;
    r->action = std::move(fn);
    r->duration = std::isnan(seconds) ? 0.0f : seconds;  // a NaN due time would never come
    return add(std::move(r));
}

bool Tweens::matches(const Record& r, Object* target) const {
    if (!target || !r.hasTarget || r.targetGone()) return false;
    if (auto* o = dynamic_cast<SceneObject*>(target)) return r.owner == o;
    if (auto* t = dynamic_cast<Transform*>(target)) return r.owner == &t->sceneObject();
    return r.key == target;
}

void Tweens::indexAdd(const void* key, Record* r, int& pos) {
    auto& list = index_[key];
    pos = static_cast<int>(list.size());
    list.push_back(r);
}

void Tweens::indexRemove(const void* key, int pos) {
    auto it = index_.find(key);
    if (it == index_.end() || pos < 0 || pos >= static_cast<int>(it->second.size())) return;
    auto& list = it->second;
    Record* last = list.back();
    list[static_cast<std::size_t>(pos)] = last;
    (last->owner == key ? last->ownerPos : last->keyPos) = pos;
    list.pop_back();
    if (list.empty()) index_.erase(it);
}

// The records that may match target: those of its object for an object or a transform, those
// made on it for anything else.
const void* Tweens::candidateKey(Object* target) {
    if (auto* t = dynamic_cast<Transform*>(target)) return &t->sceneObject();
    return target;
}

const std::vector<Tweens::Record*>* Tweens::candidates(Object* target) const {
    auto it = index_.find(candidateKey(target));
    return it == index_.end() ? nullptr : &it->second;
}

void Tweens::kill(int id) {
    Record* r = find(id);
    if (!r || r->killed) return;
    r->killed = true;  // also from inside its own callbacks, where it may already count as ended
    r->ended = true;
    sweepSoon();
}

void Tweens::killTweensOf(Object* target) {
    if (!target) return;
    const auto* list = candidates(target);
    if (!list) return;
    bool allKilled = true;
    for (Record* r : *list) {
        if (!r->killed && matches(*r, target)) {
            r->ended = true;
            r->killed = true;
        }
        allKilled = allKilled && r->killed;
    }
    // A list of only killed records is dropped now, while its records are at hand, rather than
    // one lookup per record at the sweep. Killed records are never looked up by target again.
    if (allKilled) {
        const void* key = candidateKey(target);
        for (Record* r : *list) (r->owner == key ? r->ownerPos : r->keyPos) = -1;
        index_.erase(key);
    }
    sweepSoon();
}

// Ended records leave at the end of step 7, or earlier once they are many, so that killing n
// tweens costs O(n).
void Tweens::sweepSoon() {
    if (!advancing_ && ++killedSinceSweep_ > records_.size() / 2 + 64) compact();
}

bool Tweens::isTweening(Object* target) const {
    if (!target) return false;
    if (const auto* list = candidates(target))
        for (Record* r : *list)
            if (!r->ended && r->kind != Kind::Call && matches(*r, target)) return true;
    return false;
}

int Tweens::activeCount() const {
    int n = 0;
    for (auto& r : records_)
        if (!r->ended && !r->targetGone()) ++n;
    return n;
}

void Tweens::compact() {
    killedSinceSweep_ = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < records_.size(); ++i) {
        Record* r = records_[i].get();
        if (r->ended) {
            if (r->ownerPos >= 0) indexRemove(r->owner, r->ownerPos);
            if (r->keyPos >= 0) indexRemove(r->key, r->keyPos);
            continue;
        }
        if (kept != i) {
            records_[kept] = std::move(records_[i]);
            ids_[kept] = ids_[i];
        }
        ++kept;
    }
    records_.resize(kept);
    ids_.resize(kept);
}

// Start values are read at the first advance, so whatever moved the target after the tween
// was made (a start() that zeroes a scale, another tween) is where it starts from.
void Tweens::begin(Record& r) {
    r.begun = true;
    switch (r.kind) {
        case Kind::Position: r.vFrom = r.transform->position(); break;
        case Kind::LocalPosition: r.vFrom = r.transform->localPosition(); break;
        case Kind::Rotation: r.qFrom = r.transform->rotation(); break;
        case Kind::LocalRotation: r.qFrom = r.transform->localRotation(); break;
        case Kind::LocalScale: r.vFrom = r.transform->localScale(); break;
        case Kind::Colour: r.cFrom = r.getColor ? r.getColor() : Color{}; break;
        case Kind::Value:
        case Kind::Call: break;
    }
}

void Tweens::apply(Record& r, float e) {
    switch (r.kind) {
        case Kind::Position: r.transform->setPosition(endsExact(r.vFrom, r.vTo, e)); break;
        case Kind::LocalPosition: r.transform->setLocalPosition(endsExact(r.vFrom, r.vTo, e)); break;
        case Kind::LocalScale: r.transform->setLocalScale(endsExact(r.vFrom, r.vTo, e)); break;
        case Kind::Rotation:
        case Kind::LocalRotation: {
            Quat q = e == 0.0f ? r.qFrom : (e == 1.0f ? r.qTo : math::slerpUnclamped(r.qFrom, r.qTo, e));
            if (r.kind == Kind::Rotation) r.transform->setRotation(q);
            else r.transform->setLocalRotation(q);
            break;
        }
        case Kind::Value:
            if (r.setFloat) r.setFloat(endsExact(r.fFrom, r.fTo, e));
            break;
        case Kind::Colour:
            if (r.setColor) r.setColor(endsExact(r.cFrom, r.cTo, e));
            break;
        case Kind::Call: break;
    }
}

void Tweens::finish(Record& r) {
    r.ended = true;
    if (r.killed || !r.complete) return;  // killed by its own setter on its last advance
    auto fn = std::move(r.complete);
    guarded("tween completion", r.target.get(), [&] { fn(); });
}

void Tweens::advance(Record& r, double now) {
    const double startsAt = r.startsAt();
    if (now < startsAt - kDueEpsilon) return;  // still in its delay
    if (!r.begun) begin(r);
    const double d = static_cast<double>(r.duration);
    const bool endless = r.loops < 0;
    const int loops = std::max(1, r.loops);
    auto legValue = [&](long long leg, float t) {
        bool back = r.loopType == LoopType::Yoyo && (leg % 2) == 1;
        return ease(r.curve, back ? 1.0f - t : t);
    };
    if (!(d > 0.0)) {  // no duration: lands at its end at once, whatever its loops
        apply(r, legValue(loops - 1, 1.0f));
        finish(r);
        return;
    }
    if (!endless && now >= startsAt + static_cast<double>(loops) * d - kDueEpsilon) {
        apply(r, legValue(loops - 1, 1.0f));
        finish(r);
        return;
    }
    double elapsed = std::max(0.0, now - startsAt);
    auto leg = static_cast<long long>(std::floor(elapsed / d));
    double into = elapsed - static_cast<double>(leg) * d;
    float t = d - into <= kDueEpsilon ? 1.0f : static_cast<float>(into / d);
    apply(r, legValue(leg, t));
}

void Tweens::onTweenStep() {
    advancing_ = true;
    const double now = rt_.time();
    const std::int64_t frame = rt_.frameCount();
    // Tweens first, in creation order, so the newest writes last. Tweens made during this pass
    // have this frame as their creation frame and wait for the next one.
    for (std::size_t i = 0; i < records_.size(); ++i) {
        Record* r = records_[i].get();
        if (r->ended || r->kind == Kind::Call || r->createdFrame >= frame) continue;
        if (r->targetGone()) {
            r->ended = true;
            continue;
        }
        bool ok = false;
        guarded("tween", r->target.get(), [&] {
            advance(*r, now);
            ok = true;
        });
        if (!ok) r->ended = true;  // a failing setter would fail again every frame
    }
    // Then the delayed calls that are due, in due order (ties in creation order).
    std::vector<Record*> due;
    for (auto& p : records_) {
        Record* r = p.get();
        if (r->ended || r->kind != Kind::Call || r->createdFrame >= frame) continue;
        if (now >= r->startsAt() + static_cast<double>(r->duration) - kDueEpsilon) due.push_back(r);
    }
    std::stable_sort(due.begin(), due.end(), [](const Record* a, const Record* b) {
        return a->startsAt() + static_cast<double>(a->duration) < b->startsAt() + static_cast<double>(b->duration);
    });
    for (Record* r : due) {
        if (r->ended) continue;  // killed by an earlier call
        r->ended = true;
        if (r->targetGone()) continue;
        auto fn = std::move(r->action);
        auto done = std::move(r->complete);
        guarded("tween delayed call", r->target.get(), [&] {
            if (fn) fn();
        });
        if (done && !r->killed) guarded("tween completion", r->target.get(), [&] { done(); });
    }
    advancing_ = false;
    compact();
}

// ---- handles -------------------------------------------------------------------------------------

namespace {
Tweens* serviceFor(std::uint64_t serial) {
    Runtime* rt = Runtime::current();
    if (!rt || rt->serial() != serial) return nullptr;
    return rt->findService<Tweens>();
}
}  // namespace

TweenHandle& TweenHandle::setEase(Ease curve) {
    if (Tweens* s = serviceFor(serial_))
        if (auto* r = s->find(id_); r && !r->ended) r->curve = curve;
    return *this;
}

TweenHandle& TweenHandle::setDelay(float seconds) {
    if (Tweens* s = serviceFor(serial_))
        if (auto* r = s->find(id_); r && !r->ended) r->delay = std::isnan(seconds) ? 0.0f : seconds;
    return *this;
}

TweenHandle& TweenHandle::setLoops(int loops, LoopType type) {
    if (Tweens* s = serviceFor(serial_))
        if (auto* r = s->find(id_); r && !r->ended && r->kind != Tweens::Kind::Call) {
            r->loops = loops == 0 ? 1 : loops;
            r->loopType = type;
        }
    return *this;
}

TweenHandle& TweenHandle::onComplete(std::function<void()> fn) {
    if (Tweens* s = serviceFor(serial_))
        if (auto* r = s->find(id_); r && !r->ended) r->complete = std::move(fn);
    return *this;
}

// ---- shortcuts -----------------------------------------------------------------------------------

namespace tween {
namespace {
Tweens& svc() { return runtime().service<Tweens>(); }
}  // namespace

TweenHandle moveLocal(Transform& t, Vec3 to, float duration) { return svc().moveLocal(t, to, duration); }
TweenHandle move(Transform& t, Vec3 to, float duration) { return svc().move(t, to, duration); }
TweenHandle rotateLocal(Transform& t, Vec3 eulerTo, float duration) { return svc().rotateLocal(t, eulerTo, duration); }
TweenHandle rotate(Transform& t, Vec3 eulerTo, float duration) { return svc().rotate(t, eulerTo, duration); }
TweenHandle scaleLocal(Transform& t, Vec3 to, float duration) { return svc().scaleLocal(t, to, duration); }
TweenHandle value(Object* target, float from, float to, float duration, std::function<void(float)> setter) {
    return svc().value(target, from, to, duration, std::move(setter));
}
TweenHandle color(Object* target, std::function<Color()> getter, std::function<void(const Color&)> setter, Color to,
                  float duration) {
    return svc().color(target, std::move(getter), std::move(setter), to, duration);
}
TweenHandle delayedCall(float seconds, std::function<void()> fn, Object* target) {
    return svc().delayedCall(seconds, std::move(fn), target);
}
void kill(int id) {
    if (Runtime* rt = Runtime::current())
        if (Tweens* s = rt->findService<Tweens>()) s->kill(id);
}
void killTweensOf(Object* target) {
    if (Runtime* rt = Runtime::current())
        if (Tweens* s = rt->findService<Tweens>()) s->killTweensOf(target);
}
bool isTweening(Object* target) {
    Runtime* rt = Runtime::current();
    Tweens* s = rt ? rt->findService<Tweens>() : nullptr;
    return s && s->isTweening(target);
}
}  // namespace tween

}  // namespace engine
