#pragma once
// What a benchmark installs in place of the user: nobody to ask, no program to start.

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
  void ShowModal(ModalForm&) override {}
};

// Starts nothing.
class NoPrograms : public ProgramStarter {
 public:
  void Start(const HostCommand&, int, ExitHandler) override {}
  void Reap() override {}
};

}  // namespace dovra::bench
