#pragma once

#include <QPageSize>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPrinter;

// Paper forms: a sheet size of the program's own (the 16K sheet of
// 200 mm × 260 mm) made usable on the printer, and the paper number the print
// surface is given for it.
//
// On Linux a printer's forms are the media its CUPS queue offers, in the
// order CUPS lists them, followed by the user forms the program added; the
// user forms are kept per printer in the settings file "PaperForms", so an
// added form is still there at the next start. Without any print queue the
// program prints to PDF; that "printer" offers every standard Qt page size.

// Width and height in thousandths of a millimetre.
struct PaperFormSize
{
    qint32 cx = 0;
    qint32 cy = 0;
    friend bool operator==(const PaperFormSize&, const PaperFormSize&) = default;
};

struct PaperForm
{
    QString name;
    PaperFormSize size;
};

// An opened printer as the form operations see it.
class PaperFormPrinter
{
public:
    virtual ~PaperFormPrinter() = default;
    virtual QString deviceName() const = 0;
    // Every form, in the order the printer lists them.
    virtual std::vector<PaperForm> forms() const = 0;
    // 0 when added, else the error code: 5 access denied, 80 a form of that
    // name exists already.
    virtual int addForm(const PaperForm& form) = 0;
    // Makes the form the paper of the printer's device settings.
    virtual void selectForm(const QString& formName, const PaperFormSize& size) = 0;
};

// Error codes of addForm.
namespace PaperFormError {
constexpr int AccessDenied = 5;
constexpr int FormExists = 80;
}

// The program's printer: the default print queue, or PDF output when the
// machine has none. Printing and the paper forms both use it.
QPrinter& programPrinter();

// Opens the program's printer for the form operations; nullptr when it cannot
// be opened.
std::unique_ptr<PaperFormPrinter> openProgramPrinter();

// The form of exactly the wanted size (no tolerance, never turned) is
// selected in the printer's settings, after adding it under formName when the
// printer has none; its 1-based position is returned, 0 when nothing was
// selected. hwnd is kept for the callers' sake and not used.
qint32 SelectPaperForm(const QString& formName, qint32 hwnd, const PaperFormSize& size);
// 1-based position of the first form of exactly that size, 0 when none;
// formName gets its name (emptied first).
qint16 FindPaperForm(PaperFormPrinter& printer, const PaperFormSize& size, QString& formName);
// The name when added; "none" after telling the user why it failed.
QString AddPaperForm(PaperFormPrinter& printer, const PaperFormSize& size, const QString& formName);
// The operating system's name ("Debian GNU/Linux 12 (bookworm)"); callers
// compare it with "Win98" only, which it never is here. Empty, after a
// message, when the system does not say.
QString GetWindowsVersionName();

// The form a paper number stands for on the program's printer.
std::optional<PaperForm> paperFormByNumber(qint32 number);
// The page size of a form, named as the form.
QPageSize pageSizeOf(const PaperForm& form);

// Tests give the program's printer their own forms.
namespace PaperFormTestHooks {
void setPrinterOpener(std::function<std::unique_ptr<PaperFormPrinter>()> opener);
void setOsName(std::function<QString()> name);
void reset();
}
