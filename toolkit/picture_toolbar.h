#pragma once
// A toolbar of picture buttons. Buttons are numbered from 1, left to right. Buttons in the
// group are exclusive: pressing one releases the others; a button outside the group does not
// stay pressed when clicked, only when the program presses it.

#include <QWidget>
#include <string>
#include <vector>

class QFrame;
class QHBoxLayout;
class QToolButton;

namespace dovra {

class ImageList;

class PictureToolbar : public QWidget {
  Q_OBJECT

 public:
  // `images` must outlive the toolbar. Starts with `buttons` visible, empty buttons.
  PictureToolbar(const ImageList* images, int buttons, QWidget* parent = nullptr);

  int buttonCount() const { return static_cast<int>(buttons_.size()); }
  // Adds a button at the right end and returns its index.
  int addButton();

  // Every function below throws std::out_of_range for an index outside 1..buttonCount().
  void setCaption(int i, const std::string& caption);
  std::string caption(int i) const;
  // Picture `pictureIndex` of the image list; 0 removes the picture. Throws
  // std::out_of_range for a picture the list does not have.
  void setImage(int i, int pictureIndex);
  int image(int i) const;
  void setTipText(int i, const std::string& text);
  std::string tipText(int i) const;
  void setTag(int i, const std::string& tag);
  const std::string& tag(int i) const;
  void setButtonVisible(int i, bool visible);
  bool buttonVisible(int i) const;
  // The button becomes a separating line: no picture, no click.
  void setSeparator(int i);
  bool isSeparator(int i) const;
  void setGroup(int i, bool inGroup);
  bool group(int i) const;
  // Pressing a group button releases the other group buttons. Emits nothing.
  void setPressed(int i, bool pressed);
  bool pressed(int i) const;

  // Pixel size of the pictures (24 by default).
  void setPictureSize(int pixels);

  // The button widget, for tests and focus handling; nullptr for a separator.
  QToolButton* button(int i) const;

 signals:
  // The user clicked button `index`.
  void buttonClick(int index);

 private:
  struct Slot {
    QToolButton* button = nullptr;
    QFrame* line = nullptr;
    std::string tag;
    int image = 0;
    bool visible = true;
    bool separator = false;
    bool group = false;
    bool pressed = false;
  };
  Slot& At(int i);
  const Slot& At(int i) const;
  void OnClicked(int i);
  void ShowSlot(const Slot& slot);
  void ReleaseOthersInGroup(int i);

  const ImageList* images_;
  QHBoxLayout* layout_;
  std::vector<Slot> buttons_;
  int pictureSize_ = 24;
};

}  // namespace dovra
