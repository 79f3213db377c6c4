#pragma once
// The layer serves one query of the window list to the walks of the next WindowListMaxAgeMs
// (platform/Windows.h); a test that has just made, restacked or destroyed a window waits that
// long, so the next walk sees the windows as the server has them now.

#include <chrono>
#include <thread>

#include "platform/Windows.h"

inline void WaitOutWindowList() { std::this_thread::sleep_for(std::chrono::milliseconds(WindowListMaxAgeMs + 5)); }
