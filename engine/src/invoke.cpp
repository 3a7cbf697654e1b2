// Delayed calls by operation name (invoke, invokeRepeating) and their cancelling.
#include "runtime_internal.hpp"

#include "engine/call.hpp"

#include <limits>

namespace engine {

void Runtime::scheduleInvoke(Behaviour& owner, const std::string& op, double delay, double period, bool repeating) {
    const OperationInfo* info = resolveCall(&owner, op, Arg::none()).operation;
    if (!info) {
        log::engineWrite(log::Level::Error, "Trying to invoke '" + op + "' on " + owner.type().name + ": no such operation",
                         &owner);
        return;
    }
    if (!owner.alive()) return;  // a destroyed behaviour's calls were all cancelled; it takes no new ones
    if (!std::isfinite(delay)) {
        log::engineWrite(log::Level::Error, "A delayed call of '" + op + "' needs a finite delay", &owner);
        return;
    }
    if (repeating && !(period > 0.0 && std::isfinite(period))) {
        log::engineWrite(log::Level::Error, "A repeating call of '" + op + "' needs a period above 0", &owner);
        return;
    }
    std::uint32_t slot;
    if (freeInvokes_.empty()) {
        slot = static_cast<std::uint32_t>(invokes_.size());
        invokes_.emplace_back();
        invokeLinks_.emplace_back();
    } else {
        slot = freeInvokes_.back();
        freeInvokes_.pop_back();
    }
    InvokeLink& link = invokeLinks_[slot];
    link.owner = &owner;
    link.op = info;
    link.prev = Behaviour::kNoInvoke;
    link.next = owner.invokeHead_;
    if (link.next != Behaviour::kNoInvoke) invokeLinks_[link.next].prev = slot;
    owner.invokeHead_ = slot;
    Invocation& inv = invokes_[slot];
    inv.due = time() + delay;
    inv.period = period;
    inv.repeating = repeating;
    inv.seq = ++invokeSeq_;
    inv.epoch = invokeEpoch_;
    ++liveInvokes_;
    invokeHeap_.push_back({inv.due, inv.seq, slot});
    std::push_heap(invokeHeap_.begin(), invokeHeap_.end(), std::greater<>());
    // Cancelled calls leave stale entries behind: sweep them once they outnumber the live ones.
    if (invokeHeap_.size() > 2 * liveInvokes_ + 64) {
        std::erase_if(invokeHeap_, [&](const DueEntry& e) { return !pending(e); });
        std::make_heap(invokeHeap_.begin(), invokeHeap_.end(), std::greater<>());
    }
}

// Takes a call out of its owner's chain and frees its slot; heap entries of it go stale.
void Runtime::freeInvoke(std::uint32_t slot) {
    InvokeLink& link = invokeLinks_[slot];
    if (!link.owner) return;
    if (link.prev != Behaviour::kNoInvoke) invokeLinks_[link.prev].next = link.next;
    else link.owner->invokeHead_ = link.next;
    if (link.next != Behaviour::kNoInvoke) invokeLinks_[link.next].prev = link.prev;
    link.owner = nullptr;
    --liveInvokes_;
    freeInvokes_.push_back(slot);
}

void Runtime::cancelInvokes(const Behaviour& owner, const std::string* op) {
    for (std::uint32_t slot = owner.invokeHead_; slot != Behaviour::kNoInvoke;) {
        const InvokeLink& link = invokeLinks_[slot];
        std::uint32_t next = link.next;
        if (!op || link.op->name == *op) freeInvoke(slot);
        slot = next;
    }
}

bool Runtime::hasInvoke(const Behaviour& owner, const std::string* op) const {
    for (std::uint32_t slot = owner.invokeHead_; slot != Behaviour::kNoInvoke; slot = invokeLinks_[slot].next)
        if (!op || invokeLinks_[slot].op->name == *op) return true;
    return false;
}

// A repeating call catches up on every period that came due, but not without end: a period far
// below the frame time would hold the frame for ever.
constexpr int kMaxCatchUp = 10000;

void Runtime::runDelayedCalls() {
    if (invokeHeap_.empty()) return;
    std::uint64_t epoch = ++invokeEpoch_;  // calls scheduled from here on wait for the next frame
    const double now = time_;
    invokeLater_.clear();
    while (!invokeHeap_.empty() && invokeHeap_.front().due <= now + kDueEpsilon) {
        std::pop_heap(invokeHeap_.begin(), invokeHeap_.end(), std::greater<>());
        DueEntry e = invokeHeap_.back();
        invokeHeap_.pop_back();
        if (!pending(e)) continue;  // cancelled or done
        Invocation& inv = invokes_[e.slot];
        if (inv.epoch >= epoch) {
            invokeLater_.push_back(e);
            continue;
        }
        Behaviour* owner = invokeLinks_[e.slot].owner;
        const OperationInfo* op = invokeLinks_[e.slot].op;
        if (inv.repeating) {
            inv.due += inv.period;
            if (inv.catchUpEpoch != epoch) {
                inv.catchUpEpoch = epoch;
                inv.catchUps = 0;
            }
            if (inv.due <= now + kDueEpsilon && ++inv.catchUps >= kMaxCatchUp) {
                const double skipped = std::ceil((now + kDueEpsilon - inv.due) / inv.period) * inv.period;
                if (std::isfinite(skipped)) inv.due += skipped;
                // A period below the spacing of numbers at this time (a tiny one, or a time grown
                // huge) does not move the due time at all: the next firing is then the next frame's.
                if (!(inv.due > now + kDueEpsilon))
                    inv.due = std::nextafter(now + kDueEpsilon, std::numeric_limits<double>::infinity());
                log::engineWrite(log::Level::Warning,
                                 "Repeating call of '" + op->name + "' fell too far behind: periods skipped", owner);
            }
            DueEntry next{inv.due, inv.seq, e.slot};
            if (inv.due <= now + kDueEpsilon) {
                invokeHeap_.push_back(next);
                std::push_heap(invokeHeap_.begin(), invokeHeap_.end(), std::greater<>());
            } else {
                invokeLater_.push_back(next);
            }
        } else {
            freeInvoke(e.slot);
        }
        callOperation(*owner, *op, Arg::none(), "delayed call");
    }
    for (const DueEntry& e : invokeLater_) {
        invokeHeap_.push_back(e);
        std::push_heap(invokeHeap_.begin(), invokeHeap_.end(), std::greater<>());
    }
    invokeLater_.clear();
}

}  // namespace engine
