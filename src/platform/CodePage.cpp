#include "platform/CodePage.h"

#include <QStringDecoder>
#include <QStringView>

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace {

// One conversion direction; closed with its owner. Each thread keeps its own
// pair because an iconv descriptor carries state between calls.
class IconvHandle
{
public:
    IconvHandle(const char* to, const char* from) : handle_(iconv_open(to, from))
    {
        if (handle_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("no conversion from ") + from + " to " + to);
    }
    ~IconvHandle() { iconv_close(handle_); }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    // Back to the initial shift state, so that a call interrupted by an
    // exception leaves nothing behind for the next one.
    iconv_t reset()
    {
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        return handle_;
    }

private:
    iconv_t handle_;
};

IconvHandle& encoder()
{
    thread_local IconvHandle handle("GBK", "UTF-8");
    return handle;
}

IconvHandle& decoder()
{
    thread_local IconvHandle handle("UTF-8", "GBK");
    return handle;
}

// Length of the UTF-8 sequence that starts with this byte (at least 1).
size_t utf8SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// Runs the conversion over the whole input. Where a character has no
// counterpart, `replacement` is written, `skip` tells how many input bytes
// the bad character takes and `replaced` is set.
template <typename Skip>
QByteArray convert(IconvHandle& converter, const QByteArray& input, const QByteArray& replacement, Skip skip,
                   bool* replaced = nullptr)
{
    iconv_t h = converter.reset();
    QByteArray out(input.size() + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = size_t(input.size());
    size_t written = 0;
    while (inLeft > 0) {
        char* outPtr = out.data() + written;
        size_t outLeft = size_t(out.size()) - written;
        const size_t result = iconv(h, &in, &inLeft, &outPtr, &outLeft);
        written = size_t(out.size()) - outLeft;
        if (result != size_t(-1))
            break;
        if (errno == E2BIG || outLeft < size_t(replacement.size())) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ (no such character) or EINVAL (cut off at the end).
        if (replaced)
            *replaced = true;
        std::copy(replacement.cbegin(), replacement.cend(), out.data() + written);
        written += size_t(replacement.size());
        const size_t step = std::min(inLeft, skip(static_cast<unsigned char>(*in)));
        in += step;
        inLeft -= step;
    }
    out.truncate(qsizetype(written));
    return out;
}

// GBK bytes of one code point: 1 for ASCII and for the '?' of a character GBK
// lacks, 2 for the rest.
qint64 ansiWidth(char32_t codePoint)
{
    if (codePoint < 0x80)
        return 1;
    return toAnsi(QString::fromUcs4(&codePoint, 1)).size();
}

} // namespace

QByteArray toAnsi(const QString& text)
{
    if (text.isEmpty())
        return QByteArray();
    return convert(encoder(), text.toUtf8(), QByteArrayLiteral("?"),
                   [](unsigned char lead) { return utf8SequenceLength(lead); });
}

QString fromAnsi(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QString();
    return QString::fromUtf8(convert(decoder(), bytes, QByteArrayLiteral("\xEF\xBF\xBD"),
                                     [](unsigned char) { return size_t(1); }));
}

std::optional<QString> fromAnsiExact(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QString();
    bool replaced = false;
    const QByteArray utf8 = convert(decoder(), bytes, QByteArrayLiteral("\xEF\xBF\xBD"),
                                    [](unsigned char) { return size_t(1); }, &replaced);
    if (replaced)
        return std::nullopt;
    return QString::fromUtf8(utf8);
}

std::optional<QString> fromUtf8Exact(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

std::optional<QByteArray> toAnsiExact(const QString& text)
{
    if (text.isEmpty())
        return QByteArray();
    bool replaced = false;
    QByteArray bytes = convert(encoder(), text.toUtf8(), QByteArrayLiteral("?"),
                               [](unsigned char lead) { return utf8SequenceLength(lead); }, &replaced);
    // Read back as well, so that no character can come back as another one
    // (or a broken UTF-16 half as a '?'), whatever the converter maps.
    if (replaced || fromAnsiExact(bytes) != text)
        return std::nullopt;
    return bytes;
}

qint64 ansiLength(const QString& text)
{
    return toAnsi(text).size();
}

QString ansiLeft(const QString& text, qint64 bytes)
{
    qint64 used = 0;
    qsizetype end = 0;
    const QStringView view(text);
    while (end < view.size()) {
        qsizetype next = end + 1;
        char32_t cp = view[end].unicode();
        if (QChar::isHighSurrogate(cp) && next < view.size() && view[next].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(view[end], view[next]);
            ++next;
        }
        used += ansiWidth(cp);
        if (used > bytes)
            break;
        end = next;
    }
    return text.left(end);
}
