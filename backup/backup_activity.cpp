/*
 * Counts the living Scopes in one shared object, so nested copy loops signal only at the outermost
 * one.
 */
#include "backup/backup_activity.h"

namespace dovra {

BackupActivity& BackupActivity::instance() {
  static BackupActivity activity;
  return activity;
}

bool BackupActivity::running() const { return depth_ > 0; }

void BackupActivity::Enter() {
  // The depth changes before the signal, so a listener calling running() sees the new state.
  if (depth_++ == 0) emit runningChanged(true);
}

void BackupActivity::Leave() {
  if (--depth_ == 0) emit runningChanged(false);
}

BackupActivity::Scope::Scope() { instance().Enter(); }

BackupActivity::Scope::~Scope() { instance().Leave(); }

}  // namespace dovra
