#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ValidateGuard;

// The page-range dialog: all pages, or a range from a first to a last page.
// The caller sets AllPages, shows it modally and reads OK, then StartPage and
// EndPage (both 0: the whole document).
class frmPrintPage : public QDialog
{
    Q_OBJECT
public:
    explicit frmPrintPage(QWidget* parent = nullptr);
    ~frmPrintPage() override;

    qint32 AllPages = 0;
    bool OK = false;
    qint32 StartPage = 0;
    qint32 EndPage = 0;

    QRadioButton* OptAll = nullptr;
    QLabel* lblAllPage = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtStartPage = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtEndPage = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    // The checks made when the focus leaves a box; cancel keeps the focus.
    void txtStartPage_Validate(bool& cancel);
    void txtEndPage_Validate(bool& cancel);
    void cmdOK_Click();
    void cmdCancel_Click();

    // The box's number: its leading number to the nearest whole, halves to
    // even; blank or non-numeric text is 0.
    static qint32 pageNumberOf(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void deselectAll();
    void refusePage(QLineEdit* box, const QString& which, int lowest, bool& cancel);

    ValidateGuard* guard_ = nullptr;
    bool loaded_ = false;
};
