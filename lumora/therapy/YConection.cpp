/*
 * The setters only store their flag; nothing is raised until CheckConditions is called. Both flags
 * stay set afterwards, so each later check raises the list again until one is cleared.
 */
#include "therapy/YConection.hpp"

void YConection::describe(engine::TypeBuilder<YConection>& b) {
    using S = YConection;
    b.privateField("conditionOne", &S::conditionOne)
        .privateField("conditionTwo", &S::conditionTwo)
        .field("onConditionMet", &S::onConditionMet)
        .op("SetConditionOne", &S::SetConditionOne)
        .op("SetConditionTwo", &S::SetConditionTwo)
        .op("CheckConditions", &S::CheckConditions);
}

void YConection::SetConditionOne(bool value) { conditionOne = value; }

void YConection::SetConditionTwo(bool value) { conditionTwo = value; }

void YConection::CheckConditions() {
    if (!conditionOne || !conditionTwo) return;
    if (raising_) {
        engine::log::warning("CheckConditions ignored: called again from its own event list", this);
        return;
    }
    // Only nested checks are refused meanwhile; listeners may still change either flag for the
    // next check.
    raising_ = true;
    onConditionMet.raise();
    raising_ = false;
}
