/*
 * Rewrites the text layer of a generated PDF where a font's ToUnicode map sends codes to CJK
 * radicals, so that copied or searched text gives ideographs instead. writePdfFile paints into
 * memory, passes the bytes through mendTextLayer and saves them with QSaveFile. mendTextLayer
 * reads the cross-reference table and trailer with Lexer and readDict, finds each ToUnicode stream
 * with its font's BaseFont, decodes it with streamData and edits it with mendCMap. The targets
 * come from the installed font that has that name, through radicalTargets, or from ownIdeograph.
 * The edited streams are appended as an incremental update. Where the file structure is not one
 * this code reads, the input bytes come back unchanged.
 */
#include "foundation/PdfText.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QPdfWriter>
#include <QRawFont>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <cctype>
#include <optional>
#include <zlib.h>

namespace kelvo::pdf {

// Covers the CJK Radicals Supplement block (2E80–2EFF) and the Kangxi Radicals block (2F00–2FDF).
bool isRadical(char32_t c) { return (c >= 0x2E80 && c <= 0x2EFF) || (c >= 0x2F00 && c <= 0x2FDF); }

namespace {

// ---- PDF and CMap tokens --------------------------------------------------------------

bool isWhite(char c) { return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
// A Word or Name token ends at one of these bytes or at whitespace.
bool isDelimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
         c == '/' || c == '%';
}

// start and end are byte offsets into the buffer, with end exclusive. End comes with start == end
// at the end of input. Bad consumes one byte, so the next call resumes just after it.
struct Token {
  enum Kind { End, Bad, Hex, ArrayOpen, ArrayClose, DictOpen, DictClose, String, Name, Word };
  Kind kind = End;
  qsizetype start = 0;
  qsizetype end = 0;
};

// Reads tokens from a position; copied to look ahead.
class Lexer {
 public:
  // Holds a pointer, so the buffer must outlive the lexer. A copy has its own position, which is
  // what look-ahead in refAt relies on.
  Lexer(const QByteArray& bytes, qsizetype pos) : bytes_(&bytes), pos_(pos) {}
  qsizetype pos() const { return pos_; }

  // Skips whitespace and %-comments up to the line end, repeatedly, before reading a token.
  Token next() {
    const QByteArray& b_ = *bytes_;
    const qsizetype n = b_.size();
    for (;;) {
      while (pos_ < n && isWhite(b_[pos_])) ++pos_;
      if (pos_ < n && b_[pos_] == '%') {
        while (pos_ < n && b_[pos_] != '\n' && b_[pos_] != '\r') ++pos_;
        continue;
      }
      break;
    }
    Token t;
    t.start = pos_;
    if (pos_ >= n) return t;
    const char c = b_[pos_];
    auto one = [&](Token::Kind k, int len) {
      pos_ += len;
      t.kind = k;
      t.end = pos_;
      return t;
    };
    if (c == '<') {
      // "<<" has to be tested before a hex string, since both start with '<'.
      if (pos_ + 1 < n && b_[pos_ + 1] == '<') return one(Token::DictOpen, 2);
      qsizetype i = pos_ + 1;
      while (i < n && b_[i] != '>') {
        // A non-hex, non-white byte makes this Bad, and only the '<' is consumed.
        if (!isWhite(b_[i]) && !std::isxdigit(static_cast<unsigned char>(b_[i]))) return one(Token::Bad, 1);
        ++i;
      }
      if (i >= n) return one(Token::Bad, 1);
      return one(Token::Hex, int(i + 1 - pos_));
    }
    if (c == '>') return (pos_ + 1 < n && b_[pos_ + 1] == '>') ? one(Token::DictClose, 2) : one(Token::Bad, 1);
    if (c == '[') return one(Token::ArrayOpen, 1);
    if (c == ']') return one(Token::ArrayClose, 1);
    if (c == ')') return one(Token::Bad, 1);
    // Counts parentheses, and a backslash skips the next byte so that \) does not close the
    // string. Example: "(a(b)c)" takes depth 1, 2, 1, 0 and gives a 7-byte String.
    if (c == '(') {
      int depth = 0;
      for (qsizetype i = pos_; i < n; ++i) {
        if (b_[i] == '\\') {
          ++i;
        } else if (b_[i] == '(') {
          ++depth;
        } else if (b_[i] == ')' && --depth == 0) {
          return one(Token::String, int(i + 1 - pos_));
        }
      }
      return one(Token::Bad, 1);
    }
    // Braces in CMaps become one-byte Words, so they never end a dictionary or array parse as Bad.
    if (c == '{' || c == '}') return one(Token::Word, 1);
    qsizetype i = pos_ + 1;
    while (i < n && !isWhite(b_[i]) && !isDelimiter(b_[i])) ++i;
    // A Name keeps its slash, which is why dictionary keys are looked up as "/Root", "/Length" and
    // so on.
    return one(c == '/' ? Token::Name : Token::Word, int(i - pos_));
  }

