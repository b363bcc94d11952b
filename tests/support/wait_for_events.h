#pragma once
// Waiting in a test for what the event loop brings (a mount change told, a timer).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace dovra::testing {

// Processes events until `done` holds, for at most 5 seconds; returns whether it holds.
inline bool WaitFor(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

}  // namespace dovra::testing
