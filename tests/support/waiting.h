#pragma once

#include <chrono>
#include <functional>

// Pumps events until the condition holds or the limit passes; the condition's last value.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(30));
// Pumps events for a while.
void PumpFor(std::chrono::milliseconds time);
