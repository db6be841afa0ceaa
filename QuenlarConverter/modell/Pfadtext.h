#pragma once
// Paths between the window (QString) and the converter core (std::string
// holding the path's bytes): the file system's encoding both ways
// (QFile::encodeName / decodeName), the one place for it in the model.
#include <QFile>
#include <QString>

#include <optional>
#include <string>

namespace Pfadtext {

inline std::string roh(const QString& pfad) { return QFile::encodeName(pfad).toStdString(); }
inline QString text(const std::string& pfad) { return QFile::decodeName(QByteArray::fromStdString(pfad)); }

inline std::optional<std::string> roh(const std::optional<QString>& pfad) {
  if (!pfad) return std::nullopt;
  return roh(*pfad);
}
inline std::optional<QString> text(const std::optional<std::string>& pfad) {
  if (!pfad) return std::nullopt;
  return text(*pfad);
}

}  // namespace Pfadtext
