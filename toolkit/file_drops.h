#pragma once
// Taking files dropped on a widget from another program, or from Dovra itself.

#include <QPoint>
#include <functional>
#include <optional>
#include <string>

#include "toolkit/file_mime.h"

class QWidget;

namespace dovra {

// Lets `widget` take files dropped on it. A drag that carries URLs is taken where
// `targetAt` names a target for the pointer (in the widget's coordinates): as a copy, or
// with Shift held as a move where the source allows one. `dropped` gets the URLs (move set
// for a move) and that target once the drop is over and its event returned, since what it
// starts may ask questions of its own. The source is told of a copy either way, so it never
// deletes what it dragged: the move is `dropped`'s to make.
void AcceptFileDrops(QWidget& widget, std::function<std::optional<std::string>(QPoint)> targetAt,
                     std::function<void(const HandedUrls&, const std::string&)> dropped);

}  // namespace dovra
