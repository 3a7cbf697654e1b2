// Contact events: enter, stay and exit from the pairs of two steps, and their delivery.
#include "physics_internal.hpp"

namespace engine {

// The side with the lower rank becomes first, and equal ranks keep i first. On a swap the normal
// is negated so that it still fits the order of the sides: with ranks 5 and 2, j becomes first and
// (0, 1, 0) turns into (0, -1, 0).
void Physics::Impl::addEvent(Phase phase, bool trigger, int i, int j, const Contact& c) {
    Event ev;
    ev.phase = phase;
    ev.trigger = trigger;
    ev.contact = c;
    // Taken before the push, so it equals the event's own index at creation.
    ev.seq = static_cast<int>(events.size());
    if (entries[static_cast<std::size_t>(i)].rank <= entries[static_cast<std::size_t>(j)].rank) {
        ev.first = i;
        ev.second = j;
    } else {
        ev.first = j;
        ev.second = i;
        ev.contact.normal = -c.normal;
    }
    events.push_back(ev);
}

// Compares this step's overlaps with the pairs of the last step: enter, stay, exit, or a quiet
// end for a pair whose collider went away in between.
void Physics::Impl::mergePairs() {
    // The merge needs both lists ordered by lower id, then higher id. testPair and findPairs give
    // found that order, and nextPairs is filled in the same order, ready for the next step. With
    // last pairs (1,2) and (1,4) and found (1,2) and (2,3), the result is Stay for (1,2), Exit for
    // (1,4) and Enter for (2,3).
    events.clear();
    nextPairs.clear();
    // The pair outlives this step's entries, so it keeps ids, references and generations instead
    // of the indices i and j.
    auto startPair = [&](const Found& f) {
        const Entry &a = entries[static_cast<std::size_t>(f.i)], &b = entries[static_cast<std::size_t>(f.j)];
        Pair p;
        p.lo = a.id;
        p.hi = b.id;
        p.a = Ref<Collider>(a.collider);
        p.b = Ref<Collider>(b.collider);
        p.genA = a.generation;
        p.genB = b.generation;
        p.trigger = f.trigger;
        nextPairs.push_back(std::move(p));
        addEvent(Phase::Enter, f.trigger, f.i, f.j, f.contact);
    };
    // The checks must come before the entry indices are read, since addEvent uses those to index
    // this step's entries. The ended pair is simply not copied to nextPairs.
    auto endPair = [&](const Pair& p) {
        Collider* a = p.a.get();
        Collider* b = p.b.get();
        if (!a || !b || !PhysicsAccess::seen(*a, step) || !PhysicsAccess::seen(*b, step) ||
            PhysicsAccess::generation(*a) != p.genA || PhysicsAccess::generation(*b) != p.genB)
            return;  // disabled, deactivated or destroyed: no exit
        Contact none;
        addEvent(Phase::Exit, p.trigger, PhysicsAccess::entry(*a), PhysicsAccess::entry(*b), none);
    };
    std::size_t ia = 0, ib = 0;
    while (ia < pairs.size() || ib < found.size()) {
        if (ib == found.size()) {
            endPair(pairs[ia++]);
            continue;
        }
        const Found& f = found[ib];
        std::uint64_t lo = entries[static_cast<std::size_t>(f.i)].id, hi = entries[static_cast<std::size_t>(f.j)].id;
        // The test for an exhausted list comes first, which keeps pairs[ia] in range.
        if (ia == pairs.size() || lo < pairs[ia].lo || (lo == pairs[ia].lo && hi < pairs[ia].hi)) {
            startPair(f);
            ++ib;
            continue;
        }
        const Pair& p = pairs[ia];
        if (p.lo < lo || (p.lo == lo && p.hi < hi)) {
            endPair(p);
            ++ia;
            continue;
        }
        // The same two colliders overlapped last step too.
        bool sameLife = p.genA == entries[static_cast<std::size_t>(f.i)].generation &&
                        p.genB == entries[static_cast<std::size_t>(f.j)].generation;
        if (sameLife && p.trigger == f.trigger) {
            nextPairs.push_back(p);
            addEvent(Phase::Stay, f.trigger, f.i, f.j, f.contact);
        } else {
            // The Exit carries the old trigger flag and goes in before the Enter with the new one,
            // so the kind of callback that began the contact also ends it.
            if (sameLife) endPair(p);  // turned from trigger to solid or back
            startPair(f);
        }
        ++ia;
        ++ib;
    }
    // The old list becomes the scratch buffer that the next call clears.
    pairs.swap(nextPairs);
}

// Serves one side of the event: firstSide picks who receives the callbacks, and the other side is
// what they are told about.
void Physics::Impl::deliver(const Event& ev, bool firstSide, Delivery& d) {
    const Entry& me = entries[static_cast<std::size_t>(firstSide ? ev.first : ev.second)];
    const Entry& other = entries[static_cast<std::size_t>(firstSide ? ev.second : ev.first)];
    // A callback of this step may have switched either side off.
    if (!stillValid(me) || !stillValid(other)) return;

    // Recipients are gathered before the first callback, because a callback may change the
    // component lists being walked. They are held as Ref and looked up again before each call, so
    // one that has gone by then is skipped.
    std::vector<Ref<Behaviour>>& recipients = d.recipients;
    recipients.clear();
    auto gather = [&](const SceneObject& o) {
        for (auto& comp : o.components())
            if (auto* b = dynamic_cast<Behaviour*>(comp.get()); b && !isCollider(*b)) recipients.emplace_back(b);
    };
    gather(me.collider->sceneObject());
    // A collider on a child object also reports to the behaviours beside its body. The comparison
    // keeps them from being called twice when both sit on one object.
    if (me.body && &me.body->sceneObject() != &me.collider->sceneObject()) gather(me.body->sceneObject());

    using C = Behaviour::Contact;
    if (ev.trigger) {
        C kind = ev.phase == Phase::Enter ? C::TriggerEnter : ev.phase == Phase::Stay ? C::TriggerStay : C::TriggerExit;
        for (auto& r : recipients)
            if (Behaviour* b = r.get()) b->deliverContact(kind, other.collider, nullptr);
        return;
    }
    C kind = ev.phase == Phase::Enter ? C::CollisionEnter : ev.phase == Phase::Stay ? C::CollisionStay : C::CollisionExit;
    Collision& col = d.collision;
    // The Collision is reused between deliveries, so old points must go; an Exit then arrives with
    // an empty list.
    col.contacts.clear();
    col.collider = other.collider;
    col.rigidbody = other.body;
    col.transform = other.body ? &other.body->transform() : &other.collider->transform();
    // The stored normal is oriented for the first side, so the second side gets it negated.
    if (ev.phase != Phase::Exit)
        col.contacts.push_back(ContactPoint{ev.contact.point, firstSide ? ev.contact.normal : -ev.contact.normal});
    for (auto& r : recipients)
        if (Behaviour* b = r.get()) b->deliverContact(kind, other.collider, &col);
}

}  // namespace engine
