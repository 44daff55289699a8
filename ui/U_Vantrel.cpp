// SPDX-License-Identifier: MIT
#include "ui/U_Vantrel.h"

#include "devices/HidCtl.h"
#include "ports/OutputReport.h"
#include "settings/IntegerSyntax.h"
#include "settings/PortSettings.h"
#include "settings/U_Time.h"
#include "ui/Application.h"
#include "ui/U_About.h"
#include "widgets/DeviceListBox.h"
#include "widgets/Fonts.h"
#include "widgets/Placement.h"
#include "widgets/PowerButton.h"
#include "widgets/StatusBar.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace {

struct PanelPosition {
    int left;
    int top;
};

// Ports 1 to 4 form the left column, 5 to 8 the right one.
constexpr PanelPosition PanelPositions[PortCount] = {
    {8, 84}, {8, 140}, {8, 196}, {8, 252}, {208, 84}, {208, 140}, {208, 200}, {208, 256},
};

// Where a countdown label starts when its number has room there.
constexpr int CountdownLeft = 173;

// The room inside a panel's frame, in the panel's coordinates.
QRect panelInside(const QGroupBox& panel)
{
    QStyleOptionGroupBox option;
    option.initFrom(&panel);
    option.text = panel.title();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return panel.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, &panel);
}

// Every hint is kept with its object, and nothing ever shows it.
void setHint(QObject* object, const QString& hint)
{
    object->setProperty("hint", hint);
}

QLabel* newLabel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    return label;
}

// The group boxes use the window font in bold, and so do their controls.
QGroupBox* newGroupBox(QWidget* parent, const QString& name, const QString& title)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    QFont bold = box->font();
    bold.setBold(true);
    box->setFont(bold);
    return box;
}

} // namespace

TForm1::TForm1(HidSystem& hid, QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vantrel"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(windowFont());

    auto* client = new QWidget(this);
    client->setFixedSize(414, 351);
    setCentralWidget(client);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    GroupBox1 = newGroupBox(client, QStringLiteral("GroupBox1"), QStringLiteral("HID устройства"));
    GroupBox1->setGeometry(8, 0, 397, 81);
    GroupBox1->setMouseTracking(true);
    GroupBox1->installEventFilter(this);

    DevListBox = new DeviceListBox(GroupBox1);
    DevListBox->setObjectName(QStringLiteral("DevListBox"));
    DevListBox->setGeometry(8, 16, 381, 57);
    DevListBox->setUniformItemSizes(true);
    for (auto* part : GroupBox1->findChildren<QWidget*>())
        part->setAttribute(Qt::WA_NoMousePropagation);
    connect(DevListBox, &QListWidget::itemSelectionChanged, this, [this] {
        const auto rows = DevListBox->selectionModel()->selectedRows();
        m_devices.select(rows.isEmpty() ? -1 : rows.first().row());
        showWriteAccess();
    });

    for (int n = 1; n <= PortCount; ++n)
        createPortPanel(n, client, PanelPositions[n - 1].left, PanelPositions[n - 1].top);

    StatusBar1 = new StatusBar(client);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setGeometry(0, 332, 414, 19);
    connect(StatusBar1, &StatusBar::mouseMoved, this, &TForm1::StatusBar1MouseMove);

    createMenu();

    // The controller queues its first device-change notification; it is
    // handled once the event loop runs, after the settings have been loaded.
    HidCtl = new ::HidCtl(hid, this);
    HidCtl->setObjectName(QStringLiteral("HidCtl"));
    connect(HidCtl, &HidCtl::deviceChange, this, &TForm1::HidCtlDeviceChange);
    connect(HidCtl, &HidCtl::deviceDataError, this, &TForm1::HidCtlDeviceDataError);

    DevListBox->setFocus();
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::createPortPanel(int n, QWidget* parent, int left, int top)
{
    auto* panel = newGroupBox(parent, QStringLiteral("GroupBoxOut%1").arg(n), QStringLiteral("Порт %1").arg(n));
    panel->setGeometry(left, top, 197, 57);
    panel->setMouseTracking(true);
    panel->installEventFilter(this);
    GroupBoxOut[n] = panel;

    auto* button = new PowerButton(panel);
    button->setObjectName(QStringLiteral("PortBtn%1").arg(n));
    button->setGeometry(4, 20, 109, 29);
    button->setCaption(CaptionOff);
    connect(button, &PowerButton::clicked, this, [this, n] { PortBtnClick(n); });
    PortBtn[n] = button;

    PLabel[n] = newLabel(panel, QStringLiteral("P%1Label").arg(n), QStringLiteral("Таймер"), {120, 16, 46, 13});
    PLabel2[n] = newLabel(panel, QStringLiteral("P%1Label2").arg(n), QString(), {CountdownLeft, 16, 5, 13});
    if (n <= 2)
        newLabel(panel, QStringLiteral("LabelOut%1").arg(n), QString(), {144, 12, 5, 13});

    auto* box = new QCheckBox(CaptionOff, panel);
    box->setObjectName(QStringLiteral("P%1CheckBox").arg(n));
    box->setGeometry(120, 32, 57, 17);
    connect(box, &QCheckBox::toggled, this, [this, n] { PCheckBoxClick(n); });
    PCheckBox[n] = box;

    // The panel's controls keep the pointer movements over their own area to
    // themselves: they leave the status hint alone.
    for (auto* control : panel->findChildren<QWidget*>())
        control->setAttribute(Qt::WA_NoMousePropagation);

    auto* timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("Timer%1").arg(n));
    timer->setInterval(1000);
    // Each tick is due one interval after the previous one was due, so a
    // countdown does not drift.
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, n] { TimerTimer(n); });
    Timer[n] = timer;
}

