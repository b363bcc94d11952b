/*
 * Opens the main window's controls and state to tests under the names they have in the form. The
 * constructor takes them all from one frmDovra: widgets as copied pointers, values as references.
 * A test therefore works on the live window, and what it writes through a reference changes the
 * form itself. Three helpers turn the list's entries into plain names, sizes and indexes that are
 * easy to compare.
 */
#pragma once
// A test's look inside the main window: the controls and state that the window keeps to
// itself, for tests that must see or drive a widget.

#include <cstdint>
#include <string>
#include <vector>

#include "mainwin/drive_bar.h"
#include "mainwin/frm_dovra.h"

namespace dovra {

// The probe owns nothing and must not outlive its form. Build it once the widgets exist, because
// the pointers are copied at construction and do not follow a later change in the form.
struct frmDovraProbe {
  explicit frmDovraProbe(frmDovra& f)
      : form(f),
        Toolbar1(f.Toolbar1),
        Toolbar2(f.Toolbar2),
        lblPath(f.lblPath),
        txtPattern(f.txtPattern),
        Dir1(f.Dir1),
        List1(f.List1),
        lblProCentBar(f.lblProCentBar),
        lblStatus(f.lblStatus),
        cmdSort(f.cmdSort),
        lblSortStatus(f.lblSortStatus),
        lblNotShown(f.lblNotShown),
        cmdAll(f.cmdAll),
        chkdetails(f.chkdetails),
        Label1(f.Label1),
        lblVolume(f.lblVolume),
        chkMenu(f.chkMenu),
        frameProCent(f.frameProCent),
        cmdStpBackingAllDir(f.cmdStpBackingAllDir),
        lblProCent(f.lblProCent),
        lblArrow(f.lblArrow),
        lblTargetPath(f.lblTargetPath),
        lblSourcePath(f.lblSourcePath),
        File1(f.File1),
        mnuFile(f.mnuFile),
        mnuDirectory(f.mnuDirectory),
        mnuOptions(f.mnuOptions),
        PopUp(f.PopUp),
        ListEntries(f.ListEntries),
        NotShownNames(f.NotShownNames),
        ListTotal(f.ListTotal),
        SortMode(f.SortMode),
        SavedPattern(f.SavedPattern),
        SavedListFont(f.SavedListFont),
        SelectingAll(f.SelectingAll),
        AllSelected(f.AllSelected) {}

  // The names and sizes of the list's entries, same index.
  std::vector<std::string> FileNames() const {
    std::vector<std::string> names;
    // These are copies taken at the time of the call; call again after the list has changed.
    for (const DirEntry& e : ListEntries) names.push_back(e.name);
    return names;
  }
  std::vector<int64_t> FileSizes() const {
    std::vector<int64_t> sizes;
    for (const DirEntry& e : ListEntries) sizes.push_back(static_cast<int64_t>(e.size));
    return sizes;
  }
  // The index of the entry of `name`; -1 when the list has none.
  int IndexOf(const std::string& name) const {
    // The comparison is exact, including upper and lower case, and the first of several equal
    // names wins.
    for (size_t i = 0; i < ListEntries.size(); ++i) {
      if (ListEntries[i].name == name) return static_cast<int>(i);
    }
    return -1;
  }

  frmDovra& form;
  DriveBar* const Toolbar1;
  PictureToolbar* const Toolbar2;
  Panel3D* const lblPath;
  QLineEdit* const txtPattern;
  DirListBox* const Dir1;
  ListBox* const List1;
  Panel3D* const lblProCentBar;
  Panel3D* const lblStatus;
  QPushButton* const cmdSort;
  QLabel* const lblSortStatus;
  QLabel* const lblNotShown;
  QPushButton* const cmdAll;
  QCheckBox* const chkdetails;
  QLabel* const Label1;
  Panel3D* const lblVolume;
  Check3D* const chkMenu;
  Panel3D* const frameProCent;
  QPushButton* const cmdStpBackingAllDir;
  Panel3D* const lblProCent;
  QLabel* const lblArrow;
  QLabel* const lblTargetPath;
  QLabel* const lblSourcePath;
  FileListBox& File1;
  QMenu* const mnuFile;
  QMenu* const mnuDirectory;
  QMenu* const mnuOptions;
  QMenu* const PopUp;
  // From here on the members are references, so a test sees each change the window makes without
  // building a new probe.
  std::vector<DirEntry>& ListEntries;
  std::vector<std::string>& NotShownNames;
  int64_t& ListTotal;
  int16_t& SortMode;
  std::string& SavedPattern;
  FontSpec& SavedListFont;
  int16_t& SelectingAll;
  int16_t& AllSelected;
};

}  // namespace dovra
