// Check boxes and option buttons that take a click anywhere in their given area, not
// only on the box and the caption's text: a short caption leaves most of the area empty.
// The report window's boxes and options are of these kinds.
#pragma once

#include <QCheckBox>
#include <QRadioButton>

namespace kestor {

class AreaCheckBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

class AreaRadioButton : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

 protected:
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

}  // namespace kestor