 private:
  const QByteArray* bytes_;
  qsizetype pos_;
};

// A view into b with no copy, valid only while b lives.
QByteArrayView textOf(const QByteArray& b, const Token& t) { return QByteArrayView(b).sliced(t.start, t.end - t.start); }

bool isWord(const QByteArray& b, const Token& t, QByteArrayView w) {
  return t.kind == Token::Word && textOf(b, t) == w;
}

// Only unsigned digit Words are accepted; signs and points give nothing. The 12-digit cap keeps
// the value inside qint64.
std::optional<qint64> integer(const QByteArray& b, const Token& t) {
  if (t.kind != Token::Word || t.end - t.start > 12) return std::nullopt;
  const QByteArrayView v = textOf(b, t);
  for (char c : v)
    if (c < '0' || c > '9') return std::nullopt;
  bool ok = false;
  const qint64 n = v.toLongLong(&ok);
  return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Drops the angle brackets and whitespace. An odd count gets a trailing 0, so <2E8> gives the
// bytes 2E 80.
std::optional<QByteArray> hexBytes(const QByteArray& b, const Token& t) {
  if (t.kind != Token::Hex) return std::nullopt;
  QByteArray digits;
  for (char c : textOf(b, t).sliced(1, t.end - t.start - 2))
    if (!isWhite(c)) digits += c;
  if (digits.size() % 2) digits += '0';
  return QByteArray::fromHex(digits);
}

// Example: the bytes 2E 80 give 0x2E80. Only four bytes fit, which is why bfrange sources longer
// than 4 are refused.
quint32 bigEndian(const QByteArray& bytes) {
  quint32 v = 0;
  for (char c : bytes) v = (v << 8) | quint8(c);
  return v;
}

// Example: 0x41 gives "<0041>". Output is always four upper-case digits.
QByteArray hex16(char16_t u) { return '<' + QByteArray::number(uint(u), 16).toUpper().rightJustified(4, '0') + '>'; }

// ---- Objects, as far as the trailer and font dictionaries need them -----------------------

struct Ref {
  int num = 0;
  int gen = 0;
};

// "12 0 R" gives Ref{12, 0}. The look-ahead copy is moved into lx only when the whole reference
// matched, so a lone integer stays one value.
std::optional<Ref> refAt(const QByteArray& b, Lexer& lx, const Token& first) {
  const auto num = integer(b, first);
  if (!num) return std::nullopt;
  Lexer ahead = lx;
  const auto gen = integer(b, ahead.next());
  if (!gen || !isWord(b, ahead.next(), "R")) return std::nullopt;
  lx = ahead;
  return Ref{int(*num), int(*gen)};
}

// The byte span of the value's text in the file, plus the reference when it is indirect. rawOf
// copies the span back verbatim into the new trailer.
struct Value {
  qsizetype start = 0;
  qsizetype end = 0;
  std::optional<Ref> ref;
};
using Dict = QHash<QByteArray, Value>;

std::optional<Dict> readDict(const QByteArray& b, Lexer& lx, int depth);

// One value from its first token on; where it ends.
std::optional<Value> readValue(const QByteArray& b, Lexer& lx, const Token& first, int depth) {
  // Caps nesting of arrays and dictionaries at 32 levels, which bounds the recursion.
  if (depth > 32) return std::nullopt;
  Value v{first.start, first.end, std::nullopt};
  switch (first.kind) {
    case Token::Hex:
    case Token::String:
    case Token::Name:
      return v;
    case Token::Word:
      if ((v.ref = refAt(b, lx, first))) v.end = lx.pos();
      return v;
    case Token::ArrayOpen:
      for (Token t = lx.next();; t = lx.next()) {
        if (t.kind == Token::ArrayClose) {
          v.end = t.end;
          return v;
        }
        // Elements are parsed only to find the closing bracket; their values are dropped.
        if (!readValue(b, lx, t, depth + 1)) return std::nullopt;
      }
    case Token::DictOpen:
      if (!readDict(b, lx, depth + 1)) return std::nullopt;
      v.end = lx.pos();
      return v;
    // End, Bad and stray closers where a value is expected fail the whole dictionary.
    default:
      return std::nullopt;
  }
}

// The entries of a dictionary whose "<<" was just read.
std::optional<Dict> readDict(const QByteArray& b, Lexer& lx, int depth) {
  Dict d;
  // End of input is not a Name, so an unterminated dictionary gives nothing. A duplicate key keeps
  // its last value.
  for (Token key = lx.next(); key.kind != Token::DictClose; key = lx.next()) {
    if (key.kind != Token::Name) return std::nullopt;
    const auto v = readValue(b, lx, lx.next(), depth);
    if (!v) return std::nullopt;
    d.insert(textOf(b, key).toByteArray(), *v);
  }
  return d;
}

QByteArray rawOf(const QByteArray& b, const Value& v) { return b.mid(v.start, v.end - v.start); }

struct Xref {
  QHash<int, qsizetype> offsets;  // in-use objects
  qsizetype at = 0;
  Dict trailer;
};

// Reads only a classic xref table. "startxref" has to fall in the last 1024 bytes. Each subsection
// is "first count" followed by count entries of offset, generation and n or f. Free entries are
// skipped.
std::optional<Xref> readXref(const QByteArray& b) {
  Xref x;
  const qsizetype mark = b.lastIndexOf("startxref");
  if (mark < 0 || mark < b.size() - 1024) return std::nullopt;
  Lexer tail(b, mark + 9);
  const auto at = integer(b, tail.next());
  if (!at || *at >= b.size()) return std::nullopt;
  x.at = qsizetype(*at);
  Lexer lx(b, x.at);
  if (!isWord(b, lx.next(), "xref")) return std::nullopt;
  for (Token t = lx.next(); !isWord(b, t, "trailer"); t = lx.next()) {
    const auto first = integer(b, t);
    const auto count = integer(b, lx.next());
    // Bounds the entry loop and keeps object numbers within int.
    if (!first || !count || *first + *count > 8'000'000) return std::nullopt;
    for (qint64 i = 0; i < *count; ++i) {
      const auto offset = integer(b, lx.next());
      const auto gen = integer(b, lx.next());
      const Token kind = lx.next();
      if (!offset || !gen || !(isWord(b, kind, "n") || isWord(b, kind, "f"))) return std::nullopt;
      if (isWord(b, kind, "n")) {
        if (*offset >= b.size()) return std::nullopt;
        x.offsets.insert(int(*first + i), qsizetype(*offset));
      }
    }
  }
  if (lx.next().kind != Token::DictOpen) return std::nullopt;
  auto trailer = readDict(b, lx, 0);
  // A file that is encrypted or already updated is left as it is.
  if (!trailer || !trailer->contains("/Root") || !trailer->contains("/Size") || trailer->contains("/Prev") ||
      trailer->contains("/Encrypt") || trailer->contains("/XRefStm"))
    return std::nullopt;
  x.trailer = *trailer;
  return x;
}

// An object's header ("n g obj") read; false when the offset does not hold that object.
bool objectHeader(const QByteArray& b, Lexer& lx, int num, int* gen) {
  const auto n = integer(b, lx.next());
  const auto g = integer(b, lx.next());
  if (!n || !g || *n != num || !isWord(b, lx.next(), "obj")) return false;
  *gen = int(*g);
  return true;
}

// Stops on Z_STREAM_END; anything else gives nothing. Output over 16 MiB is refused. Z_OK with all
// input consumed and output room left means a truncated stream, and that is turned into an error.
std::optional<QByteArray> inflated(const QByteArray& packed) {
  constexpr qsizetype kMax = 16 << 20;  // a text map is a few kilobytes
  z_stream s{};
  if (inflateInit(&s) != Z_OK) return std::nullopt;
  QByteArray out;
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
  s.avail_in = uInt(packed.size());
  char chunk[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    s.next_out = reinterpret_cast<Bytef*>(chunk);
    s.avail_out = sizeof chunk;
    rc = inflate(&s, Z_NO_FLUSH);
    out.append(chunk, qsizetype(sizeof chunk - s.avail_out));
    if (out.size() > kMax || (rc == Z_OK && s.avail_in == 0 && s.avail_out != 0)) rc = Z_DATA_ERROR;
  }
  inflateEnd(&s);
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

// compressBound gives the largest possible size, and the buffer is trimmed to what compress2
// wrote. An empty result means failure, and the caller treats it that way.
QByteArray deflated(const QByteArray& data) {
  uLongf size = compressBound(uLong(data.size()));
  QByteArray out(qsizetype(size), Qt::Uninitialized);
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
                uLong(data.size()), Z_BEST_COMPRESSION) != Z_OK)
    return {};
  out.resize(qsizetype(size));
  return out;
}

// A stream's decoded bytes, or nothing when it is not a plain or deflated stream.
std::optional<QByteArray> streamData(const QByteArray& b, const Xref& x, int num, int* gen) {
  // The -1 only seeds the lexer. The contains test below short-circuits before objectHeader reads
  // from it.
  Lexer lx(b, x.offsets.value(num, -1));
  if (!x.offsets.contains(num) || !objectHeader(b, lx, num, gen) || lx.next().kind != Token::DictOpen)
    return std::nullopt;
  const auto dict = readDict(b, lx, 0);
  // Streams with /DecodeParms are refused, so only unpredicted Flate or unfiltered data comes
  // through.
  if (!dict || !isWord(b, lx.next(), "stream") || !dict->contains("/Length") || dict->contains("/DecodeParms"))
    return std::nullopt;
  qsizetype at = lx.pos();
  // The data starts after a CRLF or LF that follows "stream"; a bare CR is refused.
  if (b.mid(at, 2) == "\r\n")
    at += 2;
  else if (b.mid(at, 1) == "\n")
    at += 1;
  else
    return std::nullopt;
  const Value length = dict->value("/Length");
  std::optional<qint64> n;
  // An indirect /Length is read as the first token after that object's header.
  if (length.ref) {
    int g = 0;
    Lexer ll(b, x.offsets.value(length.ref->num, -1));
    if (!x.offsets.contains(length.ref->num) || !objectHeader(b, ll, length.ref->num, &g)) return std::nullopt;
    n = integer(b, ll.next());
  } else {
    Lexer ll(b, length.start);
    n = integer(b, ll.next());
  }
  // The declared length must fit in the bytes that remain and be followed by "endstream".
  if (!n || *n > b.size() - at) return std::nullopt;
  Lexer after(b, at + qsizetype(*n));
  if (!isWord(b, after.next(), "endstream")) return std::nullopt;
  const QByteArray data = b.mid(at, qsizetype(*n));
  if (!dict->contains("/Filter")) return data;
  QByteArray filter = rawOf(b, dict->value("/Filter"));
  // "[ /FlateDecode ]" becomes "/FlateDecode"; a chain of filters does not match and is refused.
  filter.replace(' ', "").replace('[', "").replace(']', "");
  if (filter != "/FlateDecode") return std::nullopt;
  return inflated(data);
}

// ---- The installed fonts ----------------------------------------------------------------

QByteArray squeezed(QByteArrayView name) {
  QByteArray out;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c))) out += char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The PostScript name in a font's name table.
