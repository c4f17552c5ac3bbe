#include "platform/OleColor.h"

#include <QColor>

QColor toQColor(OleColor color)
{
    if (color & 0x80000000u) {
        switch (color & 0xFFu) {
        case 0x00: return QColor(200, 200, 200);   // scroll bar
        case 0x01: return QColor(0, 0, 0);         // desktop
        case 0x02: return QColor(153, 180, 209);   // active caption
        case 0x05: return QColor(255, 255, 255);   // window
        case 0x08: return QColor(0, 0, 0);         // window text
        case 0x0A: return QColor(180, 180, 180);   // active border
        case 0x0C: return QColor(171, 171, 171);   // application workspace
        case 0x0D: return QColor(0, 120, 215);     // highlight
        case 0x0E: return QColor(255, 255, 255);   // highlighted text
        case 0x0F: return QColor(240, 240, 240);   // button face
        case 0x10: return QColor(160, 160, 160);   // button shadow
        case 0x12: return QColor(0, 0, 0);         // button text
        case 0x18: return QColor(255, 255, 225);   // tool-tip background
        default: return QColor(240, 240, 240);
        }
    }
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}
