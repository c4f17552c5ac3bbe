#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace relvane {

// Reads a value the way the Windows private-profile functions do: section and
// key compared without case, the first occurrence wins, blanks around keys and
// values and one pair of matching quotes around a value are dropped, and the
// default is given when the file, the section or the key is missing. The
// result holds at most bufferSize - 1 bytes (the buffer keeps one for the
// terminating zero), never ending in half a GBK character. Bytes are returned
// as they stand in the file (GBK); a file that starts with a UTF-8 byte-order
// mark (as Notepad saves it) is UTF-8 text, and its values come back in GBK.
std::string readProfileString(const std::filesystem::path& file, std::string_view section,
                              std::string_view key, std::string_view defaultValue = {},
                              std::size_t bufferSize = 255);

// A text taken as a decimal integer: leading blanks skipped, an optional sign
// and the leading digits read, 0 when there are none. Values beyond 64 bits
// saturate instead of wrapping.
std::int64_t parseProfileInteger(std::string_view text);

} // namespace relvane
