// The anchor of the start-up benchmark: a bare Qt window that lists the current folder with
// QDir (names sorted with case ignored, in a list widget) and ends once its first frame is
// painted. Prints "first_frame_ns=<CLOCK_REALTIME at that moment> entries=<n>".

#include <time.h>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

namespace {

long long RealtimeNs() {
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Ends the program once the watched window has painted its first frame.
class FirstFrame : public QObject {
 public:
  explicit FirstFrame(int entries) : entries_(entries) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      QTimer::singleShot(0, [this] {
        std::printf("first_frame_ns=%lld entries=%d\n", RealtimeNs(), entries_);
        QCoreApplication::quit();
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  int entries_;
  bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  auto* list = new QListWidget(&window);
  list->setUniformItemSizes(true);
  list->setFlow(QListView::TopToBottom);
  list->setWrapping(true);
  list->setLayoutMode(QListView::Batched);
  const QFileInfoList files = QDir::current().entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
  QStringList names;
  names.reserve(files.size());
  for (const QFileInfo& file : files) names.push_back(file.fileName());
  list->addItems(names);
  window.setCentralWidget(list);
  window.resize(634, 406);
  FirstFrame firstFrame(static_cast<int>(names.size()));
  list->viewport()->installEventFilter(&firstFrame);
  window.show();
  return app.exec();
}
