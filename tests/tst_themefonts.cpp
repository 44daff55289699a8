// SPDX-License-Identifier: MIT
// The windows keep their designed fonts and sizes whatever fonts the desktop
// sets. A platform theme is chosen when the application object is made, so
// this program sets up its own theme (qt6ct, with a configuration that asks
// for a large serif font) before it makes one.
#include "FormFixture.h"
#include "TestSupport.h"

#include "settings/U_Time.h"
#include "ui/U_About.h"
#include "widgets/Fonts.h"
#include "widgets/NumericEdit.h"
#include "widgets/PowerButton.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QMenuBar>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString ThemeFamily = QStringLiteral("Liberation Serif");

// qt6ct's settings: a large bold italic serif for every text, and a style of
// its own.
void writeThemeConfig(const QString& configHome, int pointSize)
{
    QDir(configHome).mkpath(QStringLiteral("qt6ct"));
    // Replaced as a whole, as the theme's own settings tool does: the theme
    // notices the change of its directory and applies the new settings.
    QSaveFile file(configHome + QStringLiteral("/qt6ct/qt6ct.conf"));
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the theme's settings");
    const QByteArray font = QStringLiteral("\"%1,%2,-1,5,700,1,0,0,0,0\"").arg(ThemeFamily).arg(pointSize).toUtf8();
    file.write("[Appearance]\ncustom_palette=false\nstyle=Fusion\n\n[Fonts]\nfixed=" + font + "\ngeneral=" + font
               + "\n");
    if (!file.commit())
        qFatal("cannot write the theme's settings");
}

// What a test compares: the properties that decide the size of a text.
QString describe(const QFont& font)
{
    return QStringLiteral("%1 %2px weight %3%4%5 stretch %6")
        .arg(font.family())
        .arg(font.pixelSize())
        .arg(font.weight())
        .arg(font.italic() ? " italic" : "")
        .arg(font.underline() ? " underline" : "")
        .arg(font.stretch());
}

// The designed font of a control: the window font, in bold inside the bold
// group boxes, underlined for the About window's link; 13 pixels for the power
// buttons (bold) and for the timer dialog's edit.
QFont designedFontOf(const QWidget& widget)
{
    if (qobject_cast<const PowerButton*>(&widget))
        return designedFont(13, QFont::Bold);
    if (qobject_cast<const NumericEdit*>(&widget))
        return designedFont(13);
    QFont font = windowFont();
    for (const QWidget* w = &widget; w && !w->isWindow(); w = w->parentWidget()) {
        const QString name = w->objectName();
        if (qobject_cast<const QGroupBox*>(w)
            && (name == "GroupBox1" || name.startsWith("GroupBoxOut") || name == "RadioGroup1"))
            font.setBold(true);
    }
    if (qobject_cast<const TAbout*>(widget.window()) && widget.objectName() == "Label2")
        font.setUnderline(true);
    return font;
}

// Every control of `window` (its menus included) has its designed font, and
// the window its size.
void checkWindow(QWidget& window, const QSize& size)
{
    QCOMPARE(window.size(), size);
    QCOMPARE(describe(window.font()), describe(windowFont()));
    const auto controls = window.findChildren<QWidget*>();
    QVERIFY(controls.size() >= 3);
    QStringList wrong;
    for (const QWidget* control : controls) {
        // The menu bar's own menu of the menus it has no room for (checked
        // below: every menu has room).
        if (qobject_cast<const QMenuBar*>(control->parentWidget()) && control->objectName().isEmpty())
            continue;
        if (describe(control->font()) != describe(designedFontOf(*control)))
            wrong << QStringLiteral("%1 %2: %3").arg(control->metaObject()->className(), control->objectName(),
                                                     describe(control->font()));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    if (auto* bar = window.findChild<QMenuBar*>()) {
        for (QAction* menu : bar->actions())
            QVERIFY2(bar->rect().contains(bar->actionGeometry(menu)), qPrintable(menu->text()));
    }
}

} // namespace

class TestThemeFonts : public QObject {
    Q_OBJECT
public:
    explicit TestThemeFonts(const QString& configHome)
        : m_configHome(configHome)
    {
    }

private:
    QString m_configHome;
    bool m_themeInForce = false;
    QFont m_startFont;
    int m_nextThemeSize = 20;

    // Large fonts for the whole application and for the kinds of controls the
    // windows are made of, the way a platform theme hands out its fonts.
    static void setLargeFonts(int pointSize)
    {
        QFont large(ThemeFamily, pointSize, QFont::Bold, true);
        QApplication::setFont(large);
        for (const char* kind : {"QMenuBar", "QMenu", "QLabel", "QCheckBox", "QGroupBox", "QPushButton",
                                 "QRadioButton", "QLineEdit", "QAbstractItemView", "QListView"})
            QApplication::setFont(large, kind);
    }

private slots:
    void initTestCase()
    {
        // The theme sets its font once the event loop runs.
        QCoreApplication::processEvents();
        m_themeInForce = QApplication::font().family() == ThemeFamily;
        m_startFont = QApplication::font();
    }

    void fontsHold_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("byTheme");
        for (const char* window : {"main", "timer", "about"}) {
            QTest::addRow("%s, platform theme", window) << QString(window) << true;
            QTest::addRow("%s, application fonts", window) << QString(window) << false;
        }
    }
    // Built under a large font, and then the font changed again while the
    // window is open: every control keeps its designed font and the window
    // its designed size.
    void fontsHold()
    {
        QFETCH(QString, window);
        QFETCH(bool, byTheme);
        if (byTheme && !m_themeInForce)
            QSKIP("the qt6ct platform theme is not installed");
        const auto restore = qScopeGuard([this] { QApplication::setFont(m_startFont); });
        if (!byTheme)
            setLargeFonts(18);

        FormFixture f;
        TForm1& form = f.start();
        std::unique_ptr<QDialog> dialog;
        if (window == "timer")
            dialog = std::make_unique<TPTime>(&form);
        else if (window == "about")
            dialog = std::make_unique<TAbout>(&form);
        QWidget& shown = dialog ? *dialog : static_cast<QWidget&>(form);
        const QSize size = window == "timer" ? QSize(217, 192) : window == "about" ? QSize(218, 150) : MainWindowSize;
        if (dialog)
            dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        checkWindow(shown, size);
        if (QTest::currentTestFailed())
            return;

        if (byTheme) {
            const int pointSize = m_nextThemeSize++;
            writeThemeConfig(m_configHome, pointSize);
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::font().pointSize(), pointSize, 10000);
        } else {
            setLargeFonts(24);
        }
        QCoreApplication::processEvents();
        checkWindow(shown, size);
    }
};

int main(int argc, char** argv)
{
    QTemporaryDir configHome;
    writeThemeConfig(configHome.path(), 18);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    qputenv("QT_QPA_PLATFORMTHEME", "qt6ct");
    Application app(argc, argv);
    TestThemeFonts test(configHome.path());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_themefonts.moc"
