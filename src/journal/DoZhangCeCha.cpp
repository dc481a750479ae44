#include "DoZhangCeCha.h"
// Placeholder: being written.
TForm13* Form13 = nullptr;
TForm13::TForm13(QWidget* parent) : QDialog(parent) {}
void TForm13::Open() {}
void TForm13::Button1Click() {}
