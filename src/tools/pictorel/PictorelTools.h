#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace pictorel {

inline constexpr const char* kProgramTitle = "Pictorel";
inline constexpr const char* kCommandCategory = "Band2";
inline constexpr const char* kColourCategory = "Color";

// One tool of the toolbar: colour tools carry the colour they select as a
// number whose lowest byte is red, then green, then blue.
struct Tool {
    QString Category;
    QString Caption;
    QString Name;
    std::optional<quint32> Value;
    bool SeparatorAfter = false;
};

const std::vector<Tool>& commandTools();
const std::vector<Tool>& colourTools();
const Tool* findTool(const QString& name);

// The tool's value as the drawing colour; a tool without a value selects black.
QColor colourOfValue(std::optional<quint32> value);

// Zoom steps run from 1 to 13; step 6 is actual size.
inline constexpr int kMinZoom = 1;
inline constexpr int kMaxZoom = 13;
inline constexpr int kActualSizeZoom = 6;
inline constexpr std::array<float, 13> ir_ZoomRate = {0.1f, 0.2f, 0.4f, 0.5f, 0.8f, 1.0f, 1.2f,
                                                      1.4f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f};

float zoomRate(int step);
// Size of the unedited picture at a zoom step; never below one pixel.
QSize zoomedSize(QSize unedited, int step);
// The next step in the given direction, or nothing when the limit is reached.
std::optional<int> zoomStep(int current, int direction);

// Saved pictures are bitmaps: a chosen name whose last three characters are
// not "BMP" in any case gets ".bmp" appended.
QString bitmapSavePath(const QString& chosen);

// The texts of the file dialogs.
struct FileFilter {
    QString Description;
    QString Pattern; // patterns separated by ';'
};
QString openDialogTitle(const QString& word);
FileFilter openFilter();
QString saveDialogTitle();
FileFilter saveFilter();

} // namespace pictorel
