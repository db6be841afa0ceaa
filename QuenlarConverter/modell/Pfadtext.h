#pragma once
// Paths between the window (QString) and the converter core (std::string
// holding the path's bytes), the one place for it in the model. Both ways
// are lossless: a name that is not UTF-8 (a folder "Caf\xe9" as a file
// manager drops it) keeps its bytes. The valid UTF-8 of a path becomes its
// characters; every byte outside it becomes the lone low surrogate
// U+DC80 ... U+DCFF of that byte (which no UTF-8 text can hold), and back.
// Shown, such a byte reads as a replacement mark.
#include <QString>
#include <QUrl>
#include <QVariant>

#include <optional>
#include <string>

namespace Pfadtext {

std::string roh(const QString& pfad);
QString text(const std::string& pfad);

inline std::optional<std::string> roh(const std::optional<QString>& pfad) {
  if (!pfad) return std::nullopt;
  return roh(*pfad);
}
inline std::optional<QString> text(const std::optional<std::string>& pfad) {
  if (!pfad) return std::nullopt;
  return text(*pfad);
}

// The bytes of a local file URL's path (its percent-encoding undone byte by
// byte, not read as UTF-8); none for a URL that names no local file.
std::optional<std::string> ausOrt(const QUrl& ort);
// The local file URL of a path, its bytes percent-encoded as they are (a
// byte that is not UTF-8 stays that byte: "Caf\xe9" -> "file:///Caf%E9").
QUrl ort(const QString& pfad);

// A path as a value of the settings file, lossless: its text when the path
// is UTF-8, else its bytes (QSettings stores a byte array as it is); and
// back from either.
QVariant alsEinstellung(const QString& pfad);
QString ausEinstellung(const QVariant& wert);

}  // namespace Pfadtext
