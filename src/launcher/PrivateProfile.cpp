/*
 * Reads single values from INI-style settings files and turns text into integers.
 * readProfileString scans the file line by line, tracking whether the current section matches, and
 * returns the first matching key's value once it is trimmed, unquoted, converted from UTF-8 to GBK
 * when a byte-order mark began the file, and capped. Every miss gives the trimmed default through
 * the same cap.
 */
#include "PrivateProfile.h"

#include "Gbk.h"

#include <fstream>
#include <limits>
#include <cctype>

namespace relvane {
namespace {

// This is the same set isspace uses in the C locale, tested directly so the locale never matters.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Only bytes below 0x80 are folded, so GBK bytes compare exactly whatever the locale.
bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x < 0x80)
            x = static_cast<unsigned char>(std::tolower(x));
        if (y < 0x80)
            y = static_cast<unsigned char>(std::tolower(y));
        if (x != y)
            return false;
    }
    return true;
}

// Example: a bufferSize of 255 keeps at most 254 bytes, and 0 gives an empty string because there
// is no room even for the zero.
std::string capped(std::string_view value, std::size_t bufferSize)
{
    if (bufferSize == 0)
        return {};
    return std::string(value.substr(0, gbkPrefixLength(value, bufferSize - 1)));
}

} // namespace

std::string readProfileString(const std::filesystem::path& file, std::string_view section,
                              std::string_view key, std::string_view defaultValue,
                              std::size_t bufferSize)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return capped(trim(defaultValue), bufferSize);

    // Notepad puts a byte-order mark before UTF-8 text; left there it would
    // hide the first section header. The text after it is UTF-8, and the
    // callers work in GBK.
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    std::string line;
    // The first line is read here so its mark can be checked; the loop starts on that same line
    // instead of reading the next one.
    const bool utf8 = std::getline(in, line) && line.starts_with(bom);
    if (utf8)
        line.erase(0, bom.size());
    bool inSection = false;
    // more starts from the first getline's state, so an empty file skips the loop and returns the
    // default.
    for (bool more = bool(in); more; more = bool(std::getline(in, line))) {
        std::string_view text = trim(line);
        if (text.empty() || text.front() == ';')
            continue;
        if (text.front() == '[') {
            const auto close = text.find(']');
            // A header without ']' takes the rest of the line as its name. Example: "[ Reporter ]"
            // trims to Reporter, which matches section reporter.
            const auto name = trim(text.substr(1, close == std::string_view::npos ? text.npos : close - 1));
            // Every header resets inSection, so a section that appears again later is searched
            // again.
            inSection = equalsNoCase(name, section);
            continue;
        }
        if (!inSection)
            continue;
        const auto eq = text.find('=');
        // The key is the trimmed text before the first '=', so a value may itself contain '='.
        if (eq == std::string_view::npos || !equalsNoCase(trim(text.substr(0, eq)), key))
            continue;
        std::string_view value = trim(text.substr(eq + 1));
        // Quotes go only as a matching pair: "abc" becomes abc, while "abc' stays unchanged.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
            && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // Conversion comes before capping, so the cap counts GBK bytes.
        return utf8 ? capped(utf8ToGbk(value), bufferSize) : capped(value, bufferSize);
    }
    return capped(trim(defaultValue), bufferSize);
}

std::int64_t parseProfileInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr auto maxValue = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    // Reading stops at the first non-digit, so 12ab gives 12 and a lone sign gives 0.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // This tests value*10+digit against the maximum before computing it. Example: at
        // 922337203685477580 with digit 8, (max-8)/10 is 922337203685477579, so it saturates, and
        // -9223372036854775808 still yields the minimum.
        if (value > (maxValue - digit) / 10)
            return negative ? std::numeric_limits<std::int64_t>::min() : maxValue;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

} // namespace relvane
