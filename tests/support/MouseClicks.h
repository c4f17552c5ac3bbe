#pragma once

class QAbstractItemView;

// A double-click on a shown cell of the view, as the user's mouse sends it
// to the view's viewport: press, release, double-click and release at the
// cell's centre. The cell must be in view.
void doubleClickCell(QAbstractItemView* view, int row, int column);
