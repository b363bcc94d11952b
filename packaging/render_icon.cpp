// Renders Dovra's icon, the floppy of the about box, as hicolor PNG files:
//   dovra_render_icon <folder> <size>...  writes <folder>/<size>x<size>/org.dovra.Dovra.png

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include <cstdio>

#include "toolkit/image_list.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");  // runs during the build, with no display
  QGuiApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <folder> <size>...\n", argv[0]);
    return 2;
  }
  const QIcon floppy = dovra::ImageDisks().icon(1);
  for (int i = 2; i < argc; ++i) {
    const int side = QString(argv[i]).toInt();
    const QString folder = QString("%1/%2x%2").arg(argv[1]).arg(side);
    if (side <= 0 || !QDir().mkpath(folder) ||
        !floppy.pixmap(QSize(side, side)).save(folder + "/org.dovra.Dovra.png")) {
      std::fprintf(stderr, "cannot write the %s pixel icon into %s\n", argv[i], argv[1]);
      return 1;
    }
  }
  return 0;
}
