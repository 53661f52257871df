// An icon box of the setup dialog: a check box without a text of its own,
// beside the box of its file type. Like a check box control, it toggles on a
// click anywhere in its rectangle, not only on its indicator: a click beside
// the indicator would otherwise fall through to the dialog and move it.
#pragma once

#include <QCheckBox>

class CIconBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};
