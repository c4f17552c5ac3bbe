#pragma once

#include <QSize>
#include <QString>
#include <initializer_list>

class QDateTimeEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QObject;
class QScrollArea;
class QWidget;

// The pieces every dialog of the program is put together from, so that each
// is built one way: named boxes (tests and the accessibility bridge find
// them by the names the windows give), labels that name their box, and the
// order Tab walks.

// A text box with its object name.
QLineEdit* namedLineEdit(QWidget* parent, const char* name);
// A box that only shows (a patient's facts, a header's amounts) with its
// object name: it cannot be typed into and Tab passes it by, but its text
// reads as the others' do (a disabled box greys it) and a click or its
// label's Alt letter reaches it, to select and copy it.
QLineEdit* readOnlyBox(QWidget* parent, const char* name);
// A captioned control (a button, an option, a check box) with its object
// name; the caller includes the control's header.
template <class Control>
Control* namedControl(QWidget* parent, const char* name, const QString& caption)
{
    auto* control = new Control(caption, parent);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}
// A label whose text names buddy (its & letter focuses the box).
QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent);
// A labelled field of a form: the caption as the box's buddy label in
// (row, column), the box beside it over columnSpan columns.
QLabel* addLabelledRow(QGridLayout* grid, int row, int column, const QString& caption, QWidget* box,
                       int columnSpan = 1);
// A dialog keeps its size: a frame without minimise and maximise buttons,
// and no resizing. A dialog sized in code keeps that size; one laid out keeps
// the size its layout asks for, following its content.
void makeFixedSizeDialog(QWidget* dialog);

// Every window the program shows opens inside its screen's free area (a
// ward's 1024 x 768 screen less its panel), frame and all: one larger than
// the area is made smaller, as far as its minimum size lets it; one shown the
// first time is centred over the window it opens from (its owner, else the
// active one; with none, on the screen); and one placed already, by the
// program or where it was left, is moved inside the area. Installed once, by
// the program's composition root.
void keepWindowsInsideScreen();

// Puts window, frame and all, centred over the window it opens from (else the
// screen's free area), kept whole inside that free area where it fits.
void centreOverOpener(QWidget* window);

// The largest a window may be, its frame left out, to lie whole inside the
// free area of the screen it opens on (the screen of the window it opens
// from).
QSize roomInScreen(const QWidget* window);

// Every text box of the program holds no format control (see
// withFormatControlsShown, platform/ShownText.h): a text the program sets
// into a box, a stored name or order text, shows each control as its marker,
// so that the box shows the text's characters in their stored order; a
// control typed or pasted is refused with the rest of that edit. Installed
// once, by the program's composition root; it takes each box as the box is
// first readied to show, and leaves alone a box that checks its text itself
// (a date or number box).
void guardTextBoxes();

// A laid-out window taller than its screen's free area (a 1024 x 768 screen
// less its task bar, or a smaller one) would open with its bottom edge, and
// its buttons, out of reach. Called as the window shows, before it is placed:
// each of `givers` in turn (a list that scrolls, a part that scrolls) gives up
// the height the window still lacks, each down to its `atLeast` pixels.
struct HeightGiver
{
    QWidget* giving;
    int atLeast;
};
void fitHeightIntoScreen(QWidget* window, std::initializer_list<HeightGiver> givers);

// Puts part (a form's group of fields) in a scrolled area, and returns the
// area to lay out in its place. It keeps the part's whole height where the
// screen has room; where the window makes it give height
// (fitHeightIntoScreen), the part scrolls, and the control that takes the
// focus is scrolled into view.
QScrollArea* scrollingWhenShort(QWidget* part);

// Tab goes from each widget to the next, in the order given.
void setTabChain(std::initializer_list<QWidget*> widgets);

// Enter (isPlainEnter) moves on through form's fields as Tab does. A control
// that takes Enter itself keeps it: a dialog's buttons press, a text area
// starts a new line, an open list picks its entry.
void enterMovesFocus(QWidget* form);

// A line edit lays its text out as the text is set, seen or not: the text
// is shaped and its glyphs loaded, a patient's first Han texts from the font
// file. A window that fills its header before it first shows (the
// hand-over's texts, then the looked-up patient's) has `boxes` keep their
// texts without echoing them until then, so that only the texts it shows
// with are laid out, once. What a box holds (text()) is the same either way.
void layOutTextsOnceShown(QWidget* window, std::initializer_list<QLineEdit*> boxes);

// Keeps a box at least as wide as `text` needs to show whole: the widest
// text the box is made for. A box of a time to the minute keeps room for
// one ("2026-12-16 04:29", its year's four digits included); a date box,
// once laid out, for the widest date of its display format.
void keepRoomFor(QLineEdit* box, const QString& text);
void keepRoomForTime(QLineEdit* box);
void keepRoomForDate(QDateTimeEdit* box);

// Sets a display-only box's text and keeps the box at least as wide as the
// text: a number scrolled in its box would hide digits at one end.
void showWholeText(QLineEdit* box, const QString& text);

// A label showing a text read from the store (a name, an item), its format
// controls as markers as a box shows them (see guardTextBoxes).
void showStoredText(QLabel* label, const QString& text);

// Gives the box the focus (a hidden window gives it the focus when shown),
// its whole text selected, so what the nurse types next replaces it.
void focusWithTextSelected(QLineEdit* box);

// The text a box carries beside the one it shows, as the code of the name in
// a picked box ("Tag"); empty when none was set.
QString boxTag(const QObject* box);
void setBoxTag(QObject* box, const QString& tag);
