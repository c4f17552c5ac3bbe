/*
 * Sends every dialog through one replaceable facade: instance() picks the installed one, else the
 * default, else a headless one that shows nothing. Shared helpers read a buttons value into its
 * answers, its default answer and its Esc answer, so the headless facade and the recorder choose
 * defaults the same way. UiRecorder installs itself for its lifetime, logs each dialog as a Shown
 * record and pops answers from a queue for each kind.
 */
#include "platform/UiServices.h"

#include "platform/AppError.h"

#include "platform/ShownText.h"

#include <QDir>

#include <algorithm>
#include <cstdio>

namespace {

// A buttons value packs three fields: the button set in bits 0–2, the icon (16 to 64) under 0x70,
// and the default button's position times 256 under 0x300. Flags such as vbSystemModal fall
// outside all three.
constexpr int buttonSetMask = 7;
constexpr int iconMask = 0x70;
constexpr int defaultButtonMask = 0x300;

int buttonSet(int buttons)
{
    const int set = buttons & buttonSetMask;
    // 6 and 7 are no set the windows use; they show as a plain OK box.
    return set <= vbRetryCancel ? set : vbOKOnly;
}

// Without the Qt dialogs (a program or test that installed none): nothing is
// shown, every box answers as an unattended run does and its text goes to
// standard error, so a message is never lost and nothing waits.
class HeadlessUi final : public UiServices
{
public:
    // Writes "[title] prompt" to standard error in the local 8-bit encoding, with the program
    // title when none is given, and answers the default button; the other boxes return the default
    // text, an empty file name, no colour or false.
    int msgBox(const QString& prompt, int buttons, const QString& title) override
    {
        std::fprintf(stderr, "[%s] %s\n", shownText(msgBoxTitle(title)).toLocal8Bit().constData(),
                     shownText(prompt).toLocal8Bit().constData());
        return msgBoxDefaultAnswer(buttons);
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString& defaultText) override
    {
        return defaultText;
    }
    QString openFileName(const QString&, const QString&, const QString&) override { return QString(); }
    QString saveFileName(const QString&, const QString&, const QString&) override { return QString(); }
    std::optional<QColor> chooseColor(const QColor&, const QString&) override { return std::nullopt; }
    bool printerSetup(QPrinter&, const QString&) override { return false; }
    bool openDocument(const QString& path) override
    {
        // Returning false makes openExportedFile show its box, which goes to standard error too.
        std::fprintf(stderr, "[not opened] %s\n", path.toLocal8Bit().constData());
        return false;
    }
    void setWaitCursor() override {}
    void restoreCursor() override {}
};

// Neither pointer is owned; whoever sets one keeps it alive until it is replaced or cleared.
UiServices* defaultServices = nullptr;
UiServices* installedServices = nullptr;

} // namespace

UiServices& UiServices::instance()
{
    static HeadlessUi headless;
    if (installedServices)
        return *installedServices;
    return defaultServices ? *defaultServices : headless;
}

void UiServices::setDefault(UiServices* services)
{
    defaultServices = services;
}

void UiServices::install(UiServices* services)
{
    installedServices = services;
}

QString msgBoxTitle(const QString& title)
{
    return title.isEmpty() ? programTitle() : title;
}

std::vector<int> msgBoxAnswers(int buttons)
{
    switch (buttonSet(buttons)) {
    case vbOKCancel: return {vbOK, vbCancel};
    case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
    case vbYesNo: return {vbYes, vbNo};
    case vbRetryCancel: return {vbRetry, vbCancel};
    default: return {vbOK};
    }
}

int msgBoxDefaultAnswer(int buttons)
{
    const std::vector<int> answers = msgBoxAnswers(buttons);
    // The position is (buttons & 0x300) >> 8. vbYesNo | vbDefaultButton2 = 260 gives 1, so vbNo;
    // vbDefaultButton3 on the same set gives 2, past {vbYes, vbNo}, so vbYes.
    const std::size_t position = static_cast<std::size_t>((buttons & defaultButtonMask) >> 8);
    return position < answers.size() ? answers[position] : answers.front();
}

std::optional<int> msgBoxEscapeAnswer(int buttons)
{
    const std::vector<int> answers = msgBoxAnswers(buttons);
    // Cancel wins for OKCancel, YesNoCancel and RetryCancel; sets 6 and 7 come out as OK through
    // buttonSet.
    if (std::find(answers.begin(), answers.end(), vbCancel) != answers.end())
        return vbCancel;
    switch (buttonSet(buttons)) {
    case vbYesNo: return vbNo;
    case vbOKOnly: return vbOK;
    default: return std::nullopt;
    }
}

// A box names stored texts (an order, a patient): their format controls are
// shown as markers, whichever facade shows the box.
int MsgBox(const QString& prompt, int buttons, const QString& title)
{
    // A text from outside (a setting's value, a file's name) may be of any
    // length; a box shows what a nurse can read.
    return UiServices::instance().msgBox(withFormatControlsShown(boundedText(prompt)), buttons,
                                         withFormatControlsShown(title));
}

