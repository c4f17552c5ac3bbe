#pragma once

#include <QByteArrayView>
#include <QString>
#include <QWidget>

#include <string>

class FlexGrid;
class QFrame;
class QLabel;
class QToolBar;
class TaggedList;

// What the template maintenance window and the template picker share: the
// ward's templates as a tree on the left, a splitter, and on the right a pane
// whose grid lists the chosen template's items. Measures are in twips.
class ChargeTemplateWindow : public QWidget
{
    Q_OBJECT

public:
    // Neither side of the splitter becomes narrower than this.
    static constexpr int SplitLimit = 1500;

    QToolBar* tbToolBar = nullptr;
    QWidget* picTitles = nullptr;
    QLabel* lblTitle[2] = {};
    // Each template a row whose tag the window reads back.
    TaggedList* tvTreeView = nullptr;
    QFrame* imgSplitter = nullptr;
    QFrame* picSplitter = nullptr;
    QWidget* picLab = nullptr;
    FlexGrid* vfgLabItems = nullptr;
    // Under the grid, where a window has one: why a typed cell was refused.
    QLabel* labHint = nullptr;
    bool SplitterDragging = false;

    // Lays the panes out for a splitter at x twips from the window's left
    // edge; x is clamped to the split limits and written back.
    void SizeControls(double& x);
    void Form_Resize();
    void imgSplitter_MouseDown();
    void imgSplitter_MouseMove(double x);
    void imgSplitter_MouseUp();

    // The grid's layout, then the ward's templates into the tree with the
    // first template's items shown.
    virtual void InitItemGrid() = 0;
    void LoadLabSheet();
    // Shows one template's items (key: the node's tag).
    virtual void SetLabItemList(const QString& name, const QString& key) = 0;
    // A click on a row of the tree (-1: none).
    virtual void tvTreeView_NodeClick(int node) = 0;

    // Twips of the window and its panes (a pixel is 15 twips).
    static int twips(int pixels);

protected:
    // gridTop: where the grid starts inside the right pane, below the
    // window's own boxes and buttons.
    ChargeTemplateWindow(const QString& caption, int gridTop, QWidget* parent = nullptr);

    // How the two windows differ when the tree is loaded.
    // A row's tag, appended to `tag` as UTF-8; the parts are the stored
    // UTF-8 texts of the template's row.
    virtual void appendTag(std::string& tag, QByteArrayView templeNo, QByteArrayView makeDept,
                           QByteArrayView inputCode) const = 0;
    // The first template is shown also without a name and number (picker).
    virtual bool showsEmptyFirst() const = 0;
    // The source and description of a failed creation of the template list.
    virtual QString treeErrorSource() const = 0;
    virtual QString treeNotCreatableText() const = 0;
    // The picker reports failures of its splitter and node clicks; the
    // maintenance window passes them over.
    virtual bool reportsHandlerErrors() const = 0;

    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Places a child in twips.
    static void place(QWidget* w, double left, double top, double width, double height);

    // Runs a handler of the tree or splitter with the window's error handling.
    template <class Work>
    void handler(Work&& work);

    int gridTop_;
    double splitterStart_ = 1875;
    bool firstResize_ = true;
};
