/*
 * Resolves the paths the entry points use below the host's current folder. currentFolder reads the
 * working folder and refuses one too long to take the longest name added below it, and findNoCase
 * extends a base path part by part, trying each name exactly first and then with a case-blind scan
 * of the folder.
 */
#include "ConsolePaths.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace relvane {
namespace {

// Room for the longest name the entry points add below the current folder.
constexpr std::size_t longestSuffix = sizeof("/Console/AmbrelReportercx.exe");

// Bytes are folded through std::tolower on unsigned char, so only ASCII letters match across case,
// and names of different byte length never match.
bool sameNameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

std::optional<std::filesystem::path> currentFolder()
{
    char* raw = ::getcwd(nullptr, 0);
    if (!raw)
        return std::nullopt;
    std::string folder(raw);
    std::free(raw);
    // sizeof counts the terminating zero, so the suffix takes 30 bytes; with a PATH_MAX of 4096, a
    // folder of 4067 bytes or more is refused.
    if (folder.size() + longestSuffix > PATH_MAX)
        return std::nullopt;
    return std::filesystem::path(folder);
}

std::filesystem::path findNoCase(const std::filesystem::path& base,
                                 std::initializer_list<std::string_view> parts)
{
    std::filesystem::path result = base;
    for (std::string_view part : parts) {
        std::filesystem::path exact = result / std::string(part);
        std::error_code ec;
        if (std::filesystem::exists(exact, ec)) {
            result = exact;
            continue;
        }
        std::filesystem::path found;
        // A folder that cannot be listed sets ec and ends the scan, and the first match in listing
        // order wins.
        for (std::filesystem::directory_iterator it(result, ec), end; !ec && it != end; it.increment(ec)) {
            if (sameNameNoCase(it->path().filename().string(), part)) {
                found = it->path();
                break;
            }
        }
        // With no match the exact spelling is kept, so the result always holds base plus one name
        // for each part.
        result = found.empty() ? exact : found;
    }
    return result;
}

} // namespace relvane
