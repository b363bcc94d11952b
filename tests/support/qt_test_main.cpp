// GoogleTest main for the widget tests: one QApplication, on the offscreen platform unless
// the environment names another, and the record of backups in a folder of the run's own,
// never the user's.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const QTemporaryDir stateHome;
  qputenv("XDG_STATE_HOME", stateHome.path().toUtf8());
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
