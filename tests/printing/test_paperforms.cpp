/*
 * Tests the paper-form helpers against a fake printer whose form list each test sets itself. SetUp
 * points the settings at a temporary folder, starts the fake with Letter and A4, and installs a
 * printer opener that hands out a fresh handle forwarding to that one shared fake. The test can
 * therefore read the fake's adds and selection after each call. TearDown removes the hooks and the
 * settings folder. The last test removes the hooks first and works on the program's real printer
 * and print surface.
 */
#include "printing/ModPrintSet.h"

#include "platform/PrintSurface.h"
#include "platform/SettingsStore.h"
#include "platform/UiServices.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A printer with a form list of the test's own.
class FakePrinter : public PaperFormPrinter
{
public:
    QString deviceName() const override { return QStringLiteral("病区打印机"); }
    std::vector<PaperForm> forms() const override { return list; }
    int addForm(const PaperForm& form) override
    {
        // Every call is counted, failing ones included, so cases can check that an add was tried
        // even when it errors.
        ++adds;
        // A set addError is returned before the name check and leaves the list untouched.
        if (addError != 0)
            return addError;
        // Names compare exactly, so a form with the same name but another size gives FormExists.
        for (const PaperForm& f : list) {
            if (f.name == form.name)
                return PaperFormError::FormExists;
        }
        list.push_back(form);
        return 0;
    }
    void selectForm(const QString& name, const PaperFormSize& size) override
    {
        selectedName = name;
        selectedSize = size;
    }

    std::vector<PaperForm> list;
    int addError = 0;
    int adds = 0;
    QString selectedName;
    PaperFormSize selectedSize;
};

// Sizes here read as thousandths of a millimetre: A4 is 210000 by 297000, and the last test reads
// this size back as 200 by 260 mm.
const PaperFormSize Size16K{200000, 260000};

class PaperFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Settings go to the temporary folder, so form names stored by a select never leak into
        // another run.
        setSettingsFolderForTests(dir.path());
        printer = std::make_shared<FakePrinter>();
        printer->list = {{QStringLiteral("Letter"), {215900, 279400}}, {QStringLiteral("A4"), {210000, 297000}}};
        // The opener captures this, so canOpen and printer are read at each open; returning
        // nullptr is a printer that cannot be opened.
        PaperFormTestHooks::setPrinterOpener([this]() -> std::unique_ptr<PaperFormPrinter> {
            if (!canOpen)
                return nullptr;
            // The test keeps the printer between calls, as the spooler does.
            struct Handle : PaperFormPrinter {
                std::shared_ptr<FakePrinter> p;
                QString deviceName() const override { return p->deviceName(); }
                std::vector<PaperForm> forms() const override { return p->forms(); }
                int addForm(const PaperForm& f) override { return p->addForm(f); }
                void selectForm(const QString& n, const PaperFormSize& s) override { p->selectForm(n, s); }
            };
            // Each open gets a new handle over the same FakePrinter, so forms added by one call
            // are seen by the next.
            auto h = std::make_unique<Handle>();
            h->p = printer;
            return h;
        });
    }
    void TearDown() override
    {
        PaperFormTestHooks::reset();
        setSettingsFolderForTests(QString());
    }

    QTemporaryDir dir;
    UiRecorder ui;
    std::shared_ptr<FakePrinter> printer;
    bool canOpen = true;
};

TEST_F(PaperFormTest, SelectFindsOrAddsTheFormOfExactlyThatSize)
{
    struct Case {
        const char* name;
        std::vector<PaperForm> extra;   // after Letter and A4
        int addError;
        qint32 result;
        int adds;
        QString message;
    };
    // The result is the form's position counting from one after Letter and A4. A match under
    // another name is at 3. Two sizes each one micron off are passed over, so the new form goes to
    // 5. The turned size is passed over, so the new form goes to 4. When " 16K" is already taken
    // by another size, the add gives FormExists, the result is 0 and the message is "Error: 80".
    const std::vector<Case> cases{
        {"present under another name", {{QStringLiteral("自定义"), Size16K}}, 0, 3, 0, QString()},
        {"two of the size: the first", {{QStringLiteral("B"), Size16K}, {QStringLiteral("C"), Size16K}}, 0, 3, 0,
         QString()},
        {"missing: added at the end", {}, 0, 3, 1, QString()},
        {"one micron off does not match", {{QStringLiteral("W"), {200001, 260000}}, {QStringLiteral("H"), {200000, 259999}}},
         0, 5, 1, QString()},
        {"turned does not match", {{QStringLiteral("T"), {260000, 200000}}}, 0, 4, 1, QString()},
        {"name taken by another size", {{QStringLiteral(" 16K"), {195000, 270000}}}, 0, 0, 1,
         QStringLiteral("Error: 80")},
        {"access denied", {}, PaperFormError::AccessDenied, 0, 1,
         QStringLiteral("You do not have permissions to add a form to 病区打印机")},
    };
    for (const Case& c : cases) {
        // Calling SetUp again gives a new fake and opener, so each case starts from Letter and A4
        // only.
        SetUp();
        ui.clear();
        for (const PaperForm& f : c.extra)
            printer->list.push_back(f);
        printer->addError = c.addError;
        // The name passed has a leading blank, while the selection below expects "16K" without it.
        EXPECT_EQ(SelectPaperForm(QStringLiteral(" 16K"), 0, Size16K), c.result) << c.name;
        EXPECT_EQ(printer->adds, c.adds) << c.name;
        if (c.result != 0) {
            // The settings carry the caller's name, whatever the form is called.
            EXPECT_EQ(printer->selectedName, QStringLiteral("16K")) << c.name;
            EXPECT_EQ(printer->selectedSize, Size16K) << c.name;
        } else {
            EXPECT_TRUE(printer->selectedName.isEmpty()) << c.name;
        }
        EXPECT_EQ(ui.lastText(), c.message) << c.name;
    }
}