void TForm1::createMenu()
{
    auto* ActionList1 = new QObject(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    auto newAction = [ActionList1](const char* name, const QString& caption, const QString& hint) {
        auto* action = new QAction(caption, ActionList1);
        action->setObjectName(QLatin1String(name));
        setHint(action, hint);
        return action;
    };
    newAction("ASaveINI", QStringLiteral("Сохранить Настройки"), QStringLiteral("Сохранить настройки"));
    auto* ASetupTime = newAction("ASetupTime", QStringLiteral("Настройки..."), QStringLiteral("Настройки таймера"));
    auto* AReadPort = newAction("AReadPort", QStringLiteral("Чтение"), QStringLiteral("Чтение состояния порта"));
    auto* AResetPort = newAction("AResetPort", QStringLiteral("Сброс"), QStringLiteral("Сброс портов"));
    newAction("AProgramm", QStringLiteral("О программе"), QStringLiteral("О программе"));
    newAction("Action1", QStringLiteral("ATimeSetup"), QString());
    connect(ASetupTime, &QAction::triggered, this, &TForm1::ASetupTimeExecute);
    connect(AReadPort, &QAction::triggered, this, &TForm1::AReadPortExecute);
    connect(AResetPort, &QAction::triggered, this, &TForm1::AResetPortExecute);

    auto* MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    auto newMenu = [MainMenu1](const char* name, const QString& caption, const QString& hint) {
        auto* menu = MainMenu1->addMenu(caption);
        menu->setObjectName(QLatin1String(name));
        setHint(menu, hint);
        return menu;
    };
    auto newItem = [](QMenu* menu, const char* name, const QString& caption, const QString& hint) {
        auto* item = menu->addAction(caption);
        item->setObjectName(QLatin1String(name));
        setHint(item, hint);
        return item;
    };
    // An item bound to an action takes the action's caption and hint and runs it.
    auto boundItem = [newItem](QMenu* menu, const char* name, QAction* action) {
        auto* item = newItem(menu, name, action->text(), action->property("hint").toString());
        connect(item, &QAction::triggered, action, &QAction::trigger);
    };

    auto* NFile = newMenu("NFile", QStringLiteral("Файл"), QStringLiteral("Файл"));
    connect(newItem(NFile, "N1", QStringLiteral("Сохранить настройки"), QStringLiteral("NSaveIni")),
            &QAction::triggered, this, &TForm1::N1Click);
    auto* N2 = newMenu("N2", QStringLiteral("Таймер"), QStringLiteral("NTime"));
    boundItem(N2, "N3", ASetupTime);
    auto* N4 = newMenu("N4", QStringLiteral("Порт"), QStringLiteral("NPort"));
    boundItem(N4, "N5", AReadPort);
    boundItem(N4, "N6", AResetPort);
    auto* N7 = newMenu("N7", QStringLiteral("Справка"), QStringLiteral("NHelp"));
    connect(newItem(N7, "About", QStringLiteral("О программе..."), QStringLiteral("NProgramm")),
            &QAction::triggered, this, &TForm1::AboutClick);

    // The menus open in the window font, like the menu bar.
    for (auto* menu : MainMenu1->findChildren<QMenu*>())
        menu->setFont(windowFont());
}

// ---- Output reports -------------------------------------------------------

bool TForm1::ReportWrite(uint8_t reportId, uint8_t first, uint8_t second)
{
    SelectedDevice = m_devices.selectedDevice();
    const WriteResult result = sendOutputReport(SelectedDevice, reportId, first, second);
    StatusBar1->setPanelText(2, writeResultText(result));
    return result.delivered();
}

// A selected board that cannot be written at all is named as soon as it is
// selected, before the first command fails on it.
void TForm1::showWriteAccess()
{
    if (m_devices.selectedIndex() < 0)
        return;
    // What a write would come to, as far as it is known without writing.
    WriteResult expected;
    if (const HidDevice* device = m_devices.selectedDevice()) {
        expected.status = device->hasReadWriteAccess() ? WriteResult::Delivered : WriteResult::NoAccess;
        expected.node = device->node();
    }
    StatusBar1->setPanelText(2, writeResultText(expected));
}

// ---- Port channels --------------------------------------------------------

void TForm1::PortBtnClick(int n)
{
    PowerButton* button = PortBtn[n];
    if (button->active()) {
        ReportWrite(SwitchOnReport, portMask(n), 0);
        button->setCaption(CaptionOn);
        if (PCheckBox[n]->isChecked()) {
            PortRemaining[n] = PortTime[n];
            if (!Timer[n]->isActive())
                Timer[n]->start();
            button->setEnabled(false);
        }
    } else {
        ReportWrite(SwitchOffReport, portMask(n), 0);
        button->setCaption(CaptionOff);
    }
}

void TForm1::TimerTimer(int n)
{
    setCountdownText(n, QString::number(PortRemaining[n]));
    if (PortRemaining[n] >= 1) {
        --PortRemaining[n];
        return;
    }
    Timer[n]->stop();
    ReportWrite(SwitchOffReport, portMask(n), 0);
    PowerButton* button = PortBtn[n];
    button->setCaption(CaptionOff);
    button->setEnabled(true);
    button->setActive(false);
    setCountdownText(n, QString());
}

void TForm1::PCheckBoxClick(int n)
{
    PCheckBox[n]->setText(PCheckBox[n]->isChecked() ? CaptionOn : CaptionOff);
}

// The width a label needs for `text`: its advance, or as far as its last
// glyph reaches when that is further; one blank when it is empty.
static int textWidth(const QFont& font, const QString& text)
{
    const QFontMetrics metrics(font);
    return std::max({metrics.horizontalAdvance(text), metrics.tightBoundingRect(text).right() + 1,
                     metrics.horizontalAdvance(u' ')});
}

// A label sizes itself to its text; an empty one keeps the size of one blank.
// A number with no room between its place and the panel's frame moves left,
// as far as one blank after the text "Таймер"; when it has no room there
// either, it is drawn narrower and then smaller. The whole number is always
// shown inside the panel.
void TForm1::setCountdownText(int n, const QString& text)
{
    QLabel* label = PLabel2[n];
    label->setText(text);
    label->setFont(QFont()); // the panel's font
    int width = textWidth(label->font(), text);
    int left = CountdownLeft;
    const int right = panelInside(*GroupBoxOut[n]).right() + 1;
    if (left + width > right) {
        const QLabel* caption = PLabel[n];
        const QFontMetrics captionMetrics(caption->font());
        const int roomLeft = caption->x() + captionMetrics.horizontalAdvance(caption->text())
                             + captionMetrics.horizontalAdvance(u' ');
        const QFont fitted = fittedFont(label->font(), text, right - roomLeft);
        label->setFont(fitted);
        width = std::min(textWidth(fitted, text), right - roomLeft);
        left = right - width;
    }
    label->setGeometry(left, 16, width, 13);
}

void TForm1::AResetPortExecute()
{
    ReportWrite(ResetReport, ResetCode, 0);
    for (int n = 1; n <= PortCount; ++n) {
        PortBtn[n]->setActive(false);
        PortBtn[n]->setCaption(CaptionOff);
    }
}

void TForm1::AReadPortExecute()
{
    if (m_devices.selectedIndex() >= 0) {
        SelectedDevice = m_devices.selectedDevice();
        if (!SelectedDevice || !SelectedDevice->hasReadWriteAccess())
            return;
    }
    for (int n = 1; n <= PortCount; ++n) {
        if (PortState & portMask(n)) {
            PortBtn[n]->setActive(true);
            PortBtn[n]->setCaption(CaptionOn);
        }
    }
}

void TForm1::ShowRead(HidDevice*, uint8_t, const uint8_t* data, uint16_t size)
{
    QString text;
    for (uint16_t i = 0; i < size; ++i)
        text = QString::asprintf("%.2d", data[i]);
    PortState = toInteger(text);
}

// ---- Device list ----------------------------------------------------------

bool TForm1::HidCtlEnumerate(HidDevice& device, int idx)
{
    const int position = m_devices.append(*HidCtl, device, idx);
    DevListBox->insertItem(position, m_devices.displayText(position));
    return true;
}

void TForm1::HidCtlDeviceChange()
{
    m_devices.clear(*HidCtl);
    DevListBox->clear();
    HidCtl->enumerate([this](HidDevice& device, int idx) { return HidCtlEnumerate(device, idx); });
    if (m_devices.entries().empty())
        return;
    const bool found = m_devices.selectBoard();
    showSelection();
    showWriteAccess();
    if (!found)
        Application::showMessage(QStringLiteral("Устройство вывода не найдено"));
}

void TForm1::showSelection()
{
    const int index = m_devices.selectedIndex();
    const QSignalBlocker blocker(DevListBox);
    if (index < 0) {
        DevListBox->clearSelection();
        return;
    }
    DevListBox->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

void TForm1::HidCtlDeviceDataError(HidDevice*, uint32_t error)
{
    Application::showMessage(readErrorText(error));
}

// ---- Settings, dialogs ----------------------------------------------------

void TForm1::LoadSettings()
{
    loadPortSettings(
        settingsFilePath(), [this](int n) { return PCheckBox[n]->isChecked(); },
        [this](int n, bool checked) { PCheckBox[n]->setChecked(checked); });
}

void TForm1::SaveSettings()
{
    savePortSettings(settingsFilePath(), [this](int n) { return PCheckBox[n]->isChecked(); });
}

void TForm1::FormCreate()
{
    LoadSettings();
}

void TForm1::N1Click()
{
    SaveSettings();
}

void TForm1::FormClose()
{
    SaveSettings();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // A failed save is shown like every other error, and the window still
    // closes: a settings file that cannot be written must not keep the
    // program from ending.
    try {
        FormClose();
    } catch (const std::exception& error) {
        Application::showError(QString::fromUtf8(error.what()));
    }
    event->accept();
}

void TForm1::ASetupTimeExecute()
{
    TPTime PTime(this);
    PTime.exec();
}

void TForm1::AboutClick()
{
    TAbout About(this);
    About.exec();
}

// ---- Window ---------------------------------------------------------------

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_placed) {
        m_placed = true;
        centreWindow(*this, screen()->geometry());
    }
}

// Status hints: the first status panel names the port over whose panel the
// pointer moved last. The controls inside a panel keep the movements over
// their own area to themselves.
bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        if (watched == GroupBox1)
            GroupBox1MouseMove();
        for (int n = 1; n <= PortCount; ++n)
            if (watched == GroupBoxOut[n])
                GroupBoxOutMouseMove(n);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::GroupBoxOutMouseMove(int n)
{
    StatusBar1->setPanelText(0, QStringLiteral("Порт %1").arg(n));
}

void TForm1::GroupBox1MouseMove()
{
    StatusBar1->setPanelText(0, QString());
}

void TForm1::StatusBar1MouseMove()
{
    StatusBar1->setPanelText(0, QString());
}
