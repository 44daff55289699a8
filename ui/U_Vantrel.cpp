#include "ui/U_Vantrel.h"

#include "devices/HidSystem.h"

TForm1::TForm1(HidSystem&, QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vantrel"));
}
