#pragma once

#include "order_rules/TemplateOrderList.h"

#include <QWidget>

class frmMiseAdd;

// The template list as the template order editor reaches back into it (the
// list opens the editor, and the editor knows the list only by this).
class TemplateListWindow : public QWidget
{
public:
    using QWidget::QWidget;

    // Loads the template order of the list's selected row into the editor;
    // false when it is no longer stored or could not be read.
    virtual bool GetOrder(frmMiseAdd& editor) = 0;
    // The template order a row of the order list shows; an empty line for
    // the heading or a row past the last.
    virtual const TemplateList::TemplateLine& line(int row) const = 0;
    // A row the editor stored: a new row at `row` (added), or the row's line
    // changed; its cells are written from the line.
    virtual void showStoredLine(int row, TemplateList::TemplateLine stored, bool added) = 0;
};