std::optional<QString> InputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    return UiServices::instance().inputBox(withFormatControlsShown(prompt), withFormatControlsShown(title),
                                           defaultText);
}

void openExportedFile(const QString& path, const QString& title)
{
    // When the facade opens the file nothing is shown; otherwise the box names the path with
    // native separators.
    if (UiServices::instance().openDocument(path))
        return;
    MsgBox(QStringLiteral("文件已导出到：\n%1\n本机没有能打开这种文件的程序，请在该文件夹中找到它，用表格程序打开。")
               .arg(QDir::toNativeSeparators(path)),
           vbInformation, title);
}

WaitCursor::WaitCursor() : services_(&UiServices::instance())
{
    services_->setWaitCursor();
}

WaitCursor::~WaitCursor()
{
    restore();
}

void WaitCursor::restore()
{
    // active_ makes restoring happen once, so an early restore() followed by the destructor pops a
    // single level. services_ was fixed at construction, so the same facade restores the pointer
    // even if another was installed meanwhile.
    if (!active_)
        return;
    active_ = false;
    services_->restoreCursor();
}

// Remembers the instance installed before it, so recorders made and destroyed in nested order
// unwind one by one.
UiRecorder::UiRecorder() : previous_(installedServices)
{
    UiServices::install(this);
}

UiRecorder::~UiRecorder()
{
    // This runs only while the recorder is still installed; one replaced by a later install leaves
    // that install in place.
    if (installedServices == this)
        UiServices::install(previous_);
}

QString UiRecorder::lastText() const
{
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        if (it->kind == Shown::Message)
            return it->text;
    }
    return QString();
}

QStringList UiRecorder::texts() const
{
    QStringList result;
    for (const Shown& s : shown) {
        if (s.kind == Shown::Message)
            result << s.text;
    }
    return result;
}

int UiRecorder::msgBox(const QString& prompt, int buttons, const QString& title)
{
    // Each field is kept apart: vbYesNo | vbQuestion | vbDefaultButton2 = 292 records buttons 4,
    // icon 32 and defaultButton 256. The prompt is recorded as received, after MsgBox's marking.
    Shown s{Shown::Message, prompt, msgBoxTitle(title), buttons & buttonSetMask, buttons & iconMask,
            buttons & defaultButtonMask, QString(), QString()};
    shown.push_back(std::move(s));
    if (msgAnswers.empty())
        return msgBoxDefaultAnswer(buttons);
    const int answer = msgAnswers.front();
    msgAnswers.pop_front();
    return answer;
}

std::optional<QString> UiRecorder::inputBox(const QString& prompt, const QString& title,
                                            const QString& defaultText)
{
    shown.push_back(Shown{Shown::Input, prompt, msgBoxTitle(title), 0, 0, 0, defaultText, QString()});
    if (inputAnswers.empty())
        return defaultText;
    // A queued nullopt plays Cancel; a queued text is what the user typed.
    const bool given = inputAnswers.front().has_value();
    const QString text = inputAnswers.front().value_or(QString());
    inputAnswers.pop_front();
    if (!given)
        return std::nullopt;
    return text;
}

QString UiRecorder::openFileName(const QString& title, const QString& dir, const QString& filter)
{
    // Open and save dialogs pop from the same fileAnswers queue, so answers are taken in the order
    // the dialogs appear, whatever their kind.
    shown.push_back(Shown{Shown::OpenFile, QString(), title, 0, 0, 0, dir, filter});
    if (fileAnswers.empty())
        return QString();
    QString answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

QString UiRecorder::saveFileName(const QString& title, const QString& dir, const QString& filter)
{
    shown.push_back(Shown{Shown::SaveFile, QString(), title, 0, 0, 0, dir, filter});
    if (fileAnswers.empty())
        return QString();
    QString answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

std::optional<QColor> UiRecorder::chooseColor(const QColor& initial, const QString& title)
{
    shown.push_back(Shown{Shown::Color, QString(), title, 0, 0, 0,
                          initial.isValid() ? initial.name() : QString(), QString()});
    if (colorAnswers.empty())
        return std::nullopt;
    std::optional<QColor> answer = colorAnswers.front();
    colorAnswers.pop_front();
    return answer;
}

bool UiRecorder::printerSetup(QPrinter&, const QString& title)
{
    shown.push_back(Shown{Shown::PrinterSetup, QString(), title, 0, 0, 0, QString(), QString()});
    if (printerAnswers.empty())
        return false;
    const bool answer = printerAnswers.front();
    printerAnswers.pop_front();
    return answer;
}

bool UiRecorder::openDocument(const QString& path)
{
    shown.push_back(Shown{Shown::OpenDocument, path, QString(), 0, 0, 0, QString(), QString()});
    // Always true, so under the recorder openExportedFile shows no box.
    return true;
}

void UiRecorder::setWaitCursor()
{
    ++waitDepth;
    // waitMaxDepth keeps the deepest nesting, so a test can still see that the pointer was shown
    // after it is restored.
    waitMaxDepth = std::max(waitMaxDepth, waitDepth);
}

void UiRecorder::restoreCursor()
{
    if (waitDepth > 0)
        --waitDepth;
}
