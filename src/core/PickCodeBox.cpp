/*
 * Binds PickCodeInto to one QLineEdit: the fill sets its text and, through setBoxTag, its Tag.
 */
#include "core/PickCodeBox.h"

#include "platform/DialogParts.h"

#include <QLineEdit>

bool PickCode(QLineEdit* box, std::optional<Recordset>& rs, const QString& kind)
{
    return PickCodeInto(
        [box](const QString& text, const QString& tag) {
            box->setText(text);
            setBoxTag(box, tag);
        },
        rs, kind);
}
