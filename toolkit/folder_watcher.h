#pragma once
// Tells what other programs change in one host folder: names that come, go or change their
// attributes, and files whose contents are written (a download or a copy still running), so
// a list of the folder can follow both. Changes come in bursts and writes may go on for
// minutes: each report waits until the changes settle, and while they go on it comes at
// most every kLongestWaitMs.

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <set>
#include <string>

class QSocketNotifier;

namespace dovra {

class FolderWatcher : public QObject {
  Q_OBJECT

 public:
  // Quiet time that ends a burst, and the longest a change waits to be told.
  static constexpr int kSettleMs = 200;
  static constexpr int kLongestWaitMs = 500;

  explicit FolderWatcher(QObject* parent = nullptr);
  ~FolderWatcher() override;

  // Watches `hostFolder` from now on (and its parent, for the folder's own going); an empty
  // path watches nothing. A folder the system cannot watch is not watched, and nothing is
  // told of it. Changes not yet told of the folder watched before are dropped.
  void watch(const std::string& hostFolder);
  const std::string& folder() const { return folder_; }

 signals:
  // Names came, went or changed their attributes, or the folder itself went: the folder
  // must be read again. Sizes and times written meanwhile are included.
  void entriesChanged();
  // Only contents were written, of these names in the folder (sizes and times changed).
  void filesWritten(const QStringList& names);

 private:
  void Consume();
  // A change arrived: the report waits for quiet, but no longer than kLongestWaitMs after
  // the first change not yet told.
  void Pending();
  void Tell();
  void Unwatch();
  // Drops the watch `wd`, of a folder that left its path.
  void Forget(int& wd);

  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  int folderWatch_ = -1;
  int parentWatch_ = -1;
  std::string folder_;
  std::string folderName_;
  bool wantsParent_ = false;
  bool entriesChanged_ = false;
  std::set<std::string> written_;
  QTimer settle_;
  QElapsedTimer firstUntold_;
};

}  // namespace dovra
