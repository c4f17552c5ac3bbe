#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class QWidget;
class QPrinter;

// Message-box flags and answers with the values the hospital's programs use, so
// the windows can keep the button and icon sets their dialogs are written with.
enum : int {
    vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64,
    vbDefaultButton1 = 0, vbDefaultButton2 = 256, vbDefaultButton3 = 512,
    vbApplicationModal = 0, vbSystemModal = 4096,
};
enum : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

// Every dialog the program shows goes through this facade. Production shows Qt
// dialogs; tests install a recording instance (UiRecorder) that answers from a
// queue, so no test ever blocks on a real modal dialog. The facade, its
// shorthands and the recorder link no widgets (archive nv_ui): rules call
// MsgBox without depending on Qt Widgets; the Qt dialogs are in nv_widgets.
class UiServices
{
public:
    virtual ~UiServices() = default;

    // buttons = button set + icon + default button, as the vb* flags above.
    // An empty title shows the program title. Returns vbOK, vbYes, ...
    virtual int msgBox(const QString& prompt, int buttons, const QString& title) = 0;
    // nullopt when the user cancels.
    virtual std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                            const QString& defaultText) = 0;
    // Empty text when cancelled. filter uses Qt's "Bitmap (*.bmp);;All (*)" form.
    virtual QString openFileName(const QString& title, const QString& dir, const QString& filter) = 0;
    virtual QString saveFileName(const QString& title, const QString& dir, const QString& filter) = 0;
    virtual std::optional<QColor> chooseColor(const QColor& initial, const QString& title) = 0;
    // The printer set-up dialog on the given printer; false when cancelled.
    virtual bool printerSetup(QPrinter& printer, const QString& title) = 0;
    // Opens a file the program wrote (an exported workbook) in the desktop's
    // program for its kind; false when none took it.
    virtual bool openDocument(const QString& path) = 0;
    // The wait pointer: nested calls count, restore pops one level.
    virtual void setWaitCursor() = 0;
    virtual void restoreCursor() = 0;

    // The instance in use: the installed one (a test's recorder, the
    // unattended answerer), else the default.
    static UiServices& instance();
    // Installs an instance (not owned) or, with nullptr, goes back to the default.
    static void install(UiServices* services);
    // The default (not owned): the Qt dialogs, which the windows' side sets
    // with installQtUiServices (platform/QtUiServices.h). With none set, boxes
    // answer their default button and write their text to standard error.
    static void setDefault(UiServices* services);
};

// VB-style shorthands used by every window.
int MsgBox(const QString& prompt, int buttons = vbOKOnly, const QString& title = QString());
std::optional<QString> InputBox(const QString& prompt, const QString& title = QString(),
                                const QString& defaultText = QString());

// Opens a file the program exported in the desktop's program for its kind;
// where none takes it, a box titled title says where the file is, so that
// the nurse can open it herself.
void openExportedFile(const QString& path, const QString& title);

// The rules every message box follows, whichever facade shows it.
// The title shown: the program title when the caller gave none.
QString msgBoxTitle(const QString& title);
// The answers of the box's buttons, in the order the box lists them.
std::vector<int> msgBoxAnswers(int buttons);
// The answer of the default button: vbDefaultButton2 is the second button of
// the set; a default past the last button falls back to the first.
int msgBoxDefaultAnswer(int buttons);
// What Esc (and the close box) answers: Cancel where the set has it, No for
// Yes/No, OK for an OK-only box; nullopt for Abort/Retry/Ignore, which Esc
// cannot leave.
std::optional<int> msgBoxEscapeAnswer(int buttons);

// Shows the hourglass for the guard's lifetime; restored on every path out.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    // Restores early (a handler that shows a message box half-way).
    void restore();

private:
    UiServices* services_; // the facade that showed the pointer restores it
    bool active_ = true;
};

// The recording facade for tests: queue the answers, read back every dialog.
class UiRecorder : public UiServices
{
public:
    struct Shown {
        enum Kind { Message, Input, OpenFile, SaveFile, Color, PrinterSetup, OpenDocument } kind;
        QString text;    // prompt; the file of OpenDocument
        QString title;   // as shown (the program title when the caller gave none)
        int buttons = 0; // button set only (buttons & 7)
        int icon = 0;    // vbCritical, vbQuestion, vbExclamation, vbInformation or 0
        int defaultButton = 0; // vbDefaultButton1/2/3
        QString extra;   // default text, folder, or the initial colour's name
        QString filter;  // file dialogs: the filter
    };

    UiRecorder();                 // installs itself
    ~UiRecorder() override;       // and uninstalls

    // Answers are taken in order; with none queued a message box answers its
    // default button, an input box the default text, file dialogs cancel.
    void queueAnswer(int answer) { msgAnswers.push_back(answer); }
    void queueInput(std::optional<QString> text) { inputAnswers.push_back(std::move(text)); }
    void queueFile(const QString& path) { fileAnswers.push_back(path); }
    void queueColor(std::optional<QColor> c) { colorAnswers.push_back(c); }
    void queuePrinterSetup(bool ok) { printerAnswers.push_back(ok); }

    std::vector<Shown> shown;
    int waitDepth = 0;     // the wait pointer's current nesting
    int waitMaxDepth = 0;

    // The last message box's text (empty when none was shown).
    QString lastText() const;
    // Texts of every message box, in order.
    QStringList texts() const;
    void clear() { shown.clear(); }

    int msgBox(const QString& prompt, int buttons, const QString& title) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                    const QString& defaultText) override;
    QString openFileName(const QString& title, const QString& dir, const QString& filter) override;
    QString saveFileName(const QString& title, const QString& dir, const QString& filter) override;
    std::optional<QColor> chooseColor(const QColor& initial, const QString& title) override;
    bool printerSetup(QPrinter& printer, const QString& title) override;
    // Recorded; the file counts as opened.
    bool openDocument(const QString& path) override;
    void setWaitCursor() override;
    void restoreCursor() override;

private:
    std::deque<int> msgAnswers;
    std::deque<std::optional<QString>> inputAnswers;
    std::deque<QString> fileAnswers;
    std::deque<std::optional<QColor>> colorAnswers;
    std::deque<bool> printerAnswers;
    UiServices* previous_ = nullptr;
};