TEST_F(PaperFormTest, AddMessagesHaveTheirTitlesAndIcons)
{
    printer->addError = PaperFormError::AccessDenied;
    // Failure returns "none" and success returns the name. Access denied gets its own title and an
    // exclamation icon; any other code gets "Error: n" with no icon.
    EXPECT_EQ(AddPaperForm(*printer, Size16K, QStringLiteral("16K")), QStringLiteral("none"));
    printer->addError = 1804;
    EXPECT_EQ(AddPaperForm(*printer, Size16K, QStringLiteral("16K")), QStringLiteral("none"));
    printer->addError = 0;
    EXPECT_EQ(AddPaperForm(*printer, Size16K, QStringLiteral("16K")), QStringLiteral("16K"));
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[0].title, QStringLiteral("Access Denied!"));
    EXPECT_EQ(ui.shown[0].icon, vbExclamation);
    EXPECT_EQ(ui.shown[1].text, QStringLiteral("Error: 1804"));
    EXPECT_EQ(ui.shown[1].title, QStringLiteral("Error Adding Form"));
    EXPECT_EQ(ui.shown[1].icon, 0);
}

TEST_F(PaperFormTest, FindEmptiesTheNameAndCountsFromOne)
{
    QString name = QStringLiteral("old");
    // No match empties the out name and gives 0. Matches count from one, so Letter, the first
    // form, is 1.
    EXPECT_EQ(FindPaperForm(*printer, Size16K, name), 0);
    EXPECT_TRUE(name.isEmpty());
    EXPECT_EQ(FindPaperForm(*printer, {215900, 279400}, name), 1);
    EXPECT_EQ(name, QStringLiteral("Letter"));
}

TEST_F(PaperFormTest, PrinterThatCannotBeOpenedGivesZeroSilently)
{
    canOpen = false;
    EXPECT_EQ(SelectPaperForm(QStringLiteral("16K"), 0, Size16K), 0);
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(PaperFormTest, VersionNameIsTheSystemsAndNeverWin98)
{
    EXPECT_FALSE(GetWindowsVersionName().isEmpty());
    EXPECT_NE(GetWindowsVersionName(), QStringLiteral("Win98"));
    EXPECT_TRUE(ui.shown.empty());
    // When the OS name comes back empty, the function returns empty and shows the prompt checked
    // below.
    PaperFormTestHooks::setOsName([] { return QString(); });
    EXPECT_EQ(GetWindowsVersionName(), QString());
    EXPECT_EQ(ui.lastText(), QStringLiteral("在试图获得系统版本号时发生了一个未知错误"));
    EXPECT_EQ(ui.shown.back().title, QStringLiteral("提示"));
}

// The real form list of the program's printer (PDF output when the machine
// has no print queue): standard papers at their usual numbers, the 16K form
// added once and kept, and its number understood by the print surface.
TEST_F(PaperFormTest, ProgramPrinterKeepsAddedFormsAndTheSurfaceTakesTheirNumber)
{
    // Removing the opener hook makes the selects below use the program's real printer.
    PaperFormTestHooks::reset();
    auto opened = openProgramPrinter();
    ASSERT_NE(opened, nullptr);
    QString name;
    EXPECT_EQ(FindPaperForm(*opened, {210000, 297000}, name), 9);   // A4
    EXPECT_EQ(FindPaperForm(*opened, {297000, 420000}, name), 8);   // A3

    const qint32 number = SelectPaperForm(QStringLiteral("16K"), 0, Size16K);
    ASSERT_GT(number, 13);
    EXPECT_EQ(SelectPaperForm(QStringLiteral("16K"), 0, Size16K), number);   // found, not added again
    // A single settings entry under the device name shows that the second select found the form
    // and did not store it again.
    EXPECT_EQ(GetAllSettings(QStringLiteral("PaperForms"), opened->deviceName()).size(), 1);
    EXPECT_TRUE(ui.shown.empty());

    const auto form = paperFormByNumber(number);
    ASSERT_TRUE(form.has_value());
    EXPECT_EQ(form->size, Size16K);
    const QSizeF mm = pageSizeOf(*form).size(QPageSize::Millimeter);
    EXPECT_NEAR(mm.width(), 200.0, 0.01);
    EXPECT_NEAR(mm.height(), 260.0, 0.01);

    PrintSurface surface;
    surface.setPaperSize(number);
    EXPECT_EQ(surface.PaperSize(), number);
    // 200 mm is 200 / 25.4 * 1440, about 11338.6 twips, and 260 mm is about 14740.2.
    EXPECT_NEAR(surface.PageWidth(), 11339, 1);   // 200 mm in twips
    EXPECT_NEAR(surface.PageHeight(), 14740, 1);
}

}  // namespace