QByteArray postScriptName(const QRawFont& font) {
  const QByteArray t = font.fontTable("name");
  if (t.size() < 6) return {};
  const auto u16 = [&](qsizetype at) { return at + 2 <= t.size() ? qFromBigEndian<quint16>(t.constData() + at) : 0; };
  const int count = u16(2);
  const int strings = u16(4);
  for (int i = 0; i < count; ++i) {
    const qsizetype r = 6 + 12 * qsizetype(i);
    const int platform = u16(r), nameId = u16(r + 6), len = u16(r + 8), off = u16(r + 10);
    if (nameId != 6 || strings + off + len > t.size()) continue;
    const QByteArray raw = t.mid(strings + off, len);
    // Platform 1 strings are single-byte. The others are UTF-16BE, and taking each odd byte keeps
    // the low half, which is enough for ASCII names.
    if (platform == 1) return raw;
    QByteArray ascii;
    for (qsizetype k = 1; k < raw.size(); k += 2) ascii += raw[k];
    return ascii;
  }
  return {};
}

// Compares squeezed PostScript names of every style of a family, loaded at size 12. tried stops a
// family from being loaded twice across the two passes.
QRawFont installedFont(const QByteArray& psName) {
  const QByteArray wanted = squeezed(psName);
  if (wanted.isEmpty()) return {};
  auto match = [&](const QString& family) -> QRawFont {
    for (const QString& style : QFontDatabase::styles(family)) {
      const QRawFont raw = QRawFont::fromFont(QFontDatabase::font(family, style, 12));
      if (raw.isValid() && squeezed(postScriptName(raw)) == wanted) return raw;
    }
    return {};
  };
  // Families named like the font first (Noto Sans CJK SC is NotoSansCJKsc-Regular), then every
  // family that writes Chinese, Japanese or Korean.
  QStringList tried;
  for (const QString& family : QFontDatabase::families()) {
    if (!wanted.startsWith(squeezed(family.toUtf8()))) continue;
    tried << family;
    if (const QRawFont raw = match(family); raw.isValid()) return raw;
  }
  for (auto system : {QFontDatabase::SimplifiedChinese, QFontDatabase::TraditionalChinese, QFontDatabase::Japanese,
                      QFontDatabase::Korean})
    for (const QString& family : QFontDatabase::families(system)) {
      if (tried.contains(family)) continue;
      tried << family;
      if (const QRawFont raw = match(family); raw.isValid()) return raw;
    }
  return {};
}

