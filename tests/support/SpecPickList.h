#pragma once

#include "core/frmSpec.h"
#include "platform/ReportList.h"
#include "support/KeyPresses.h"
#include "support/ShownModally.h"

#include <QString>

#include <gtest/gtest.h>

// The 规格 pick list ("请选出一规格") answered at the keyboard once a lookup
// shows it: Down to the row whose 规格 (its first column) is `pack`, then
// Enter; with no pack, Esc. `shown` says whether the list came.
class SpecPickList
{
public:
    explicit SpecPickList(const QString& pack = QString())
        : watcher_([pack](frmSpec* list) {
              if (pack.isEmpty()) {
                  pressKey(list->lvListView, Qt::Key_Escape);
                  return;
              }
              int row = 1;
              while (row <= list->lvListView->count() && list->lvListView->item(row)->Text() != pack)
                  ++row;
              ASSERT_LE(row, list->lvListView->count()) << pack.toStdString();
              for (int r = 1; r < row; ++r)
                  pressKey(list->lvListView, Qt::Key_Down);
              pressKey(list->lvListView, Qt::Key_Return);
          })
    {
    }
    bool shown() const { return watcher_.shown; }

private:
    ShownModally<frmSpec> watcher_;
};
