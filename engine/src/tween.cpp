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

namespace {
constexpr std::uint32_t kChunk = 256;
}  // namespace

// The part of a record that kills, lookups by target and the sweep read, kept apart from the
// rest in a dense array, so that killing many tweens touches a few bytes of each and not its
// curves, poses and callbacks.
struct Tweens::Head {
    Ref<Object> target;
    std::uint32_t ownerList = 0;  // the index list of its object
    int ownerPos = -1, keyPos = -1;  // places in the index lists of owner and key
    bool hasTarget : 1 = false;
    bool ended : 1 = false;
    bool killed : 1 = false;    // ended by kill: its completion never runs
    bool call : 1 = false;      // a delayed call
    bool hasCalls : 1 = false;  // a callback was set, so the sweep has some to let go of

    bool targetGone() const { return hasTarget && !target; }
};

struct Tweens::Record {
    Head* h = nullptr;
    std::uint32_t slot = 0;
    int id = 0;
    Kind kind = Kind::Value;
    Object* key = nullptr;               // the target as given, for matching
    const SceneObject* owner = nullptr;  // the target's object
    Transform* transform = nullptr;      // transform tweens; valid while target lives
    std::uint32_t keyList = 0;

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

    double startsAt() const { return created + static_cast<double>(delay); }
};

// Slots in chunks that never move, so a record stays put while callbacks add others.
struct Tweens::Chunk {
    Head heads[kChunk];
    Record records[kChunk];
};

Tweens::Tweens(Runtime& rt) : Service(rt, Slot::Tweens) {}
Tweens::~Tweens() = default;

Tweens::Head& Tweens::headAt(std::uint32_t slot) const { return chunks_[slot / kChunk]->heads[slot % kChunk]; }
Tweens::Record& Tweens::recordAt(std::uint32_t slot) const {
    return chunks_[slot / kChunk]->records[slot % kChunk];
}

// Ids are unique and grow with creation, and records keep creation order, so ids_ is sorted and
// an id sits no further from either end of it than its distance in ids: with few records swept
// since they were made, that leaves a narrow range to search.
std::ptrdiff_t Tweens::position(int id) const {
    if (ids_.empty()) return -1;
    const auto n = static_cast<std::ptrdiff_t>(ids_.size());
    const auto lo = std::max<std::ptrdiff_t>(0, n - 1 - (static_cast<std::ptrdiff_t>(ids_.back()) - id));
    const auto hi = std::min<std::ptrdiff_t>(n, static_cast<std::ptrdiff_t>(id) - ids_.front() + 1);
    if (lo >= hi) return -1;
    auto it = std::lower_bound(ids_.begin() + lo, ids_.begin() + hi, id);
    if (it == ids_.begin() + hi || *it != id) return -1;
    return it - ids_.begin();
}

Tweens::Record* Tweens::find(int id) const {
    std::ptrdiff_t p = position(id);
    return p < 0 ? nullptr : &recordAt(records_[static_cast<std::size_t>(p)]);
}

// A reused slot starts over from the defaults, and its old id is gone from ids_, so no stale
// id or handle can reach the new record.
Tweens::Record* Tweens::newRecord() {
    if (!advancing_ && !sweeping_ && killedSinceSweep_ > records_.size() / 2 + 64) compact();
    std::uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
        headAt(slot) = Head{};
        Record* old = &recordAt(slot);
        std::destroy_at(old);
        std::construct_at(old);
    } else {
        if (slots_ == chunks_.size() * kChunk) chunks_.push_back(std::make_unique<Chunk>());
        slot = slots_++;
    }
    Record& r = recordAt(slot);
    r.h = &headAt(slot);
    r.slot = slot;
    return &r;
}

TweenHandle Tweens::add(Record* r) {
    Head& h = *r->h;
    const std::uint32_t slot = r->slot;
    r->id = ++nextId_;
    r->created = rt_.time();
    r->createdFrame = rt_.frameCount();
    h.call = r->kind == Kind::Call;
    if (h.hasTarget) r->owner = ownerOf(r->key);
    records_.push_back(slot);
    ids_.push_back(r->id);
    if (h.hasTarget) {
        if (r->owner) indexAdd(r->owner->instanceId(), slot << 1, h.ownerPos, h.ownerList);
        // A transform is looked up through its object, so it needs no list of its own.
        if (static_cast<const void*>(r->key) != r->owner && !dynamic_cast<Transform*>(r->key))
            indexAdd(r->key->instanceId(), (slot << 1) | 1u, h.keyPos, r->keyList);
    }
    return TweenHandle(rt_.serial(), r->id);
}