// Each radical the font draws with an ideograph's glyph, with that ideograph: the radical's own
// decomposition when it shares the glyph, else the first in the unified block, extension A,
// then the compatibility ideographs.
QHash<char16_t, char16_t> radicalTargets(const QRawFont& font) {
  QHash<char16_t, char16_t> out;
  QString radicals;
  for (char16_t r = 0x2E80; r <= 0x2FDF; ++r)
    if (isRadical(r)) radicals += QChar(r);
  const QList<quint32> radicalGlyphs = font.glyphIndexesForString(radicals);
  if (radicalGlyphs.size() != radicals.size()) return out;
  QMultiHash<quint32, char16_t> radicalsOf;
  for (qsizetype i = 0; i < radicals.size(); ++i)
    if (radicalGlyphs[i]) radicalsOf.insert(radicalGlyphs[i], radicals[i].unicode());
  QString ideographs;
  for (auto [from, to] : {std::pair<char16_t, char16_t>{0x4E00, 0x9FFF}, {0x3400, 0x4DBF}, {0xF900, 0xFAFF}})
    for (char32_t c = from; c <= to; ++c) ideographs += QChar(char16_t(c));
  const QList<quint32> glyphs = font.glyphIndexesForString(ideographs);
  if (glyphs.size() != ideographs.size()) return out;
  for (qsizetype i = 0; i < ideographs.size(); ++i) {
    if (!glyphs[i] || !radicalsOf.contains(glyphs[i])) continue;
    for (char16_t r : radicalsOf.values(glyphs[i])) {
      const QString own = QChar(r).decomposition();
      const bool ownShares = own.size() == 1 && font.glyphIndexesForString(own).value(0) == glyphs[i];
      if (ownShares)
        out.insert(r, own[0].unicode());
      else if (!out.contains(r))
        out.insert(r, ideographs[i].unicode());
    }
  }
  return out;
}

