#pragma once
// What a benchmark installs in place of the user: nobody to ask, no program to start.

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/platform/platform.h"
#include "core/platform/programs.h"
#include "core/platform/ui.h"

namespace dovra::bench {

// Answers every question with Cancel and shows nothing.
class SilentUi : public Ui {
 public:
  int MsgBox(const std::string&, int, const std::string&) override { return mb::kCancel; }
  std::string InputBox(const std::string&, const std::string&, const std::string&) override { return {}; }
  std::optional<FontSpec> FontDialog(const FontSpec&) override { return std::nullopt; }
  std::string SaveDialog(const FileDialogSpec&) override { return {}; }
  std::string OpenDialog(const FileDialogSpec&) override { return {}; }
  void SetBusy(bool) override {}
  void Yield() override {}
  void WaitWhile(const std::function<void()>& work) override { work(); }
  void ShowModal(ModalForm&) override {}
};

// Starts nothing.
class NoPrograms : public ProgramStarter {
 public:
  void Start(const HostCommand&, int, ExitHandler) override {}
  void Reap() override {}
};

// The DOS path of a host path on the installed platform. Throws when no drive holds it.
inline std::string DosPathOf(const std::string& hostPath) {
  const std::optional<std::string> dos = platform().ToDos(hostPath);
  if (!dos) throw std::runtime_error("no DOS path for " + hostPath);
  return *dos;
}

// Drive C: alone, the host's root.
inline DriveTable HostRootOnly() {
  Drive root;
  root.letter = 'C';
  root.type = kDriveFixed;
  root.hostRoot = "/";
  return DriveTable({root});
}

// A platform over `drives` with nobody to ask and no programs to start, installed for as
// long as the object lives.
class InstalledPlatform {
 public:
  InstalledPlatform(DriveTable drives, const std::string& settingsHost, const std::string& programFolder)
      : platform_(std::move(drives), settingsHost, ui_, starter_, programFolder), installed_(platform_) {}

 private:
  SilentUi ui_;
  NoPrograms starter_;
  Platform platform_;
  ScopedPlatform installed_;
};

// Runs `body` with a platform installed over `drives` (by default C: alone, the host's
// root), nobody to ask, no programs to start and a settings folder of its own, removed
// after. Returns what `body` returns, or 1 after telling on standard error what it threw
// (`tool` names it).
inline int RunOnHostRoot(const char* tool, const std::function<int()>& body, DriveTable drives = HostRootOnly()) {
  std::string settings = std::string("/tmp/") + tool + "-XXXXXX";
  if (!mkdtemp(settings.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  SilentUi ui;
  NoPrograms starter;
  int rc = 1;
  {
    Platform host(std::move(drives), settings, ui, starter, "/");
    ScopedPlatform installed(host);
    try {
      rc = body();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", tool, e.what());
    }
  }
  std::filesystem::remove_all(settings);  // a window may have left its settings file
  return rc;
}

}  // namespace dovra::bench