TweenHandle Tweens::transformTween(Kind kind, Transform& t, Vec3 to, float duration) {
    Record* r = newRecord();
    r->kind = kind;
    r->h->hasTarget = true;
    r->h->target = Ref<Object>(static_cast<Object*>(&t));
    r->key = &t;
    r->transform = &t;
    r->vTo = to;
    if (kind == Kind::Rotation || kind == Kind::LocalRotation) r->qTo = math::fromEuler(to);
    r->duration = duration;
    return add(r);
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
    Record* r = newRecord();
    r->kind = Kind::Value;
    r->h->hasTarget = target != nullptr;
    r->h->target = Ref<Object>(target);
    r->h->hasCalls = true;
    r->key = target;
    r->fFrom = from;
    r->fTo = to;
    r->setFloat = std::move(setter);
    r->duration = duration;
    return add(r);
}

TweenHandle Tweens::color(Object* target, std::function<Color()> getter, std::function<void(const Color&)> setter,
                          Color to, float duration) {
    Record* r = newRecord();
    r->kind = Kind::Colour;
    r->h->hasTarget = target != nullptr;
    r->h->target = Ref<Object>(target);
    r->h->hasCalls = true;
    r->key = target;
    r->getColor = std::move(getter);
    r->setColor = std::move(setter);
    r->cTo = to;
    r->duration = duration;
    return add(r);
}

TweenHandle Tweens::delayedCall(float seconds, std::function<void()> fn, Object* target) {
    Record* r = newRecord();
    r->kind = Kind::Call;
    r->h->hasTarget = target != nullptr;
    r->h->target = Ref<Object>(target);
    r->h->hasCalls = true;
    r->key = target;
    r->action = std::move(fn);
    r->duration = std::isnan(seconds) ? 0.0f : seconds;  // a NaN due time would never come
    return add(r);
}

struct Tweens::IndexSlot {
    std::uint64_t key = 0;  // instance ids start at 1
    std::uint32_t list = 0;
};

struct Tweens::List {
    std::uint64_t key = 0;
    std::vector<std::uint32_t> entries;
};

// Open addressing with linear probing on instance ids. Ids count up, so the id itself spreads
// them evenly, and objects made or torn down together sit side by side in the table.
const std::uint32_t* Tweens::indexFind(std::uint64_t key) const {
    if (index_.empty()) return nullptr;
    const std::size_t mask = index_.size() - 1;
    for (std::size_t i = key & mask;; i = (i + 1) & mask) {
        if (index_[i].key == key) return &index_[i].list;
        if (index_[i].key == 0) return nullptr;
    }
}

void Tweens::indexPlace(std::uint64_t key, std::uint32_t list) {
    const std::size_t mask = index_.size() - 1;
    std::size_t i = key & mask;
    while (index_[i].key != 0) i = (i + 1) & mask;
    index_[i] = {key, list};
}

// Backward-shift deletion keeps every probe chain whole without tombstones.
void Tweens::indexErase(std::uint64_t key) {
    if (index_.empty()) return;
    const std::size_t mask = index_.size() - 1;
    std::size_t i = key & mask;
    while (index_[i].key != key) {
        if (index_[i].key == 0) return;
        i = (i + 1) & mask;
    }
    List& l = lists_[index_[i].list];
    l.key = 0;
    l.entries.clear();
    if (l.entries.capacity() > 16) std::vector<std::uint32_t>().swap(l.entries);
    freeLists_.push_back(index_[i].list);
    --indexCount_;
    for (std::size_t j = (i + 1) & mask; index_[j].key != 0; j = (j + 1) & mask) {
        const std::size_t home = index_[j].key & mask;
        const bool reachable = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (!reachable) {
            index_[i] = index_[j];
            i = j;
        }
    }
    index_[i] = {};
}

