#include "toolkit/file_drops.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWidget>
#include <utility>

namespace dovra {

namespace {

class FileDropFilter : public QObject {
 public:
  FileDropFilter(QWidget& widget, std::function<std::optional<std::string>(QPoint)> targetAt,
                 std::function<void(const HandedUrls&, const std::string&)> dropped)
      : QObject(&widget), targetAt_(std::move(targetAt)), dropped_(std::move(dropped)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
        Offer(*static_cast<QDragMoveEvent*>(event), event->type() == QEvent::DragEnter);
        return true;
      case QEvent::Drop:
        Drop(*static_cast<QDropEvent*>(event), watched);
        return true;
      default:
        return false;
    }
  }

 private:
  static bool CarriesFiles(const QDropEvent& event) {
    return event.mimeData() != nullptr && !HandedUrlsOf(*event.mimeData()).urls.isEmpty();
  }

  static Qt::DropAction ActionOf(const QDropEvent& event) {
    const bool move = event.modifiers().testFlag(Qt::ShiftModifier) && event.possibleActions().testFlag(Qt::MoveAction);
    return move ? Qt::MoveAction : Qt::CopyAction;
  }

  // A drag that enters is taken wherever it carries files, so that it is told as it moves
  // on which places take it.
  void Offer(QDragMoveEvent& event, bool entering) {
    if (!CarriesFiles(event) || (!entering && !targetAt_(event.position().toPoint()))) {
      event.ignore();
      return;
    }
    event.setDropAction(ActionOf(event));
    event.accept();
  }

  void Drop(QDropEvent& event, QObject* watched) {
    const std::optional<std::string> target = targetAt_(event.position().toPoint());
    if (!CarriesFiles(event) || !target) {
      event.ignore();
      return;
    }
    HandedUrls urls = HandedUrlsOf(*event.mimeData());
    urls.move = ActionOf(event) == Qt::MoveAction;
    // The source is told of a copy even for a move: Dovra moves the files itself and may
    // keep some (a No to its question), which a source deleting its files would lose.
    event.setDropAction(Qt::CopyAction);
    event.accept();
    QMetaObject::invokeMethod(
        watched, [dropped = dropped_, urls = std::move(urls), target = *target] { dropped(urls, target); },
        Qt::QueuedConnection);
  }

  std::function<std::optional<std::string>(QPoint)> targetAt_;
  std::function<void(const HandedUrls&, const std::string&)> dropped_;
};

}  // namespace

void AcceptFileDrops(QWidget& widget, std::function<std::optional<std::string>(QPoint)> targetAt,
                     std::function<void(const HandedUrls&, const std::string&)> dropped) {
  widget.setAcceptDrops(true);
  widget.installEventFilter(new FileDropFilter(widget, std::move(targetAt), std::move(dropped)));
}

}  // namespace dovra
