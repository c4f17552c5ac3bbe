#include "pharmacy/windows/PharmacyWidgets.h"

#include "platform/DialogParts.h"

#include <QDate>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

QPushButton* namedButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QDateEdit* namedDateBox(QWidget* parent, const char* name)
{
    auto* d = new QDateEdit(QDate::currentDate(), parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

QLineEdit* displayBox(QWidget* parent, const char* name)
{
    QLineEdit* box = namedLineEdit(parent, name);
    box->setReadOnly(true);
    return box;
}