// A list entry is a slot and whether the list is the record's key list (low bit). A record
// keeps the number of each of its lists, so leaving one needs no lookup unless it empties.
void Tweens::indexAdd(std::uint64_t key, std::uint32_t entry, int& pos, std::uint32_t& list) {
    if (const std::uint32_t* found = indexFind(key)) {
        list = *found;
    } else {
        if ((indexCount_ + 1) * 2 > index_.size()) {
            auto old = std::move(index_);
            index_.assign(std::max<std::size_t>(64, old.size() * 2), IndexSlot{});
            for (const IndexSlot& s : old)
                if (s.key != 0) indexPlace(s.key, s.list);
        }
        if (!freeLists_.empty()) {
            list = freeLists_.back();
            freeLists_.pop_back();
        } else {
            list = static_cast<std::uint32_t>(lists_.size());
            lists_.emplace_back();
        }
        lists_[list].key = key;
        indexPlace(key, list);
        ++indexCount_;
    }
    auto& entries = lists_[list].entries;
    pos = static_cast<int>(entries.size());
    entries.push_back(entry);
}

void Tweens::indexRemove(std::uint32_t list, int pos) {
    auto& entries = lists_[list].entries;
    if (pos < 0 || pos >= static_cast<int>(entries.size())) return;
    const std::uint32_t last = entries.back();
    entries[static_cast<std::size_t>(pos)] = last;
    Head& h = headAt(last >> 1);
    (last & 1u ? h.keyPos : h.ownerPos) = pos;
    entries.pop_back();
    if (entries.empty()) indexErase(lists_[list].key);
}

// The list of records that may match target: those of its object for an object or a
// transform, those made on it for anything else. Every record in it whose target still lives
// matches.
const std::vector<std::uint32_t>* Tweens::candidates(Object* target, std::uint64_t* key) const {
    std::uint64_t k = target->instanceId();
    if (auto* t = dynamic_cast<Transform*>(target)) k = t->sceneObject().instanceId();
    if (key) *key = k;
    const std::uint32_t* list = indexFind(k);
    return list ? &lists_[*list].entries : nullptr;
}

void Tweens::kill(int id) {
    std::ptrdiff_t p = position(id);
    if (p < 0) return;
    Head& h = headAt(records_[static_cast<std::size_t>(p)]);
    if (h.killed) return;
    h.killed = true;  // also from inside its own callbacks, where it may already count as ended
    h.ended = true;
    sweepSoon();
}

void Tweens::killTweensOf(Object* target) {
    if (!target) return;
    std::uint64_t key = 0;
    const auto* list = candidates(target, &key);
    if (!list) return;
    bool allKilled = true;
    for (std::uint32_t e : *list) {
        Head& h = headAt(e >> 1);
        if (!h.killed && !h.targetGone()) {
            h.ended = true;
            h.killed = true;
        }
        allKilled = allKilled && h.killed;
    }
    // A list of only killed records is dropped now, while its records are at hand, rather than
    // one removal per record at the sweep. Killed records are never looked up by target again.
    if (allKilled) {
        for (std::uint32_t e : *list) (e & 1u ? headAt(e >> 1).keyPos : headAt(e >> 1).ownerPos) = -1;
        indexErase(key);
    }
    sweepSoon();
}

// Ended records leave at the end of step 7, or before a new one is made once they are many:
// kills alone grow nothing, and a loop of making and killing stays within twice what lives.
void Tweens::sweepSoon() { ++killedSinceSweep_; }

bool Tweens::isTweening(Object* target) const {
    if (!target) return false;
    if (const auto* list = candidates(target, nullptr))
        for (std::uint32_t e : *list) {
            const Head& h = headAt(e >> 1);
            if (!h.ended && !h.call && !h.targetGone()) return true;
        }
    return false;
}

int Tweens::activeCount() const {
    int n = 0;
    for (std::uint32_t s : records_) {
        const Head& h = headAt(s);
        if (!h.ended && !h.targetGone()) ++n;
    }
    return n;
}

