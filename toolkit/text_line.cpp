/*
 * Measures accented capitals' real ink and adds any overshoot above and below, which keeps centred
 * text centred.
 */
#include "toolkit/text_line.h"

#include <QFontMetrics>
#include <QString>
#include <algorithm>

namespace dovra {

int CentredLineHeight(const QFontMetrics& metrics) {
  const int capitalsTop = -metrics.tightBoundingRect(QStringLiteral(u"ÄÅÉÖÜ")).top();
  return metrics.height() + 2 * std::max(capitalsTop - metrics.ascent(), 0);
}

}  // namespace dovra
