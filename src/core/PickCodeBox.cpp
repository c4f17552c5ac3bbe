#include "core/PickCodeBox.h"

#include <QLineEdit>

bool PickCode(QLineEdit* box, std::optional<Recordset>& rs, const QString& kind)
{
    return PickCodeInto(
        [box](const QString& text, const QString& tag) {
            box->setText(text);
            box->setProperty("Tag", tag);
        },
        rs, kind);
}
