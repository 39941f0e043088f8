// One registry change over many writes: what they store is seen all at once, or (failed or killed)
// not at all, and a second writer waits for the first. Dropped unless kept.
#pragma once

#include "win/registry.h"

struct RegistryChange {
    bool on = PlatBeginRegistryChange() != FALSE;
    bool ended = false;
    RegistryChange() = default;
    RegistryChange(const RegistryChange&) = delete;
    RegistryChange& operator=(const RegistryChange&) = delete;
    ~RegistryChange() {
        if (on && !ended) PlatEndRegistryChange(FALSE);
    }
    bool Keep() {
        ended = true;
        return on && PlatEndRegistryChange(TRUE);
    }
};

// Several reads that must see one state of the registry (a count and its records): a writer's change
// is seen whole or not at all. Inside a change it reads that change's writes.
struct RegistryRead {
    bool on = PlatBeginRegistryChange() != FALSE;
    RegistryRead() = default;
    RegistryRead(const RegistryRead&) = delete;
    RegistryRead& operator=(const RegistryRead&) = delete;
    ~RegistryRead() {
        if (on) PlatEndRegistryChange(TRUE);
    }
};
