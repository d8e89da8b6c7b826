#pragma once
// The monitor's outcomes of an ended encoder live with the pool that meets them.

#include "engine/encoder_pool.h"
