#pragma once

// The results window's layout is kept by the settings layer; the window includes it here.
#include "corvane/app/resultslayout.h"
