/*
 * Registers itself as the shared instance on waking and switches one document object on or off for
 * callers elsewhere.
 */
#include "dressing/m0/DocDesactive.hpp"

#include "shell/Singleton.hpp"

engine::Static<engine::Ref<DocDesactive>> DocDesactive::Instance;

void DocDesactive::describe(engine::TypeBuilder<DocDesactive>& b) {
    b.privateField("doc", &DocDesactive::doc).op("Desact", &DocDesactive::Desact);
}

void DocDesactive::awake() { shell::claimPersistentSingleton(*this, Instance.get()); }

// True shows the document and false hides it.
void DocDesactive::Desact(bool boolActive) {
    if (!doc) {
        engine::log::debug("Desact skipped: no document object", this);
        return;
    }
    doc->setActive(boolActive);
}
