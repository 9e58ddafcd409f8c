#pragma once
// Runtimes with a host of the test's choosing, and what a recording host was asked for.
#include <memory>
#include <string>
#include <vector>

#include "engine/platform.h"
#include "engine/runtime.h"

namespace hostrig {

// Runtime options whose host is a new H; `host` points at it.
template <class H>
eng::RuntimeOptions withHost(H*& host) {
    eng::RuntimeOptions options;
    auto h = std::make_unique<H>();
    host = h.get();
    options.host = std::move(h);
    return options;
}

// The host methods called so far, in order.
inline std::vector<std::string> methodsOf(const eng::RecordingHost& host) {
    std::vector<std::string> out;
    for (auto& c : host.calls) out.push_back(c.method);
    return out;
}

}  // namespace hostrig
