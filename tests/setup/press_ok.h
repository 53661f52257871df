// Confirms the setup dialog as a user does: OK, then the dialog stays up
// until the desktop's updaters are done and closes by itself.
#pragma once

#include "setup/SetZoDlg.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

#include <QAbstractButton>

inline void PressOk(CSetZoDlg& dialog)
{
    bool closed = false;
    const QMetaObject::Connection connection = QObject::connect(&dialog, &QDialog::finished, [&closed] { closed = true; });
    dialog.Control(1)->click();
    EXPECT_TRUE(testutil::WaitUntil([&] { return closed; }, 30000));
    QObject::disconnect(connection);
}
