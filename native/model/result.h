// Error values of the native library: the shared result type, with the code each failure carries.
#pragma once

#include "base/result.h"

namespace tabulo {

using base::Error;
template <class T>
using Result = base::Result<T>;

inline std::unexpected<Error> fail(int code, std::string description)
{
    return base::fail(std::move(description), code);
}

} // namespace tabulo
