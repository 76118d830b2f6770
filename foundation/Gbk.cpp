#include "foundation/Gbk.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>

namespace kelvo {

namespace {

// iconv_t keeps conversion state, so every call opens its own: the functions stay thread-safe.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
  }
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // Converts all of in; on a sequence it cannot convert it calls onBad(in, left, out),
  // which appends its replacement and advances in past the bad input.
  template <typename OnBad>
  QByteArray convert(const QByteArray& input, OnBad onBad) {
    QByteArray out;
    out.reserve(input.size() * 2 + 8);
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    char buffer[4096];
    while (inLeft > 0) {
      char* dst = buffer;
      size_t dstLeft = sizeof buffer;
      const size_t rc = iconv(cd_, &in, &inLeft, &dst, &dstLeft);
      const int err = errno;
      out.append(buffer, dst - buffer);
      if (rc != static_cast<size_t>(-1)) continue;
      if (err == E2BIG) continue;
      // EILSEQ, or EINVAL for an incomplete sequence at the end.
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      onBad(in, inLeft, out);
    }
    return out;
  }

 private:
  iconv_t cd_;
};

int utf8SequenceLength(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

}  // namespace

QByteArray toGbk(const QString& text, const QByteArray& substitute, bool* lossless) {
  if (lossless) *lossless = true;
  Iconv cd("GBK", "UTF-8");
  // Qt writes valid UTF-8 (a lone surrogate becomes U+FFFD), so skipping one sequence
  // skips exactly one character.
  return cd.convert(text.toUtf8(), [&](char*& in, size_t& left, QByteArray& out) {
    const size_t skip = std::min<size_t>(left, utf8SequenceLength(static_cast<unsigned char>(*in)));
    in += skip;
    left -= skip;
    out.append(substitute);
    if (lossless) *lossless = false;
  });
}

QByteArray toGbk(const QString& text, bool* lossless) {
  return toGbk(text, QByteArrayLiteral("?"), lossless);
}

QString fromGbk(const QByteArray& bytes) {
  Iconv cd("UTF-8", "GBK");
  const QByteArray utf8 = cd.convert(bytes, [](char*& in, size_t& left, QByteArray& out) {
    ++in;
    --left;
    out.append("\xEF\xBF\xBD");  // U+FFFD
  });
  return QString::fromUtf8(utf8);
}

}  // namespace kelvo
