#pragma once

#include "Capture.h"
#include "Dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QStatusBar>
#include <QWidget>

#include <functional>
#include <memory>

// vfwcam's main window: the live picture over the panel, the device list in
// the status bar; a double press or closing the window saves the photo and
// ends the program.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    static QString caption() { return QStringLiteral("VFW摄像头测试程序"); }
    static QString noDeviceText() { return QStringLiteral("貌似你没装摄像头耶-_-!"); }

    // `photoName` must already have passed isPlainPhotoName. `programFolder`
    // is where the photo folder goes (the user's own when that is refused:
    // openPhotoFolder).
    TForm1(const QString& photoName, const QString& programFolder, std::unique_ptr<FrameSource> source,
           Dialogs& dialogs, TCapture::Clock clock = {});
    ~TForm1() override;

    QWidget* Panel1;
    QStatusBar* StatusBar1;
    QLabel* StatusPanel0;
    QComboBox* FDriverBox = nullptr;
    TCapture* FCapture = nullptr;

    // Called when a save has succeeded and the program is to end; the
    // program quits its event loop, tests record it.
    std::function<void()> onEnd;

    bool SaveBMPClick();
    bool ended() const { return m_ended; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QString m_photoName;
    QString m_programFolder;
    QString m_userFolder;
    Dialogs& m_dialogs;
    bool m_ended = false;

    void FormCreate(std::unique_ptr<FrameSource> source, TCapture::Clock clock);
    void StartClick();
    void StatusBar1DrawPanel();
    void Panel1Resize();
    void CaptureMouseDown(TMouseButton button, int x, int y);
    void CaptureDblClick();
    void FormClose(QCloseEvent* e);
    void end();
};
