#pragma once

#include <QDateTime>
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class ValidateGuard;

// "停医嘱": the nurse confirms when orders stop and which doctor stops them.
// The order list makes one per stop, presets the doctor, enables OK, shows
// it modally (exec) and, when OK is true, reads the stop time and the doctor
// back. The dialog stores nothing itself.
//
// The doctor is picked from the staff dictionary: typing a doctor's input
// code and leaving the box puts the doctor's name into it and the code the
// dictionary's pick list gives into its "Tag"; OK is refused until the box
// holds a picked doctor.
class frmStopTime : public QDialog
{
    Q_OBJECT
public:
    explicit frmStopTime(QWidget* parent = nullptr);
    ~frmStopTime() override;

    // True once left through OK with a valid stop time and a picked doctor;
    // false when cancelled or closed.
    bool OK = false;
    // The doctor box's text when it got the focus: leaving it unchanged does
    // not search again.
    QString LDoctor;

    QLabel* lblStopTime = nullptr;
    QLineEdit* txtStopTime = nullptr;
    QLabel* lblStopDoctor = nullptr;
    QLineEdit* cmbStopDoctor = nullptr;
    QPushButton* cbOk = nullptr;
    QPushButton* cbCancel = nullptr;

    // What the order list calls.
    // The doctor shown at opening: a name, and the code of that doctor when
    // the caller knows it (without one the nurse must pick the doctor).
    void presetDoctor(const QString& name, const QString& code = QString());
    void enableOk(bool enabled = true);
    // The start of the order the stop may not precede (with stop all: the
    // latest start among the orders it stops) and that order's text: OK
    // refuses an earlier stop time, naming both.
    void setOrderStart(const QDateTime& start, const QString& orderText);
    // The stop time box as a date-time; only meaningful when OK is true.
    QDateTime stopTime() const;
    // The picked doctor, trimmed, and the code that came with him.
    QString doctorName() const;
    QString doctorCode() const;

    // Handlers, public so that tests drive them as the user would.
    void cmbStopDoctor_GotFocus();
    void cmbStopDoctor_Validate(bool& cancel);
    void cbOk_Click();
    void cbCancel_Click();

    // Whether the text is a stop time the dialog accepts: a date, with or
    // without hours and minutes (and seconds). A time of day alone is
    // refused, as it would stop the orders in the year 1899.
    static bool isStopTime(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();

    ValidateGuard* guard_ = nullptr;
    QDateTime orderStart_;
    QString orderText_;
};
