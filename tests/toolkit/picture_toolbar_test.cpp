/*
 * Tests a toolbar of picture buttons numbered from 1, and the image lists that supply its
 * pictures. Buttons in a group release one another when pressed, a plain button keeps the state
 * the program gave it, and a separator has no button at all. The fixture records click signals, so
 * that presses by program can be shown to raise none, and compares the bar's state with that of
 * its Qt buttons. Other tests fit bars of several lengths into one width and render the pictures
 * to compare their pixels.
 */
#include "toolkit/picture_toolbar.h"

#include <QAccessible>
#include <QImage>
#include <QToolButton>

#include <gtest/gtest.h>

#include "toolkit/image_list.h"

namespace dovra {
namespace {

// The drive bar's shape: buttons 1 to 7 in one group, button 8 a plain button.
class DriveBarTest : public ::testing::Test {
 protected:
  // Button 8 is left out of the loop and so stays plain. The recorder is connected last and stores
  // button numbers in the order of the clicks.
  DriveBarTest() : bar(&ImageDisks(), 8) {
    for (int i = 1; i <= 7; ++i) bar.setGroup(i, true);
    QObject::connect(&bar, &PictureToolbar::buttonClick, [this](int i) { clicks.push_back(i); });
  }

  // Returns the pressed numbers in rising order and on the way checks that each Qt button's
  // checked state agrees with the bar. It uses every button pointer, so don't call it on a bar
  // with a separator, whose pointer is null.
  std::vector<int> Pressed() const {
    std::vector<int> pressed;
    for (int i = 1; i <= bar.buttonCount(); ++i) {
      if (bar.pressed(i)) pressed.push_back(i);
      EXPECT_EQ(bar.button(i)->isChecked(), bar.pressed(i)) << "button " << i << " looks otherwise than it is";
    }
    return pressed;
  }

