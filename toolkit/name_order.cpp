/*
 * Sorts positions rather than the names themselves: each name gets one collation key up front, and
 * the comparisons then work on those keys.
 */
#include "toolkit/name_order.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <numeric>

namespace dovra {

namespace {

QCollator NameCollator() {
  QLocale locale = QLocale::system();
  if (locale.language() == QLocale::C) locale = QLocale(QLocale::English);
  QCollator collator(locale);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
}

}  // namespace

std::vector<size_t> CaseIgnoringOrder(const std::vector<std::string>& names) {
  const QCollator collator = NameCollator();
  std::vector<QCollatorSortKey> keys;
  keys.reserve(names.size());
  for (const std::string& name : names) {
    keys.push_back(collator.sortKey(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))));
  }
  std::vector<size_t> order(names.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (const int c = keys[a].compare(keys[b]); c != 0) return c < 0;
    // Equal keys fall back to the bytes, so "A" comes before "a" whatever their input order;
    // identical names may land either way, as std::sort is not stable.
    return names[a] < names[b];
  });
  return order;
}

}  // namespace dovra
