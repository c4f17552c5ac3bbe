#pragma once
#include <string>
#include <string_view>

namespace relvane {

// The settings files and the shared-memory block carry text in the hosts'
// ANSI code page (GBK); window titles on X are UTF-8.
std::string gbkToUtf8(std::string_view gbk);
std::string utf8ToGbk(std::string_view utf8);

// Length of the longest prefix of at most maxBytes bytes that does not end in
// the middle of a double-byte GBK character.
std::size_t gbkPrefixLength(std::string_view gbk, std::size_t maxBytes);

} // namespace relvane
