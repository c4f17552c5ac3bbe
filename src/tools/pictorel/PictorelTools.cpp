/*
 * Holds the fixed tool tables and the small calculations the window relies on: tool lookup by
 * name, turning a colour tool's number into a QColor, zoom step arithmetic, the bitmap file name
 * rule and the file dialog texts. The two tables are built once on first use and live until the
 * program ends, so references and pointers into them stay valid. findTool hands out such pointers.
 * The zoom helpers share the step range 1 to 13 and the rate table declared with them.
 */
#include "PictorelTools.h"

#include <cmath>

namespace pictorel {

const std::vector<Tool>& commandTools()
{
    // SeparatorAfter is set on Save, Circle and Big, which splits the command bar into four
    // groups.
    static const std::vector<Tool> tools = {
        {kCommandCategory, QStringLiteral("打开"), QStringLiteral("Open"), {}, false},
        {kCommandCategory, QStringLiteral("保存"), QStringLiteral("Save"), {}, true},
        {kCommandCategory, QStringLiteral("清除绘图"), QStringLiteral("Clear"), {}, false},
        {kCommandCategory, QStringLiteral("画直线"), QStringLiteral("Line"), {}, false},
        {kCommandCategory, QStringLiteral("画线条"), QStringLiteral("Draw"), {}, false},
        {kCommandCategory, QStringLiteral("画矩形"), QStringLiteral("Rect"), {}, false},
        {kCommandCategory, QStringLiteral("画圆形"), QStringLiteral("Circle"), {}, true},
        {kCommandCategory, QStringLiteral("缩小"), QStringLiteral("Small"), {}, false},
        {kCommandCategory, QStringLiteral("实际大小"), QStringLiteral("Actsize"), {}, false},
        {kCommandCategory, QStringLiteral("放大"), QStringLiteral("Big"), {}, true},
        {kCommandCategory, QStringLiteral("确定"), QStringLiteral("Exit"), {}, false},
        {kCommandCategory, QStringLiteral("取消"), QStringLiteral("Cancel"), {}, false},
    };
    return tools;
}

const std::vector<Tool>& colourTools()
{
    // The first three entries carry no value, so colourOfValue gives black for each of them.
    static const std::vector<Tool> tools = {
        {kColourCategory, QStringLiteral("Automatic"), QStringLiteral("miClrAutomatic"), {}, false},
        {kColourCategory, QStringLiteral("Black"), QStringLiteral("miClrBlack"), {}, false},
        {kColourCategory, QStringLiteral("Gray 50%"), QStringLiteral("miClrGray50"), {}, false},
        {kColourCategory, QStringLiteral("Dark Red"), QStringLiteral("miClrDarkRed"), 0x000080, false},
        {kColourCategory, QStringLiteral("Dark Yellow"), QStringLiteral("miClrDarkYellow"), 0x008080, false},
        {kColourCategory, QStringLiteral("Green"), QStringLiteral("miClrGreen"), 0x008000, false},
        {kColourCategory, QStringLiteral("Teal"), QStringLiteral("miClrTeal"), 0x808000, false},
        {kColourCategory, QStringLiteral("Dark Blue"), QStringLiteral("miClrDarkBlue"), 0x800000, false},
        {kColourCategory, QStringLiteral("Violet"), QStringLiteral("miClrViolet"), 0x800080, false},
        {kColourCategory, QStringLiteral("White"), QStringLiteral("miClrWhite"), 0xFFFFFF, false},
        {kColourCategory, QStringLiteral("Gray 25%"), QStringLiteral("miClrGray25"), 0xE0E0E0, false},
        {kColourCategory, QStringLiteral("Red"), QStringLiteral("miClrRed"), 0x0000FF, false},
        {kColourCategory, QStringLiteral("Yellow"), QStringLiteral("miClrYellow"), 0x80FFFF, false},
        {kColourCategory, QStringLiteral("Bright Green"), QStringLiteral("miClrBrightGreen"), 0x00FF00, false},
        {kColourCategory, QStringLiteral("Turquoise"), QStringLiteral("miClrTurquoise"), 0xFFFF00, false},
        {kColourCategory, QStringLiteral("Blue"), QStringLiteral("miClrBlue"), 0xFF0000, false},
        {kColourCategory, QStringLiteral("Pink"), QStringLiteral("miClrPink"), 0xFF00FF, false},
    };
    return tools;
}

const Tool* findTool(const QString& name)
{
    // Command tools are searched before colour tools, and the first matching name wins. An unknown
    // name gives nullptr.
    for (const auto* list : {&commandTools(), &colourTools()})
        for (const Tool& t : *list)
            if (t.Name == name)
                return &t;
    return nullptr;
}

QColor colourOfValue(std::optional<quint32> value)
{
    const quint32 v = value.value_or(0);
    // Example: 0x0000FF yields red 255, green 0, blue 0. Any bits above the third byte are
    // dropped.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

float zoomRate(int step)
{
    // A step out of range falls back to actual size rather than reading past the table. Step 1
    // reads index 0, which is rate 0.1.
    if (step < kMinZoom || step > kMaxZoom)
        return 1.0f;
    return ir_ZoomRate[std::size_t(step - 1)];
}

QSize zoomedSize(QSize unedited, int step)
{
    const float rate = zoomRate(step);
    // Single precision as the rates are kept; rounding to the nearest pixel
    // keeps 0.1 x 100 at 10 rather than 9 or 11.
    const int w = int(std::lround(float(unedited.width()) * rate));
    const int h = int(std::lround(float(unedited.height()) * rate));
    // Example: 100x50 at step 1 gives 10x5. A 3x3 picture at step 1 gives 0.3 per side, which
    // rounds to 0 and is raised to 1.
    return QSize(std::max(1, w), std::max(1, h));
}

std::optional<int> zoomStep(int current, int direction)
{
    // The direction is added as given. From 6 with +1 the result is 7; from 13 with +1 nothing
    // comes back, and the caller keeps its current step.
    const int next = current + direction;
    if (next > kMaxZoom || next < kMinZoom)
        return std::nullopt;
    return next;
}

QString bitmapSavePath(const QString& chosen)
{
    // Only the ending is compared. "shot" becomes "shot.bmp", while "shot.Bmp" and "shotbmp" stay
    // as typed.
    if (chosen.right(3).toUpper() != QLatin1String("BMP"))
        return chosen + QStringLiteral(".bmp");
    return chosen;
}

QString openDialogTitle(const QString& word)
{
    return word + QStringLiteral("文件");
}

FileFilter openFilter()
{
    return {QStringLiteral("图片文件(*.bmp;*.jpg;*.gif)"), QStringLiteral("*.bmp;*.jpg;*.gif")};
}

QString saveDialogTitle()
{
    return QStringLiteral("保存图片");
}

FileFilter saveFilter()
{
    return {QStringLiteral("图片文件(*.bmp)"), QStringLiteral("*.bmp")};
}

} // namespace pictorel
