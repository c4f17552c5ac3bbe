/*
 * Shows live frames from a FrameSource in a child window of a panel, and saves one frame as a
 * bitmap. TCapture owns the source and the window. Connect sizes the window and starts a timer
 * whose ticks pull preview frames into it. The window passes mouse positions and left or right
 * presses back to TCapture, which stores the position and then raises its OnMouse handlers. A
 * second press soon after the first is turned into OnDblClick instead.
 */
#include "Capture.h"

#include "platform/AtomicSave.h"
#include "platform/ScopedFd.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <fcntl.h>
#include <time.h>

CaptureWindow::CaptureWindow(QWidget* parent, TCapture* control)
    : QWidget(parent), m_control(control)
{
    setWindowTitle(QStringLiteral("vfwcam"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(0, 0, 0, 0);
    show();
}

void CaptureWindow::setFrame(const QImage& frame)
{
    m_frame = frame;
    update();
}

void CaptureWindow::setScaled(bool scaled)
{
    m_scaled = scaled;
    update();
}

void CaptureWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (m_frame.isNull())
        return;
    if (m_scaled)
        p.drawImage(rect(), m_frame);
    else
        p.drawImage(QPoint(0, 0), m_frame);
}

// Only left and right map to a TMouseButton; the callers drop events from any other button.
static bool toButton(Qt::MouseButton b, TMouseButton& out)
{
    if (b == Qt::LeftButton) {
        out = TMouseButton::mbLeft;
        return true;
    }
    if (b == Qt::RightButton) {
        out = TMouseButton::mbRight;
        return true;
    }
    return false;
}

void CaptureWindow::mousePressEvent(QMouseEvent* e)
{
    TMouseButton b;
    if (!m_control || !toButton(e->button(), b))
        return;
    m_control->mouseAt(e->position().toPoint());
    m_control->buttonDown(b);
}

void CaptureWindow::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Treated as a plain press, so TCapture's own timing decides what counts as a double press.
    mousePressEvent(e);
}

void CaptureWindow::mouseReleaseEvent(QMouseEvent* e)
{
    TMouseButton b;
    if (!m_control || !toButton(e->button(), b))
        return;
    m_control->mouseAt(e->position().toPoint());
    m_control->buttonUp(b);
}

void CaptureWindow::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_control)
        return;
    m_control->mouseAt(e->position().toPoint());
    // Mouse tracking is on, so this also runs when no button is held.
    m_control->moved();
}

quint32 TCapture::systemTick()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Gives milliseconds from the monotonic clock, cut to 32 bits, so the value wraps about every
    // 49.7 days.
    return quint32(quint64(ts.tv_sec) * 1000u + quint64(ts.tv_nsec) / 1000000u);
}

TCapture::TCapture(QWidget* panel, std::unique_ptr<FrameSource> source, Clock clock)
    : FPanel(panel), m_source(std::move(source)), m_clock(clock ? std::move(clock) : Clock(&TCapture::systemTick))
{
    FHandle = new CaptureWindow(panel, this);
    m_preview.setInterval(PreviewRate);
    // The timer only gets its interval here; Connect starts it.
    QObject::connect(&m_preview, &QTimer::timeout, [this] { showNextFrame(); });
}

TCapture::~TCapture()
{
    // Stopped first so that no tick reaches showNextFrame while the window is being removed.
    m_preview.stop();
    if (FHandle) {
        FHandle->detach();
        delete FHandle.data();
    }
}

int TCapture::GetDriverList(QStringList& list)
{
    int added = 0;
    for (const DriverInfo& d : m_source->drivers()) {
        // Description and version are joined with no separator. The list is appended to rather
        // than cleared, and the return value is the number of entries added.
        list << d.description + d.version;
        ++added;
    }
    return added;
}

