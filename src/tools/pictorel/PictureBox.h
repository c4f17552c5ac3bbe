#pragma once

#include <QColor>
#include <QImage>
#include <QLine>
#include <QPointF>
#include <QRect>
#include <QWidget>

namespace pictorel {

// The straight-line rubber band shown while a line is dragged.
struct RubberLine {
    bool Visible = false;
    QColor BorderColor;
    QPoint From;
    QPoint To;
};

// The rectangle or oval rubber band; Tag holds the press point as "x:y".
struct RubberShape {
    enum Kind { Rectangle, Oval };
    bool Visible = false;
    Kind Shape = Rectangle;
    QColor Color;
    QRect Box;
    QString Tag;
};

// A picture box that keeps its drawing: what is drawn goes onto a persistent
// image over the picture; giving it a new picture discards the drawing. It
// sizes itself to its picture and shows it one pixel to one pixel.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }
    // The picture with everything drawn on it.
    const QImage& image() const { return image_; }
    // Makes the drawing part of the picture.
    void commitDrawing();

    void drawLine(QPoint from, QPoint to, const QColor& colour);
    void fillBox(QPoint a, QPoint b, const QColor& colour);
    void fillEllipse(const QRect& box, const QColor& colour);

    RubberLine Line1;
    RubberShape Shape1;
    void rubberBandsChanged() { update(); }

signals:
    void mouseDown(Qt::MouseButton button, QPointF at);
    void mouseMove(Qt::MouseButtons buttons, QPointF at);
    void mouseUp(Qt::MouseButton button, QPointF at);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QImage picture_;
    QImage image_;
};

} // namespace pictorel
