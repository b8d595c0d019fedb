// Path parts: the last component and its extension, with trailing slashes ignored.
#include "native/model/path_names.h"

namespace tabulo {

std::string standardizedPath(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return std::string(path);
}

std::string lastPathComponent(std::string_view path)
{
    std::string clean = standardizedPath(path);
    if (clean == "/")
        return clean;
    auto slash = clean.find_last_of('/');
    return slash == std::string::npos ? clean : clean.substr(slash + 1);
}

std::string pathExtension(std::string_view path)
{
    std::string name = lastPathComponent(path);
    auto dot = name.find_last_of('.');
    // A leading dot names a hidden file, not an extension.
    if (dot == std::string::npos || dot == 0)
        return {};
    return name.substr(dot + 1);
}

std::string deletingPathExtension(std::string_view name)
{
    std::string clean = standardizedPath(name);
    auto slash = clean.find_last_of('/');
    auto dot = clean.find_last_of('.');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (dot == std::string::npos || dot <= start)
        return clean;
    return clean.substr(0, dot);
}

} // namespace tabulo