// Used when no installed font has the name: the radical's decomposition, when it is a single
// non-radical character from 0x3400 on, else 0 (no change).
char16_t ownIdeograph(char16_t radical) {
  const QString d = QChar(radical).decomposition();
  return d.size() == 1 && !isRadical(d[0].unicode()) && d[0].unicode() >= 0x3400 ? d[0].unicode() : 0;
}

}  // namespace

// Returns an empty text both for a map it cannot read and for one it would not change, and the
// caller skips either. Edits are collected in token order and never overlap, so one splice pass at
// the end applies them.
QByteArray mendCMap(const QByteArray& cmap, const RadicalTarget& target) {
  struct Edit {
    qsizetype start, end;
    QByteArray text;
  };
  QList<Edit> edits;
  qsizetype grown = 0;  // what the edits add: a map of many runs over radicals is not worth mending
  auto mended = [&](char16_t u) -> char16_t {
    if (!isRadical(u)) return 0;
    const char16_t t = target(u);
    // The target must be a non-zero, non-radical, non-surrogate character, since a single 16-bit
    // value stands for it.
    return t && !isRadical(t) && !QChar::isSurrogate(t) ? t : 0;
  };
  auto mendHex = [&](const Token& t) {
    const auto d = hexBytes(cmap, t);
    if (!d) return false;
    if (d->size() == 2)
      if (const char16_t m = mended(char16_t(bigEndian(*d)))) edits.append({t.start, t.end, hex16(m)});
    return true;
  };
  Lexer lx(cmap, 0);
  for (Token t = lx.next(); t.kind != Token::End; t = lx.next()) {
    if (t.kind == Token::Bad) return {};
    if (isWord(cmap, t, "beginbfchar")) {
      for (Token src = lx.next(); !isWord(cmap, src, "endbfchar"); src = lx.next())
        if (src.kind != Token::Hex || !mendHex(lx.next())) return {};
    } else if (isWord(cmap, t, "beginbfrange")) {
      for (Token lo = lx.next(); !isWord(cmap, lo, "endbfrange"); lo = lx.next()) {
        const auto first = hexBytes(cmap, lo), last = hexBytes(cmap, lx.next());
        if (!first || !last || first->isEmpty() || first->size() > 4 || first->size() != last->size() ||
            bigEndian(*first) > bigEndian(*last))
          return {};
        // Example: <0010> to <0012> gives count 3.
        const quint32 count = bigEndian(*last) - bigEndian(*first) + 1;
        const Token dst = lx.next();
        if (dst.kind == Token::ArrayOpen) {
          Token e = lx.next();
          for (; e.kind == Token::Hex; e = lx.next())
            if (!mendHex(e)) return {};
          if (e.kind != Token::ArrayClose) return {};
          continue;
        }
        const auto d = hexBytes(cmap, dst);
        if (!d) return {};
        // A run of codes onto a run of characters: where it runs over radicals, the same codes
        // onto a list (at most a row of 256 codes, as the format allows).
        if (d->size() != 2 || count > 256) continue;
        const quint32 u = bigEndian(*d);
        // Skips runs that leave the 16-bit range or never touch 2E80..2FDF. Example: codes
        // <0001>..<0003> onto <2F00> become a list of three entries, each a radical's target or
        // its own value.
        if (u + count - 1 > 0xFFFF || u + count - 1 < 0x2E80 || u > 0x2FDF) continue;
        QByteArray list = "[";
        bool changed = false;
        for (quint32 i = 0; i < count; ++i) {
          const char16_t m = mended(char16_t(u + i));
          changed = changed || m;
          list += (i ? " " : "") + hex16(m ? m : char16_t(u + i));
        }
        if (!changed) continue;
        grown += list.size();
        // Gives up once the lists add more than four times the map plus 1 MiB.
        if (grown > cmap.size() * 4 + (1 << 20)) return {};
        edits.append({dst.start, dst.end, list + ']'});
      }
    }
  }
  if (edits.isEmpty()) return {};
  QByteArray out;
  qsizetype at = 0;
  for (const Edit& e : edits) {
    out += QByteArrayView(cmap).sliced(at, e.start - at);
    out += e.text;
    at = e.end;
  }
  out += QByteArrayView(cmap).sliced(at);
  return out;
}

