/*
 * Keeps two images. picture_ holds the picture as last set or committed, and image_ is the copy
 * the draw calls paint on at once. Rubber bands are painted over image_ on screen only and never
 * written into it, so they leave no trace once hidden. commitDrawing copies image_ into picture_,
 * and setPicture replaces both.
 */
#include "PictureBox.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace pictorel {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::CrossCursor);
    // Without mouse tracking, moves are delivered only while a button is held.
    setMouseTracking(false);
    // setPicture sizes the widget to the picture, so drawing image_ at the origin covers every
    // pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::setPicture(const QImage& picture)
{
    picture_ = picture.convertToFormat(QImage::Format_RGB32);
    image_ = picture_;
    resize(picture_.size());
    update();
}

void PictureBox::commitDrawing()
{
    picture_ = image_;
}

void PictureBox::drawLine(QPoint from, QPoint to, const QColor& colour)
{
    if (image_.isNull())
        return;
    QPainter p(&image_);
    p.setPen(QPen(colour, 1));
    p.drawLine(from, to);
    update();
}

void PictureBox::fillBox(QPoint a, QPoint b, const QColor& colour)
{
    if (image_.isNull())
        return;
    // Both corners belong to the box, whichever way it was dragged.
    const QRect box(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                    QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
    QPainter p(&image_);
    p.fillRect(box, colour);
    update();
}

void PictureBox::fillEllipse(const QRect& box, const QColor& colour)
{
    if (image_.isNull())
        return;
    QPainter p(&image_);
    p.setPen(QPen(colour, 1));
    p.setBrush(colour);
    if (box.width() == 0 || box.height() == 0)
        // A flat box has no ellipse; what the rubber band showed was a line.
        p.drawLine(box.topLeft(), box.topLeft() + QPoint(box.width(), box.height()));
    else
        p.drawEllipse(QRectF(box));
    update();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, image_);
    if (Shape1.Visible) {
        p.setPen(QPen(Shape1.Color, 1));
        p.setBrush(Shape1.Color);
        if (Shape1.Shape == RubberShape::Rectangle)
            p.drawRect(Shape1.Box);
        else
            p.drawEllipse(Shape1.Box);
    }
    if (Line1.Visible) {
        p.setPen(QPen(Line1.BorderColor, 1));
        p.drawLine(Line1.From, Line1.To);
    }
}

void PictureBox::mousePressEvent(QMouseEvent* e)
{
    emit mouseDown(e->button(), e->position());
}

void PictureBox::mouseMoveEvent(QMouseEvent* e)
{
    // A move has no button of its own, so buttons() is used to report the set held during the
    // move.
    emit mouseMove(e->buttons(), e->position());
}

void PictureBox::mouseReleaseEvent(QMouseEvent* e)
{
    emit mouseUp(e->button(), e->position());
}

} // namespace pictorel
