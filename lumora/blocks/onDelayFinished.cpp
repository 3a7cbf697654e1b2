/*
 * Each DelayFinished call starts its own coroutine, so calls at 0 s and 1 s raise the event at 2.5
 * s and 3.5 s.
 */
#include "blocks/onDelayFinished.hpp"

void onDelayFinished::describe(engine::TypeBuilder<onDelayFinished>& b) {
    b.privateField("onDelayFinishedEvent", &onDelayFinished::onDelayFinishedEvent)
        .op("DelayFinished", &onDelayFinished::DelayFinished);
}

void onDelayFinished::DelayFinished() { startRoutine(Delay()); }

engine::Routine onDelayFinished::Delay() {
    co_await engine::waitSeconds(kDelay);
    onDelayFinishedEvent.raise();
}
