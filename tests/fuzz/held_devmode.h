// The DEVMODE of a fuzz input as an application hands it over: in a block of exactly the bytes its own
// sizes say it holds (its head always there), so that a read past them is a finding.
#pragma once
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "win/devmode.h"

struct HeldDevMode {
    std::unique_ptr<BYTE[]> block;
    size_t held = 0;  // the block's bytes: dmSize + dmDriverExtra, at least the head
    WORD dmSize = 0;
    DEVMODEW* get() const { return reinterpret_cast<DEVMODEW*>(block.get()); }
};

// `bytes` are padded or cut to what the DEVMODE holds, and copied into the block.
inline HeldDevMode HoldBySizes(std::vector<BYTE>& bytes) {
    if (bytes.size() < offsetof(DEVMODEW, dmFields)) bytes.resize(offsetof(DEVMODEW, dmFields), 0);
    HeldDevMode d;
    WORD dmExtra;
    std::memcpy(&d.dmSize, &bytes[offsetof(DEVMODEW, dmSize)], 2);
    std::memcpy(&dmExtra, &bytes[offsetof(DEVMODEW, dmDriverExtra)], 2);
    d.held = static_cast<size_t>(d.dmSize) + dmExtra;
    if (d.held < offsetof(DEVMODEW, dmFields)) d.held = offsetof(DEVMODEW, dmFields);
    bytes.resize(d.held, 0);
    d.block.reset(new BYTE[d.held]);
    std::memcpy(d.block.get(), bytes.data(), d.held);
    return d;
}