  PictureToolbar bar;
  std::vector<int> clicks;
};

TEST_F(DriveBarTest, PressingAGroupButtonReleasesTheOthers) {
  bar.button(3)->click();
  EXPECT_EQ(Pressed(), std::vector<int>{3});
  bar.button(5)->click();
  EXPECT_EQ(Pressed(), std::vector<int>{5});
  // The second click on button 5 changes no state but is still reported, hence 3, 5, 5 below.
  bar.button(5)->click();
  EXPECT_EQ(Pressed(), std::vector<int>{5}) << "a pressed group button stays pressed";
  EXPECT_EQ(clicks, (std::vector<int>{3, 5, 5}));
}

TEST_F(DriveBarTest, PressingByProgramKeepsTheGroupAndRaisesNoClick) {
  bar.setPressed(2, true);
  bar.setPressed(6, true);
  EXPECT_EQ(Pressed(), std::vector<int>{6});
  // The program can leave a group with nothing pressed, which a click on the pressed button cannot
  // do.
  bar.setPressed(6, false);
  EXPECT_EQ(Pressed(), std::vector<int>{});
  EXPECT_TRUE(clicks.empty());
}

TEST_F(DriveBarTest, APlainButtonKeepsTheStateTheProgramGaveIt) {
  bar.setPressed(1, true);
  bar.button(8)->click();
  EXPECT_EQ(Pressed(), std::vector<int>{1}) << "a plain button does not latch, nor release the group";
  // Pressed by program, button 8 must stay so after a click, and button 1 keeps its place, since a
  // plain button stands outside the group.
  bar.setPressed(8, true);
  bar.button(8)->click();
  EXPECT_EQ(Pressed(), (std::vector<int>{1, 8}));
  EXPECT_EQ(clicks, (std::vector<int>{8, 8}));
}

// A screen reader hears a group button as a toggle with its state, a plain one as a push
// button (as a toggle only while the program keeps it pressed), each by the name it is given.
TEST_F(DriveBarTest, AScreenReaderHearsGroupButtonsAsTogglesAndPlainOnesAsPushButtons) {
  const auto role = [this](int i) { return QAccessible::queryAccessibleInterface(bar.button(i))->role(); };
  const auto checked = [this](int i) { return QAccessible::queryAccessibleInterface(bar.button(i))->state().checked; };
  bar.setPressed(2, true);
  EXPECT_EQ(role(2), QAccessible::CheckBox);
  EXPECT_TRUE(checked(2));
  EXPECT_EQ(role(3), QAccessible::CheckBox);
  EXPECT_FALSE(checked(3));
  EXPECT_EQ(role(8), QAccessible::PushButton);
  bar.setPressed(8, true);
  EXPECT_TRUE(checked(8));
  bar.setPressed(8, false);
  EXPECT_EQ(role(8), QAccessible::PushButton);
  // Button 3 was a group member until now. Asking for the group again after it became a separator
  // has no effect.
  bar.setSeparator(3);
  bar.setGroup(3, true);
  EXPECT_FALSE(bar.group(3)) << "a separator joins no group";

  bar.setCaption(1, "A");
  bar.setTipText(1, "Floppy");
  // The caption serves as the name even though a tip is set; a name given explicitly then takes
  // the place of the caption.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(bar.button(1))->text(QAccessible::Name).toStdString(), "A");
  bar.setButtonAccessibleName(1, "Drive A");
  EXPECT_EQ(bar.buttonAccessibleName(1), "Drive A");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(bar.button(1))->text(QAccessible::Name).toStdString(), "Drive A");
}

TEST_F(DriveBarTest, ButtonPropertiesAndMoreButtons) {
  bar.setCaption(1, "C");
  bar.setImage(1, 2);
  bar.setTipText(1, "Disk C");
  bar.setTag(1, "C");
  bar.setButtonVisible(2, false);
  EXPECT_EQ(bar.caption(1), "C");
  EXPECT_EQ(bar.image(1), 2);
  EXPECT_FALSE(bar.button(1)->icon().isNull());
  EXPECT_EQ(bar.tipText(1), "Disk C");
  EXPECT_EQ(bar.button(1)->toolTip(), "Disk C");
  EXPECT_EQ(bar.tag(1), "C");
  EXPECT_TRUE(bar.buttonVisible(1));
  EXPECT_FALSE(bar.buttonVisible(2));
  // Pictures count from 1, and 0 takes the picture away.
  bar.setImage(1, 0);
  EXPECT_TRUE(bar.button(1)->icon().isNull());

  // A new button gets the next number, 9, and is put in the group by hand. Clicking it then
  // releases button 3, which the program had pressed without a click being recorded.
  EXPECT_EQ(bar.addButton(), 9);
  EXPECT_EQ(bar.buttonCount(), 9);
  bar.setGroup(9, true);
  bar.setPressed(3, true);
  bar.button(9)->click();
  EXPECT_EQ(Pressed(), std::vector<int>{9});
  EXPECT_EQ(clicks, std::vector<int>{9});
}

TEST_F(DriveBarTest, BadIndexesThrow) {
  EXPECT_THROW(bar.setCaption(0, "A"), std::out_of_range);
  // The bar has buttons 1 to 8, so 0 and 9 are the nearest bad numbers.
  EXPECT_THROW(bar.pressed(9), std::out_of_range);
  EXPECT_THROW(bar.setImage(1, 5), std::out_of_range) << "ImageDisks holds four pictures";
  EXPECT_THROW(bar.setImage(1, -1), std::out_of_range);
}

TEST(DriveBar, ButtonsShrinkToFitTheBarThenScroll) {
  struct Case {
    const char* name;
    int buttons;
    bool beside;
    bool smallest;
    bool scrolls;
  } cases[] = {
      {"a few: largest, letters beside", 3, true, false, false},
      {"many: letters under the pictures", 9, false, false, false},
      {"very many: smallest, the bar scrolls", 30, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(400, 60);
    PictureToolbar bar(&ImageDisks(), c.buttons, &window);
    // The width is fixed before fitting, and the window is wider, so a bar that grew to hold its
    // buttons would be noticed.
    bar.setGeometry(0, 0, 225, 37);
    for (int i = 1; i <= c.buttons; ++i) {
      bar.setImage(i, 2);
      // Letters wrap round after 26, so thirty buttons get one letter each: button 1 has B, button
      // 26 has A.
      bar.setCaption(i, std::string(1, static_cast<char>('A' + i % 26)));
    }
    bar.fitToWidth(12, 16);
    window.show();
    EXPECT_EQ(bar.width(), 225) << "the bar never grows";
    EXPECT_EQ(bar.captionsBeside(), c.beside);
    EXPECT_EQ(bar.pictureSize() == 12, c.smallest) << bar.pictureSize();
    EXPECT_EQ(bar.scrolls(), c.scrolls);
    int right = 0;
    for (int i = 1; i <= c.buttons; ++i) {
      QToolButton* button = bar.button(i);
      // Asks about visibility relative to the bar, so a button hidden to save room is caught.
      EXPECT_TRUE(button->isVisibleTo(&bar)) << i;
      EXPECT_GE(button->width(), button->iconSize().width()) << i;
      right = std::max(right, button->geometry().right());
    }
    // A bar that scrolls may have buttons beyond its edge. Otherwise the rightmost pixel of the
    // last button must lie inside, and QRect's right() is that pixel itself, so it has to be less
    // than the width.
    if (!c.scrolls) {
      EXPECT_LT(right, bar.width()) << "every button inside the bar";
    }
  }
}

TEST(CommandBar, SeparatorsAreLinesNotButtons) {
  PictureToolbar bar(&ImageButtons(), 13);
  bar.setSeparator(7);
  EXPECT_TRUE(bar.isSeparator(7));
  EXPECT_EQ(bar.button(7), nullptr);
  EXPECT_NE(bar.button(8), nullptr);
  // The number of a separator is valid, so pressing it does not throw; it just has no effect.
  bar.setPressed(7, true);
  EXPECT_FALSE(bar.pressed(7));
}

// A picture as pixels, to see that it draws something and differs from the others.
QImage Render(const QIcon& icon, int size) { return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32); }

// A pixel counts when its alpha is above 128, about half, so faint edges of a smoothed drawing are
// left out.
int OpaquePixels(const QImage& image) {
  int opaque = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) > 128;
  return opaque;
}

