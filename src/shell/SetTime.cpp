#include "SetTime.h"
// Placeholder: being written.
TForm21* Form21 = nullptr;
TForm21::TForm21(QWidget* parent) : QDialog(parent) {}
void TForm21::Button1Click() {}
