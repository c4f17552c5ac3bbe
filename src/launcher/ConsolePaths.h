#pragma once
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace relvane {

// The host's current folder. Empty when it cannot be read or is so long that
// the paths built from it would not fit the system's path limit.
std::optional<std::filesystem::path> currentFolder();

// The report programs' makers name their files as on a system that ignores
// case ("AmbrelPacs.ini" and "ambrelpacs.ini" are one file there). Each part
// below base is looked up exactly first, then without regard to ASCII case;
// a part that is not there at all keeps the given spelling.
std::filesystem::path findNoCase(const std::filesystem::path& base,
                                 std::initializer_list<std::string_view> parts);

} // namespace relvane