RadicalTarget installedFontTargets(const QByteArray& baseFont) {
  QByteArray name = baseFont.startsWith('/') ? baseFont.mid(1) : baseFont;
  // Drops a subset tag such as "ABCDEF+", six characters and a plus, so the cache and font search
  // use the bare name.
  if (name.size() > 7 && name[6] == '+') name = name.mid(7);  // a subset's tag
  static QMutex mutex;
  // Results, including "no such font", are cached by name for the whole process, because each
  // lookup loads every style of many families.
  static QHash<QByteArray, std::optional<QHash<char16_t, char16_t>>> known;  // nothing: no such font
  std::optional<QHash<char16_t, char16_t>> targets;
  {
    QMutexLocker lock(&mutex);
    auto it = known.find(name);
    if (it == known.end()) {
      const QRawFont font = installedFont(name);
      it = known.insert(name, font.isValid() ? std::optional(radicalTargets(font)) : std::nullopt);
    }
    // Copied out so the lock is released before the lookup is used.
    targets = *it;
  }
  if (!targets) return ownIdeograph;
  // The lambda owns its copy of the table.
  return [found = std::move(*targets)](char16_t radical) { return found.value(radical, 0); };
}

QByteArray mendTextLayer(const QByteArray& pdf, const TargetsForFont& targets) {
  if (!pdf.startsWith("%PDF-")) return pdf;
  const auto xref = readXref(pdf);
  if (!xref) return pdf;

  // The fonts' text maps, each with the name of a font that uses it.
  QMap<int, QByteArray> maps;
  // Any object whose header does not match its offset aborts with the original bytes. Objects that
  // are not dictionaries are skipped. The first font found keeps a map, and QMap keeps the maps in
  // object-number order.
  for (auto it = xref->offsets.cbegin(); it != xref->offsets.cend(); ++it) {
    Lexer lx(pdf, it.value());
    int gen = 0;
    if (!objectHeader(pdf, lx, it.key(), &gen)) return pdf;
    if (lx.next().kind != Token::DictOpen) continue;
    const auto dict = readDict(pdf, lx, 0);
    if (!dict) return pdf;
    const Value map = dict->value("/ToUnicode");
    if (map.ref && !maps.contains(map.ref->num)) maps.insert(map.ref->num, rawOf(pdf, dict->value("/BaseFont")));
  }

  struct Mended {
    int num, gen;
    QByteArray data;
  };
  QList<Mended> mended;
  for (auto it = maps.cbegin(); it != maps.cend(); ++it) {
    int gen = 0;
    const auto cmap = streamData(pdf, *xref, it.key(), &gen);
    if (!cmap) continue;
    const QByteArray fixed = mendCMap(*cmap, targets(it.value()));
    if (fixed.isEmpty()) continue;
    const QByteArray packed = deflated(fixed);
    // A map that cannot be decoded is skipped, but a failed deflate leaves the whole file
    // unchanged.
    if (packed.isEmpty()) return pdf;
    mended.append({it.key(), gen, packed});
  }
  if (mended.isEmpty()) return pdf;

  QByteArray out = pdf;
  // Ensures each appended "n g obj" starts on its own line.
  if (!out.endsWith('\n') && !out.endsWith('\r')) out += '\n';
  QList<std::pair<int, qsizetype>> entries;
  // The old /Size is raised when needed to cover the replacement objects' numbers.
  int size = int(integer(pdf, Lexer(pdf, xref->trailer.value("/Size").start).next()).value_or(0));
  for (const Mended& m : mended) {
    // out starts as a copy of pdf, so these offsets are already absolute file offsets.
    entries.append({m.num, out.size()});
    size = std::max(size, m.num + 1);
    // Same number and generation, so readers of the new xref take this object instead of the old
    // one.
    out += QByteArray::number(m.num) + ' ' + QByteArray::number(m.gen) + " obj\n<<\n/Length " +
           QByteArray::number(m.data.size()) + "\n/Filter /FlateDecode\n>>\nstream\n" + m.data +
           "\nendstream\nendobj\n";
  }
  const qsizetype at = out.size();
  out += "xref\n";
  // One single-entry subsection per object, for example "12 1\n0000034567 00000 n \n". Each entry
  // line is 20 bytes, space and newline included.
  for (const auto& [num, offset] : entries) {
    const int gen = std::find_if(mended.cbegin(), mended.cend(), [&](const Mended& m) { return m.num == num; })->gen;
    out += QByteArray::number(num) + " 1\n" + QByteArray::number(offset).rightJustified(10, '0') + ' ' +
           QByteArray::number(gen).rightJustified(5, '0') + " n \n";
  }
  // /Root, /Info and /ID are copied verbatim. /Prev points at the old table, so every other object
  // is still found there.
  out += "trailer\n<<\n/Size " + QByteArray::number(size) + "\n/Root " + rawOf(pdf, xref->trailer.value("/Root"));
  for (const char* key : {"/Info", "/ID"})
    if (xref->trailer.contains(key)) out += '\n' + QByteArray(key) + ' ' + rawOf(pdf, xref->trailer.value(key));
  out += "\n/Prev " + QByteArray::number(xref->at) + "\n>>\nstartxref\n" + QByteArray::number(at) + "\n%%EOF\n";
  return out;
}

QFont unshaped(QFont font) {
  // Adds PreferNoShaping and keeps the font's other strategy flags.
  font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
  return font;
}

bool writePdfFile(const QString& path, const PdfPainter& paint, QString* error) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    // The writer is scoped so its destructor finishes the PDF into the buffer before the buffer is
    // read. When paint fails, any message it set in error is kept.
    QPdfWriter writer(&buffer);
    if (!paint(writer, error)) return false;
  }
  if (buffer.data().isEmpty()) return true;  // nothing painted, no file
  const QByteArray bytes = mendTextLayer(buffer.data());
  // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
  // leaves any earlier file in place.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    if (error)
      *error = QStringLiteral("无法写入PDF文件 %1：请检查文件夹是否存在、是否有写入权限（%2）").arg(path, file.errorString());
    return false;
  }
  return true;
}

}  // namespace kelvo::pdf
