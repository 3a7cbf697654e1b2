// Delayed calls by operation name (invoke, invokeRepeating) and their cancelling.
#include "runtime_internal.hpp"

#include "engine/call.hpp"

namespace engine {

void Runtime::scheduleInvoke(Behaviour& owner, const std::string& op, double delay, double period, bool repeating) {
    const OperationInfo* info = resolveCall(&owner, op, Arg::none()).operation;
    if (!info) {
        log::engineWrite(log::Level::Error, "Trying to invoke '" + op + "' on " + owner.type().name + ": no such operation",
                         &owner);
        return;
    }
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
    } else {
        slot = freeInvokes_.back();
        freeInvokes_.pop_back();
    }
    Invocation& inv = invokes_[slot];
    inv.owner = Ref<Behaviour>(&owner);
    inv.ownerKey = &owner;
    inv.name = op;
    inv.op = info;
    inv.due = time() + delay;
    inv.period = period;
    inv.repeating = repeating;
    inv.seq = ++invokeSeq_;
    inv.epoch = invokeEpoch_;
    inv.ownerIndex = static_cast<std::uint32_t>(owner.invokeSlots_.size());
    owner.invokeSlots_.push_back(slot);
    ++liveInvokes_;
    invokeHeap_.push_back({inv.due, inv.seq, slot});
    std::push_heap(invokeHeap_.begin(), invokeHeap_.end(), std::greater<>());
    // Cancelled calls leave stale entries behind: sweep them once they outnumber the live ones.
    if (invokeHeap_.size() > 2 * liveInvokes_ + 64) {
        std::erase_if(invokeHeap_, [&](const DueEntry& e) { return invokes_[e.slot].seq != e.seq || !invokes_[e.slot].ownerKey; });
        std::make_heap(invokeHeap_.begin(), invokeHeap_.end(), std::greater<>());
    }
}

// Takes a call out of its owner's list and frees its slot; heap entries of it go stale.
void Runtime::freeInvoke(std::uint32_t slot) {
    Invocation& inv = invokes_[slot];
    if (!inv.ownerKey) return;
    if (inv.owner) {  // a freed owner's list went with it
        auto& list = inv.ownerKey->invokeSlots_;
        std::uint32_t last = list.back();
        list[inv.ownerIndex] = last;
        invokes_[last].ownerIndex = inv.ownerIndex;
        list.pop_back();
    }
    inv.ownerKey = nullptr;
    inv.owner.reset();
    inv.name.clear();
    inv.seq = 0;
    --liveInvokes_;
    freeInvokes_.push_back(slot);
}

void Runtime::cancelInvokes(const Behaviour& owner, const std::string* op) {
    auto& list = const_cast<Behaviour&>(owner).invokeSlots_;
    for (std::size_t i = list.size(); i-- > 0;)
        if (i < list.size() && (!op || invokes_[list[i]].name == *op)) freeInvoke(list[i]);
}

bool Runtime::hasInvoke(const Behaviour& owner, const std::string* op) const {
    for (std::uint32_t slot : owner.invokeSlots_) {
        const Invocation& inv = invokes_[slot];
        if (inv.owner && (!op || inv.name == *op)) return true;
    }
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
        Invocation& inv = invokes_[e.slot];
        if (inv.seq != e.seq || !inv.ownerKey) continue;  // cancelled or done
        if (inv.epoch >= epoch) {
            invokeLater_.push_back(e);
            continue;
        }
        Behaviour* owner = inv.owner.get();
        if (!owner) {
            freeInvoke(e.slot);
            continue;
        }
        const OperationInfo* op = inv.op;
        if (inv.repeating) {
            inv.due += inv.period;
            if (inv.catchUpEpoch != epoch) {
                inv.catchUpEpoch = epoch;
                inv.catchUps = 0;
            }
            if (inv.due <= now + kDueEpsilon && ++inv.catchUps >= kMaxCatchUp) {
                inv.due += std::ceil((now + kDueEpsilon - inv.due) / inv.period) * inv.period;
                log::engineWrite(log::Level::Warning,
                                 "Repeating call of '" + inv.name + "' fell too far behind: periods skipped", owner);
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
