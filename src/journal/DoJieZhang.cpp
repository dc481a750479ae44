#include "DoJieZhang.h"
// Placeholder: being written.
TForm17* Form17 = nullptr;
TForm17::TForm17(QWidget* parent) : QDialog(parent) {}
void TForm17::Button1Click() {}
void TForm17::Button2Click() {}