bool TCapture::Connect(int index)
{
    const bool connected = m_source->connect(index);
    QSize size = m_source->imageSize();
    // Example: a 4000x3000 image on a 1920x1080 screen has each side clamped on its own, giving
    // 1920x1080, so the aspect ratio is not kept.
    if (size.isEmpty() && FPanel)
        size = FPanel->size();   // nothing connected: no image size to take
    FWidth = size.width();
    FHeight = size.height();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize limit = screen->size();
        if (FWidth > limit.width())
            FWidth = limit.width();
        if (FHeight > limit.height())
            FHeight = limit.height();
    }
    resizeWindow(FWidth, FHeight);
    m_preview.setInterval(PreviewRate);
    // The preview starts even when connecting failed; the failure is only reported through the
    // return value.
    m_preview.start();
    // Only the drawing mode follows the scale here; the window keeps the
    // image size until the panel next changes size.
    if (FHandle)
        FHandle->setScaled(FScale);
    return connected;
}

void TCapture::SetScale(bool scale)
{
    FScale = scale;
    if (FHandle)
        FHandle->setScaled(scale);
    if (scale && FPanel)
        resizeWindow(FPanel->width(), FPanel->height());
}

void TCapture::SetWidth(int width)
{
    // Ignored unless scaling is on; an unscaled window keeps its present size.
    if (!FScale)
        return;
    FWidth = width;
    resizeWindow(FWidth, FHeight);
}

void TCapture::SetHeight(int height)
{
    if (!FScale)
        return;
    FHeight = height;
    resizeWindow(FWidth, FHeight);
}

void TCapture::resizeWindow(int width, int height)
{
    if (FHandle)
        FHandle->resize(std::max(0, width), std::max(0, height));
}

void TCapture::showNextFrame()
{
    const QImage frame = m_source->previewFrame();
    // A null frame leaves the previous frame on screen.
    if (!frame.isNull() && FHandle)
        FHandle->setFrame(frame);
}

bool TCapture::SaveFrameToDib(const QString& fileName)
{
    const QFileInfo info(fileName);
    // The folder is opened as a descriptor and closed when folder leaves scope. A folder that
    // cannot be opened makes the save return false.
    const ScopedFd folder(::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.get() >= 0 && SaveFrameToDib(folder.get(), info.fileName(), fileName);
}

bool TCapture::SaveFrameToDib(int folder, const QString& name, const QString& shown)
{
    if (!m_source->isConnected())
        return false;
    const QImage frame = m_source->grabFrame();
    if (frame.isNull())
        return false;
    if (FHandle)
        FHandle->setFrame(frame);
    // Converted to 24-bit RGB so the saved bitmap carries no alpha channel.
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB888);
    return savePrivatelyAt(folder, name, shown, [&](QIODevice& file) { return rgb.save(&file, "BMP"); });
}

void TCapture::mouseAt(QPoint pos)
{
    FMouseX = pos.x();
    FMouseY = pos.y();
}

void TCapture::moved()
{
    // OnMouseMove always receives mbLeft, whichever button is held, if any.
    if (OnMouseMove)
        OnMouseMove(this, TMouseButton::mbLeft, FMouseX, FMouseY);
}

void TCapture::buttonUp(TMouseButton button)
{
    if (OnMouseUp)
        OnMouseUp(this, button, FMouseX, FMouseY);
}

void TCapture::buttonDown(TMouseButton button)
{
    const quint32 now = m_clock();
    // Unsigned difference: right across the wrap of the 32-bit tick.
    if (FLastDownTick != 0 && quint32(now - FLastDownTick) <= DoublePressMs) {
        // Cleared so that a third quick press starts a new pair instead of making another double.
        // The second press of a pair raises no OnMouseDown.
        FLastDownTick = 0;
        if (OnDblClick)
            OnDblClick(this);
        return;
    }
    if (OnMouseDown)
        OnMouseDown(this, button, FMouseX, FMouseY);
    // Read again: a slow handler must not eat into the next press's time.
    FLastDownTick = m_clock();
}
