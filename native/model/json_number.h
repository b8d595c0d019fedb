// Whole numbers read from JSON, as the library names the shared reader.
#pragma once

#include "base/json_number.h"

namespace tabulo {

using base::clampedInteger;
using base::IntegerReading;
using base::integerValue;
using base::JsonInteger;
using base::readInteger;

} // namespace tabulo
