#pragma once

#include "PictorelTools.h"
#include "PictureBox.h"

#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollBar>

#include <map>

class QAction;
class QToolBar;

namespace pictorel {

class PictorelDialogs;

// Pictorel's one window: the picture taken from the clipboard, the drawing
// tools, zoom steps, and the hand-back through the clipboard.
class Form2 : public QMainWindow {
    Q_OBJECT
public:
    enum class HandBack { None, Edited, Unedited };

    explicit Form2(PictorelDialogs& dialogs, QWidget* parent = nullptr);

    // The bar holding the tools: ActiveBar21_ToolClick(name) runs a tool as a
    // click on it does.
    void ActiveBar21_ToolClick(const QString& name);
    QAction* toolAction(const QString& name) const;

    void wf_InitPic();
    void wf_Biger();
    void wf_Smaller();
    void wf_ResizePic();
    QString ShowSave(const QString& title, const FileFilter& filter, const QString& initialFolder);
    QString ShowOpen(const QString& word);
    void Layout();
    void Text1_DblClick();

    // Mouse over the working picture, in its pixels.
    void P1_MouseDown(Qt::MouseButton button, QPointF at);
    void P1_MouseMove(QPointF at);
    void P1_MouseUp(Qt::MouseButton button, QPointF at);

    QColor drawingColour() const { return drawingColour_; }
    // What OK or Cancel put on the clipboard; None when the window was closed
    // otherwise.
    HandBack handBack() const { return handBack_; }
    QImage handedBackImage() const { return handedBack_; }

    QWidget* PicBack = nullptr;
    PictureBox* P1 = nullptr;
    QImage P2; // the unedited picture
    QImage P3; // scratch for zooming
    QScrollBar* V1 = nullptr;
    QScrollBar* H1 = nullptr;
    QLineEdit* Text1 = nullptr;

    bool ib_Drawing = false;
    QString is_Mode = QStringLiteral("Draw");
    int ii_Zoom = kActualSizeZoom;
    qint32 il_LastX = 0;
    qint32 il_LastY = 0;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildToolBars();
    void runTool(const Tool& tool);
    void selectDrawingTool(const QString& name);
    void handBackToClipboard(HandBack which);
    void setDrawingColour(const QColor& c);
    void placeScrollBars();

    PictorelDialogs& dialogs_;
    QColor drawingColour_ = Qt::red;
    std::map<QString, QAction*> actions_;
    QToolBar* commandBand_ = nullptr;
    QToolBar* colourBand_ = nullptr;
    HandBack handBack_ = HandBack::None;
    QImage handedBack_;
    bool laidOut_ = false;
};

// Picture shown when the clipboard holds none.
QImage emptyCanvas();

} // namespace pictorel
