#include "toolkit/name_order.h"

#include <QString>
#include <algorithm>
#include <numeric>

namespace dovra {

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string CaseIgnoringKey(const std::string& name) {
  if (IsAscii(name)) {
    std::string key = name;
    for (char& c : key) c = LowerAscii(c);
    return key;
  }
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded().toStdString();
}

std::vector<size_t> CaseIgnoringOrder(const std::vector<std::string>& names) {
  std::vector<std::string> keys;
  keys.reserve(names.size());
  for (const std::string& name : names) keys.push_back(CaseIgnoringKey(name));
  std::vector<size_t> order(names.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (const int c = keys[a].compare(keys[b]); c != 0) return c < 0;
    return names[a] < names[b];
  });
  return order;
}

}  // namespace dovra
