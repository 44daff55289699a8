// SPDX-License-Identifier: MIT
#include "FormFixture.h"

#include "ports/PortValues.h"
#include "widgets/PowerButton.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTimer>

FakeDevice boardDevice(const std::string& identity)
{
    // The same vendor ID, product ID and product string that the fuzzer gives its board devices.
    return {identity, 0x0838, 0x0438, u"Vantrel"};
}

FakeDevice otherDevice(const std::string& identity, const std::u16string& product)
{
    // IDs different from the board's, so the program should not take this device for the board.
    return {identity, 0x046D, 0xC31C, product};
}

FormFixture::FormFixture()
    : m_previousDir(QDir::currentPath())
{
    // `dir` is declared before m_previousDir and is already created here. The port values are
    // reset because they are program-wide and outlive each test.
    QDir::setCurrent(dir.path());
    PortTime = {};
    PortRemaining = {};
    PortState = 0;
}

FormFixture::~FormFixture()
{
    // Without this reset, members would be destroyed in reverse order: the temporary directory
    // would go first and the working directory would be restored before the window. This way the
    // window goes while its directory still exists and is current.
    form.reset();
    QDir::setCurrent(m_previousDir);
}

TForm1& FormFixture::start()
{
    // Must run before button(), checkBox(), countdown(), timer() or click(), which all dereference
    // `form`.
    form = std::make_unique<TForm1>(hid);
    form->show();
    QCoreApplication::processEvents();
    return *form;
}

PowerButton* FormFixture::button(int port) const
{
    // Null if no child has that name, for example a port outside 1 to PortCount.
    return form->findChild<PowerButton*>(QStringLiteral("PortBtn%1").arg(port));
}

QCheckBox* FormFixture::checkBox(int port) const
{
    return form->findChild<QCheckBox*>(QStringLiteral("P%1CheckBox").arg(port));
}

QLabel* FormFixture::countdown(int port) const
{
    return form->findChild<QLabel*>(QStringLiteral("P%1Label2").arg(port));
}

QTimer* FormFixture::timer(int port) const
{
    return form->findChild<QTimer*>(QStringLiteral("Timer%1").arg(port));
}

void FormFixture::click(int port) const
{
    QTest::mouseClick(button(port), Qt::LeftButton);
}

QStringList FormFixture::writtenReports() const
{
    QStringList reports;
    for (const auto& write : hid.writes)
        reports << QByteArray(reinterpret_cast<const char*>(write.bytes.data()), qsizetype(write.bytes.size()))
                       .toHex(' ');
    return reports;
}
