/*
 * Takes paths apart purely as text: each splitting function copies its view into a std::filesystem
 * path and returns a plain string. The functions for the last part and for the rest strip trailing
 * slashes first, because the library would take "a/b/" to end in an empty name. No state is kept
 * between calls.
 */
#include "TovraneCore/Pfadteile.h"

#include <filesystem>

namespace Pfadteile {

namespace fs = std::filesystem;

namespace {

// The size test spares a lone "/": "a//" becomes "a", "//" becomes "/".
std::string_view ohneSchlussstrich(std::string_view pfad) {
  while (pfad.size() > 1 && pfad.back() == '/') pfad.remove_suffix(1);
  return pfad;
}

fs::path alsPfad(std::string_view pfad) { return fs::path(std::string(pfad)); }

}  // namespace

std::string geglaettet(std::string_view pfad) {
  if (pfad.empty()) return {};
  std::string aus = alsPfad(pfad).lexically_normal().string();
  // lexically_normal keeps a trailing separator ("a/" and "a/b/.." give "a/").
  while (aus.size() > 1 && aus.back() == '/') aus.pop_back();
  return aus.empty() ? "." : aus;
}

std::string name(std::string_view pfad) {
  pfad = ohneSchlussstrich(pfad);
  if (pfad == "/") return "/";
  return alsPfad(pfad).filename().string();
}

std::string ohneName(std::string_view pfad) {
  pfad = ohneSchlussstrich(pfad);
  if (pfad == "/") return "/";
  std::string aus = alsPfad(pfad).parent_path().string();
  while (aus.size() > 1 && aus.back() == '/') aus.pop_back();
  return aus;
}

std::string ordner(std::string_view pfad) {
  std::string o = ohneName(pfad);
  return o.empty() ? "." : o;
}

std::string stamm(std::string_view name) { return alsPfad(name).stem().string(); }

std::string endung(std::string_view name) {
  const std::string e = alsPfad(name).extension().string();
  // A name ending in a dot, such as "a.", has the extension ".", so it gives "" just like a name
  // without one.
  return e.empty() ? e : e.substr(1);
}

bool endetAuf(std::string_view pfad, std::string_view ende) {
  // Keeps the unsigned subtraction below from wrapping when the path is shorter than the ending.
  if (pfad.size() < ende.size()) return false;
  const std::string_view schluss = pfad.substr(pfad.size() - ende.size());
  const auto klein = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < ende.size(); ++i)
    if (klein(schluss[i]) != klein(ende[i])) return false;
  return true;
}

}  // namespace Pfadteile
