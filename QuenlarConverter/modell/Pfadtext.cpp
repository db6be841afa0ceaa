/*
 * Converts paths between bytes and QString by giving each byte outside valid UTF-8 its own lone
 * surrogate, which roh() turns back. ort() and alsEinstellung() go through roh() and so work on
 * the true bytes; ausEinstellung() returns through text().
 */
#include "QuenlarConverter/modell/Pfadtext.h"

#include "TovraneCore/Utf8.h"

namespace Pfadtext {

namespace {

constexpr char16_t byteMarke = 0xDC00;  // U+DC80 ... U+DCFF: the bytes 0x80 ... 0xFF

bool istByte(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

}  // namespace

std::string roh(const QString& pfad) {
  std::string aus;
  aus.reserve(static_cast<size_t>(pfad.size()));
  qsizetype anfang = 0;  // start of the run of text not yet encoded
  const auto fasse = [&](qsizetype bis) {
    if (bis > anfang) aus += pfad.mid(anfang, bis - anfang).toStdString();
  };
  for (qsizetype i = 0; i < pfad.size(); ++i) {
    const char16_t c = pfad.at(i).unicode();
    // A low surrogate after a high one is half of a real character.
    const bool nachHoch = i > 0 && QChar::isHighSurrogate(pfad.at(i - 1).unicode());
    // Without the check on the preceding unit, U+1F4C0, stored as D83D DCC0, would be torn apart
    // and its second half written as byte 0xC0.
    if (!istByte(c) || nachHoch) continue;
    // Text before the byte goes out first to keep the order. For "Caf" plus U+DCE9, this writes
    // "Caf", then 0xE9 follows and the next run starts at 4.
    fasse(i);
    aus += static_cast<char>(c - byteMarke);
    anfang = i + 1;
  }
  fasse(pfad.size());
  return aus;
}

QString text(const std::string& pfad) {
  if (Utf8::gueltig(pfad)) return QString::fromStdString(pfad);
  QString aus;
  aus.reserve(static_cast<qsizetype>(pfad.size()));
  size_t i = 0;
  while (i < pfad.size()) {
    const size_t n = Utf8::sequenzLaenge(pfad, i);
    if (n > 0) {
      aus += QString::fromUtf8(pfad.data() + i, static_cast<qsizetype>(n));
      i += n;
    } else {
      // The unsigned cast matters where char is signed: 0xE9 would count as -23 and give U+DBE9
      // instead of U+DCE9.
      aus += QChar(static_cast<char16_t>(byteMarke + static_cast<unsigned char>(pfad[i])));
      ++i;
    }
  }
  return aus;
}

std::optional<std::string> ausOrt(const QUrl& ort) {
  if (!ort.isLocalFile()) return std::nullopt;
  // The fully encoded path is pure ASCII, so Latin-1 loses nothing.
  const QByteArray kodiert = ort.path(QUrl::FullyEncoded).toLatin1();
  return QByteArray::fromPercentEncoding(kodiert).toStdString();
}

QUrl ort(const QString& pfad) {
  const QByteArray bytes = QByteArray::fromStdString(roh(pfad));
  QUrl u;
  u.setScheme(QStringLiteral("file"));
  // "%", "?" and "#" are not exempt, so they stay part of the name. The path is already encoded;
  // DecodedMode would encode each "%" again.
  u.setPath(QString::fromLatin1(bytes.toPercentEncoding("/!$&'()*+,;=:@")), QUrl::TolerantMode);
  return u;
}

QVariant alsEinstellung(const QString& pfad) {
  const std::string bytes = roh(pfad);
  if (Utf8::gueltig(bytes)) return pfad;
  return QByteArray::fromStdString(bytes);
}

QString ausEinstellung(const QVariant& wert) {
  // The stored type tells the two forms apart; a missing value ends as an empty string.
  if (wert.metaType().id() == QMetaType::QByteArray) return text(wert.toByteArray().toStdString());
  return wert.toString();
}

}  // namespace Pfadtext
