#pragma once
// One entry of the tuning picker: plain values, stored as given.
#include <string>

struct Stimmungsknopf {
  std::string id;
  std::string name;
  std::string erklaerung;
  bool hervorgehoben = false;
  bool mitHz = false;

  bool operator==(const Stimmungsknopf&) const = default;
};
