#pragma once

#include "FrameSource.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class TCapture;

enum class TMouseButton { mbLeft, mbRight };

// The window that shows the live picture over the host panel. It only draws
// and reports the mouse; the control decides what a press means.
class CaptureWindow : public QWidget {
    Q_OBJECT
public:
    CaptureWindow(QWidget* parent, TCapture* control);
    // The control detaches itself before it goes, so a late event reaches nobody.
    void detach() { m_control = nullptr; }
    void setFrame(const QImage& frame);
    const QImage& frame() const { return m_frame; }
    void setScaled(bool scaled);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    // The platform's own double click is not used: its second press is just
    // another press for the control's timing rule.
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    TCapture* m_control;
    QImage m_frame;
    bool m_scaled = false;
};

// The capture control: lists and connects a capture device, shows its live
// picture on a panel and turns presses over it into press and double-press
// events.
class TCapture {
public:
    // Milliseconds of a free-running 32-bit clock; wraps like the system tick.
    using Clock = std::function<quint32()>;

    static constexpr int PreviewRate = 66;     // ms between preview frames
    static constexpr quint32 DoublePressMs = 400;

    TCapture(QWidget* panel, std::unique_ptr<FrameSource> source, Clock clock = {});
    ~TCapture();
    TCapture(const TCapture&) = delete;
    TCapture& operator=(const TCapture&) = delete;

    // Appends one entry per device (description followed directly by the
    // version) and returns how many were added.
    int GetDriverList(QStringList& list);
    bool Connect(int index);
    void SetScale(bool scale);
    void SetWidth(int width);
    void SetHeight(int height);
    // Grabs a frame now and writes it as a bitmap file; false when no frame
    // came or the file could not be written.
    bool SaveFrameToDib(const QString& fileName);
    // The same, made as name in the open folder; shown names it in messages.
    bool SaveFrameToDib(int folder, const QString& name, const QString& shown);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Scale() const { return FScale; }
    CaptureWindow* Handle() const { return FHandle.data(); }
    FrameSource* Source() const { return m_source.get(); }
    bool Previewing() const { return m_preview.isActive(); }

    std::function<void(TCapture* sender)> OnDblClick;
    std::function<void(TCapture* sender, TMouseButton button, int x, int y)> OnMouseDown;
    std::function<void(TCapture* sender, TMouseButton button, int x, int y)> OnMouseMove;
    std::function<void(TCapture* sender, TMouseButton button, int x, int y)> OnMouseUp;

    // What the capture window reports; positions are in its own pixels.
    void mouseAt(QPoint pos);
    void buttonDown(TMouseButton button);
    void buttonUp(TMouseButton button);
    void moved();

    static quint32 systemTick();

private:
    QWidget* FPanel;
    QPointer<CaptureWindow> FHandle;
    int FWidth = 0;
    int FHeight = 0;
    bool FScale = false;
    quint32 FLastDownTick = 0;
    int FMouseX = 0;
    int FMouseY = 0;
    std::unique_ptr<FrameSource> m_source;
    Clock m_clock;
    QTimer m_preview;

    void resizeWindow(int width, int height);
    void showNextFrame();
};