TEST(ImageLists, EveryPictureIsDrawnAndAllDiffer) {
  const struct {
    const char* name;
    const ImageList& list;
    int count;
  } lists[] = {{"disks", ImageDisks(), 4}, {"buttons", ImageButtons(), 11}};
  for (const auto& l : lists) {
    SCOPED_TRACE(l.name);
    ASSERT_EQ(l.list.count(), l.count);
    std::vector<QImage> images;
    for (int i = 1; i <= l.count; ++i) {
      const QImage image = Render(l.list.icon(i), 24);
      ASSERT_EQ(image.size(), QSize(24, 24)) << i;
      // An eighth of 24 by 24 is 72 pixels, the least a picture must exceed.
      EXPECT_GT(OpaquePixels(image), 24 * 24 / 8) << "picture " << i << " is nearly empty";
      // Compares with all pictures before this one, so each pair is tested once. The vector starts
      // at 0 and pictures at 1, hence j + 1 in the message.
      for (size_t j = 0; j < images.size(); ++j) EXPECT_NE(image, images[j]) << i << " equals " << j + 1;
      images.push_back(image);
    }
    EXPECT_THROW(l.list.icon(0), std::out_of_range);
    EXPECT_THROW(l.list.icon(l.count + 1), std::out_of_range);
  }
}

TEST(ImageLists, DisabledPicturesAreFaded) {
  const QIcon icon = ImageDisks().icon(1);
  // Rendered at the same size, the two modes must differ, or a disabled button would look like a
  // live one.
  EXPECT_NE(icon.pixmap(24, 24, QIcon::Disabled).toImage(), icon.pixmap(24, 24, QIcon::Normal).toImage());
  EXPECT_FALSE(OpenFolderIcon().pixmap(16, 16).isNull());
  EXPECT_NE(Render(OpenFolderIcon(), 16), Render(ClosedFolderIcon(), 16));
}

}  // namespace
}  // namespace dovra