// Takes a swept record off its lists and lets go of its target. Its callbacks are let go of
// once the lists are whole again: their captures may do anything as they go, even add or kill
// tweens.
void Tweens::release(std::uint32_t slot) {
    Head& h = headAt(slot);
    if (h.ownerPos >= 0) indexRemove(h.ownerList, h.ownerPos);
    if (h.keyPos >= 0) indexRemove(recordAt(slot).keyList, h.keyPos);
    h.ownerPos = h.keyPos = -1;
    h.target.reset();
    if (h.hasCalls) releasing_.push_back(slot);
    else free_.push_back(slot);
}

void Tweens::compact() {
    killedSinceSweep_ = 0;
    sweeping_ = true;
    const std::size_t freeBefore = free_.size();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const std::uint32_t s = records_[i];
        if (headAt(s).ended) {
            release(s);
            continue;
        }
        records_[kept] = s;
        ids_[kept] = ids_[i];
        ++kept;
    }
    records_.resize(kept);
    ids_.resize(kept);
    for (std::uint32_t s : releasing_) {
        Record& r = recordAt(s);
        headAt(s).hasCalls = false;
        r.setFloat = nullptr;
        r.getColor = nullptr;
        r.setColor = nullptr;
        r.action = nullptr;
        r.complete = nullptr;
        free_.push_back(s);
    }
    releasing_.clear();
    // Taken from the back: new records then fill the freed slots in the order they were made.
    if (free_.size() > freeBefore) std::reverse(free_.begin() + static_cast<std::ptrdiff_t>(freeBefore), free_.end());
    sweeping_ = false;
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
    r.h->ended = true;
    if (r.h->killed || !r.complete) return;  // killed by its own setter on its last advance
    auto fn = std::move(r.complete);
    guarded("tween completion", r.h->target.get(), [&] { fn(); });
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
        Head& h = headAt(records_[i]);
        if (h.ended || h.call) continue;
        Record& r = recordAt(records_[i]);
        if (r.createdFrame >= frame) continue;
        if (h.targetGone()) {
            h.ended = true;
            continue;
        }
        bool ok = false;
        guarded("tween", h.target.get(), [&] {
            advance(r, now);
            ok = true;
        });
        if (!ok) h.ended = true;  // a failing setter would fail again every frame
    }
    // Then the delayed calls that are due, in due order (ties in creation order).
    std::vector<Record*> due;
    for (std::uint32_t s : records_) {
        Head& h = headAt(s);
        if (h.ended || !h.call) continue;
        if (h.targetGone()) {  // would never run: leave now rather than when it comes due
            h.ended = true;
            continue;
        }
        Record* r = &recordAt(s);
        if (r->createdFrame >= frame) continue;
        if (now >= r->startsAt() + static_cast<double>(r->duration) - kDueEpsilon) due.push_back(r);
    }
    std::stable_sort(due.begin(), due.end(), [](const Record* a, const Record* b) {
        return a->startsAt() + static_cast<double>(a->duration) < b->startsAt() + static_cast<double>(b->duration);
    });
    for (Record* r : due) {
        Head& h = *r->h;
        if (h.ended) continue;  // killed by an earlier call
        h.ended = true;
        if (h.targetGone()) continue;
        auto fn = std::move(r->action);
        auto done = std::move(r->complete);
        guarded("tween delayed call", h.target.get(), [&] {
            if (fn) fn();
        });
        if (done && !h.killed) guarded("tween completion", h.target.get(), [&] { done(); });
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
        if (auto* r = s->find(id_); r && !r->h->ended) r->curve = curve;
    return *this;
}

TweenHandle& TweenHandle::setDelay(float seconds) {
    if (Tweens* s = serviceFor(serial_))
        if (auto* r = s->find(id_); r && !r->h->ended) r->delay = std::isnan(seconds) ? 0.0f : seconds;
    return *this;
}

TweenHandle& TweenHandle::setLoops(int loops, LoopType type) {
    if (Tweens* s = serviceFor(serial_))
        if (auto* r = s->find(id_); r && !r->h->ended && r->kind != Tweens::Kind::Call) {
            r->loops = loops == 0 ? 1 : loops;
            r->loopType = type;
        }
    return *this;
}

TweenHandle& TweenHandle::onComplete(std::function<void()> fn) {
    if (Tweens* s = serviceFor(serial_))
        if (auto* r = s->find(id_); r && !r->h->ended) {
            r->complete = std::move(fn);
            r->h->hasCalls = true;
        }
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
