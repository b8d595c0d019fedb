// A result's error text, empty on success, so a test compares texts exactly in one line.
#pragma once

#include <string>

#include "base/result.h"

template <class T>
std::string errorText(const base::Result<T>& result)
{
    return result ? std::string() : result.error().description;
}
