#include "Unit1.h"

#include "JpegWriter.h"
#include "PhotoName.h"
#include "platform/AtomicSave.h"
#include "platform/FileTrust.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int kStatusBarHeight = 19;
constexpr int kFirstPanelWidth = 75;
}

TForm1::TForm1(const QString& photoName, const QString& programFolder, std::unique_ptr<FrameSource> source,
               Dialogs& dialogs, TCapture::Clock clock)
    : m_photoName(photoName), m_programFolder(programFolder), m_userFolder(userFolder()), m_dialogs(dialogs)
{
    setWindowTitle(caption());
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(290, 247);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel1 = new QWidget(this);
    Panel1->setAutoFillBackground(true);
    Panel1->installEventFilter(this);
    layout->addWidget(Panel1, 1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setMinimumHeight(kStatusBarHeight);
    StatusPanel0 = new QLabel(QStringLiteral("视频驱动设备"), StatusBar1);
    StatusPanel0->setFixedWidth(kFirstPanelWidth);
    StatusBar1->addWidget(StatusPanel0);
    layout->addWidget(StatusBar1);

    FormCreate(std::move(source), std::move(clock));
}

TForm1::~TForm1()
{
    // FormDestroy: the control goes before the panel it draws on.
    delete FCapture;
    FCapture = nullptr;
}

void TForm1::FormCreate(std::unique_ptr<FrameSource> source, TCapture::Clock clock)
{
    FDriverBox = new QComboBox(StatusBar1);
    FDriverBox->setEditable(false);
    StatusBar1->addWidget(FDriverBox);
    FDriverBox->setFixedWidth(std::max(0, width() - 83));

    FCapture = new TCapture(Panel1, std::move(source), std::move(clock));

    QStringList drivers;
    if (FCapture->GetDriverList(drivers) > 0) {
        FDriverBox->addItems(drivers);
        FDriverBox->setCurrentIndex(0);
    } else {
        m_dialogs.message(this, noDeviceText());
    }
    // Picking another entry changes nothing: the first device is the one used.

    FCapture->OnMouseDown = [this](TCapture*, TMouseButton b, int x, int y) { CaptureMouseDown(b, x, y); };
    FCapture->OnDblClick = [this](TCapture*) { CaptureDblClick(); };
    FCapture->SetScale(true);
    StartClick();
}

void TForm1::StartClick()
{
    FCapture->Connect(0);
    const int captureWidth = FCapture->Width();
    const int captureHeight = FCapture->Height();
    // Before the first show the status bar still has a child widget's
    // default height; lay the window out so the bar has its own.
    if (layout())
        layout()->activate();
    const int statusHeight = std::max(StatusBar1->height(), kStatusBarHeight);
    resize(captureWidth + 8, captureHeight + statusHeight + 54);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = geometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

void TForm1::StatusBar1DrawPanel()
{
    if (FDriverBox)
        FDriverBox->setFixedWidth(std::max(0, width() - 83));
}

void TForm1::Panel1Resize()
{
    if (FCapture && FCapture->Scale()) {
        FCapture->SetWidth(Panel1->width());
        FCapture->SetHeight(Panel1->height());
    }
}

void TForm1::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    StatusBar1DrawPanel();
}

bool TForm1::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Panel1 && e->type() == QEvent::Resize)
        Panel1Resize();
    return QWidget::eventFilter(watched, e);
}

void TForm1::CaptureMouseDown(TMouseButton button, int x, int y)
{
    const QString lead = button == TMouseButton::mbLeft ? QStringLiteral("双击保存图像 L(")
                                                        : QStringLiteral("双击保存图像 R(");
    setWindowTitle(lead + QString::number(x) + u',' + QString::number(y) + u')');
}

void TForm1::CaptureDblClick()
{
    if (SaveBMPClick())
        end();
}

void TForm1::closeEvent(QCloseEvent* e)
{
    FormClose(e);
}

void TForm1::FormClose(QCloseEvent* e)
{
    if (m_ended) {
        e->accept();
        return;
    }
    if (SaveBMPClick()) {
        e->accept();
        end();
        return;
    }
    // Without this way out a camera that stopped working would keep the
    // window open for good.
    if (m_dialogs.ask(this, QStringLiteral("照片没有保存。不保存就退出吗？"))) {
        e->accept();
        end();
        return;
    }
    e->ignore();
}

void TForm1::end()
{
    m_ended = true;
    if (onEnd)
        onEnd();
}

bool TForm1::SaveBMPClick()
{
    const PhotoFolder folder = openPhotoFolder(m_programFolder, m_userFolder);
    // The host looks for the photo beside the program: where it went instead
    // is for whoever looks into why it found none.
    if (!folder.refusal.isEmpty())
        std::fprintf(stderr, "vfwcam: %s\n", folder.refusal.toLocal8Bit().constData());
    if (folder.fd.get() < 0) {
        m_dialogs.error(this, QStringLiteral("不能创建目录：") + folder.path);
        return false;
    }
    // Both files are made, read and removed in the folder opened above,
    // never by its name again: another user may rename folders beside it.
    const QString scratchName = QStringLiteral("2.bmp");
    const QString scratch = folder.path + scratchName;
    // The scratch file may still hold the previous patient's picture; it
    // must never stand in for a frame that was not taken now.
    if (::unlinkat(folder.fd.get(), QFile::encodeName(scratchName).constData(), 0) != 0 && errno != ENOENT) {
        m_dialogs.error(this, QStringLiteral("不能删除文件：") + scratch);
        return false;
    }
    if (!FCapture->SaveFrameToDib(folder.fd.get(), scratchName, scratch)) {
        m_dialogs.error(this, QStringLiteral("没有取得摄像头的图像，照片没有保存。"));
        return false;
    }
    QImage bitmap;
    if (OwnFile frame = openOwnFile(folder.fd.get(), scratchName, O_RDONLY); frame.usable()) {
        QFile file;
        if (file.open(frame.fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            bitmap = QImageReader(&file, "BMP").read();
    }
    if (bitmap.isNull()) {
        m_dialogs.error(this, QStringLiteral("不能读取文件：") + scratch);
        return false;
    }
    const QString photoName = m_photoName + QStringLiteral(".jpg");
    const QString photo = folder.path + photoName;
    QString why;
    if (!writeJpegFileAt(bitmap, folder.fd.get(), photoName, photo, PhotoJpegQuality, &why)) {
        m_dialogs.error(this, QStringLiteral("不能写入文件：") + photo + QStringLiteral("\n") + why);
        return false;
    }
    return true;
}
