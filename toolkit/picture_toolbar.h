#pragma once
// A toolbar of picture buttons. Buttons are numbered from 1, left to right. Buttons in the
// group are exclusive: pressing one releases the others; a button outside the group does not
// stay pressed when clicked, only when the program presses it, and a screen reader hears it
// as a push button rather than a toggle.

#include <QWidget>
#include <string>
#include <vector>

class QFrame;
class QHBoxLayout;
class QScrollArea;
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
  // What a screen reader calls the button (a picture says nothing to it).
  void setButtonAccessibleName(int i, const std::string& name);
  std::string buttonAccessibleName(int i) const;
  void setTag(int i, const std::string& tag);
  const std::string& tag(int i) const;
  // A disabled button shows its faded picture and cannot be clicked.
  void setButtonEnabled(int i, bool enabled);
  bool buttonEnabled(int i) const;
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
  int pictureSize() const { return pictureSize_; }

  // On: each button is only as large as its picture and caption, with a narrow bevel,
  // rather than the roomy size of the desktop style.
  void setCompact(bool on);
  bool compact() const { return compact_; }

  // Fits the visible buttons into the toolbar's width and height, compact (setCompact): the largest picture from maxPixels down to minPixels
  // with the caption beside it, else with the caption under it. When even that does not
  // fit, the buttons keep minPixels and the bar scrolls sideways, so every button stays
  // reachable and the bar never grows. Fitted again when the toolbar is resized; call it
  // again after showing or hiding buttons.
  void fitToWidth(int minPixels, int maxPixels);
  // Whether the captions stand beside the pictures (else under them).
  bool captionsBeside() const { return captionsBeside_; }
  // Whether the buttons are wider than the bar, which then scrolls.
  bool scrolls() const;

  // The button widget, for tests and focus handling; nullptr for a separator.
  QToolButton* button(int i) const;

 signals:
  // The user clicked button `index`.
  void buttonClick(int index);

 protected:
  void resizeEvent(QResizeEvent* event) override;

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
  // A button toggles only in the group, or while the program keeps it pressed.
  static void UpdateCheckable(const Slot& slot);
  void ApplyCaptionStyle(QToolButton* button) const;
  void Refit();
  bool ButtonsFit() const;

  const ImageList* images_;
  QScrollArea* scroller_;
  QWidget* strip_;
  QHBoxLayout* layout_;
  std::vector<Slot> buttons_;
  int pictureSize_ = 24;
  bool fitting_ = false;
  bool compact_ = false;
  bool captionsBeside_ = true;
  int fitMin_ = 0;
  int fitMax_ = 0;
};

}  // namespace dovra
