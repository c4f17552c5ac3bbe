/*
 * Converts text between GBK and UTF-8 through iconv and finds GBK prefixes that never split a
 * double-byte character. convert pushes the input through a fixed buffer, appending each filled
 * chunk and stepping over each byte iconv rejects with a marker, while gbkPrefixLength walks lead
 * and trail bytes to find a safe cut.
 */
#include "Gbk.h"

#include <cerrno>
#include <iconv.h>

namespace relvane {
namespace {

std::string convert(std::string_view in, const char* to, const char* from, char replacement)
{
    iconv_t cd = iconv_open(to, from);
    // When iconv cannot open the pair, the input comes back unchanged rather than empty.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string(in);
    std::string out;
    out.reserve(in.size() * 2 + 4);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[512];
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (rc == static_cast<size_t>(-1)) {
            // E2BIG only means the 512-byte buffer is full; its bytes are already appended, and
            // iconv resumes from where it stopped.
            if (errno == E2BIG)
                continue;
            // Broken or cut-off input: keep going with a marker rather than
            // dropping the rest of the text.
            out.push_back(replacement);
            ++src;
            --srcLeft;
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

std::string gbkToUtf8(std::string_view gbk) { return convert(gbk, "UTF-8", "GBK", '?'); }

std::string utf8ToGbk(std::string_view utf8) { return convert(utf8, "GBK", "UTF-8", '?'); }

std::size_t gbkPrefixLength(std::string_view gbk, std::size_t maxBytes)
{
    std::size_t i = 0;
    while (i < gbk.size()) {
        const auto c = static_cast<unsigned char>(gbk[i]);
        // A lead byte from 0x81 to 0xFE counts as a pair only when another byte follows it.
        // Example: bytes 41 B0 A1 with maxBytes 2 give 1, since the pair starting at 1 would end
        // at 3.
        const std::size_t width = (c >= 0x81 && c <= 0xFE && i + 1 < gbk.size()) ? 2 : 1;
        if (i + width > maxBytes)
            break;
        i += width;
    }
    return i;
}

} // namespace relvane
