#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class ValidateGuard;

// The workstation settings: the ward, the two pharmacies, the shared input
// folder, the ward listener's host and the paper of the prescription
// dispensing-detail print-out. Confirming stores them in the program's
// settings and reloads the parameter record, so they take effect at once.
//
// Each showing loads the dialog afresh from the current settings.
class frmSysSet : public QDialog
{
    Q_OBJECT
public:
    explicit frmSysSet(QWidget* parent = nullptr);
    ~frmSysSet() override;

    // The one instance the main menu opens; created on first use.
    static frmSysSet* sharedInstance();

    QLineEdit* txtInputPath = nullptr;
    QLineEdit* txtNus = nullptr;
    QComboBox* cmbWard = nullptr;
    // The ward codes, in the order of the names in cmbWard; never shown.
    QComboBox* cmbWardCode = nullptr;
    QLineEdit* txtWest = nullptr;
    QLineEdit* txtChinese = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLineEdit* TxtPaperHeight = nullptr;
    QLineEdit* TxtPaperWidth = nullptr;
    QLineEdit* TxtPaperLeft = nullptr;
    QLineEdit* TxtPaperRight = nullptr;
    QLineEdit* TxtPaperTop = nullptr;
    QLineEdit* txtPaperBottom = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadSettings();
    void loadWards();
    void validatePharmacy(QLineEdit* box, bool& cancel);
    void confirm();

    ValidateGuard* guard_ = nullptr;
    // The text a pharmacy box had when it got the focus; one for both boxes.
    QString rememberedText_;
};
